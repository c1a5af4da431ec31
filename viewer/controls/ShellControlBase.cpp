/*
 * Builds the tree on first show or on request, and passes selection changes on to a linked list
 * and combo box. A selection change emits Change at once; the partners hear of it either
 * immediately or when a single-shot timer runs out. Both routes end in NotifyLinkedControls
 * followed by ReadDelayElapsed. A partner then pulls the folder and selected list from the sender.
 */
#include "ShellControlBase.h"

#include "HoldDeletion.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>

namespace {

} // namespace

void TmvShellControl::LinkedControlChanged(TmvShellControl *Sender, bool Rescan)
{
    if (!Sender)
        return;
    // Holding the shared pointer keeps the folder alive for the whole call, which gets only a raw
    // pointer.
    const std::shared_ptr<ShellFolder> Folder = Sender->GetDesktopFolder();
    LinkedFolderChosen(Folder.get(), Sender->GetSelectedIDList(), Rescan);
}

TmvCustomSystemTreeView::TmvCustomSystemTreeView(QWidget *Parent) : QTreeWidget(Parent)
{
    ReadTimer = new QTimer(this);
    ReadTimer->setSingleShot(true);
    connect(ReadTimer, &QTimer::timeout, this, &TmvCustomSystemTreeView::ReadTimerExpired);
    // Current is null when the tree is left without a current item, so SelectionChanged and Change
    // handlers must accept null.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *Current, QTreeWidgetItem *) { SelectionChanged(Current); });
    ErrorBox = [this](const QString &Text) {
        ShowMessageBox(GetOwnerWindow(), QMessageBox::Critical, QApplication::applicationName(), Text);
    };
    CreateSystemImageList();
}

TmvCustomSystemTreeView::~TmvCustomSystemTreeView()
{
    Destroying = true;
    ReadTimer->stop();
}

void TmvCustomSystemTreeView::HandleNeeded()
{
    if (!WindowCreated)
        CreateWnd();
}

void TmvCustomSystemTreeView::RecreateWnd()
{
    if (!WindowCreated)
        return;
    DestroyWnd();
    CreateWnd();
}

void TmvCustomSystemTreeView::CreateWnd()
{
    // Set before Reset, so a HandleNeeded call made during the reset returns instead of building
    // again.
    WindowCreated = true;
    Reset();
}

void TmvCustomSystemTreeView::DestroyWnd()
{
    // A notification still waiting is dropped here; ReadNow makes the next selection change notify
    // without the delay instead.
    if (ReadTimer->isActive()) {
        ReadNow = true;
        ReadTimer->stop();
    }
    WindowCreated = false;
}

void TmvCustomSystemTreeView::showEvent(QShowEvent *Event)
{
    HandleNeeded();
    QTreeWidget::showEvent(Event);
}

void TmvCustomSystemTreeView::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::StyleChange || Event->type() == QEvent::PaletteChange)
        CreateSystemImageList();
    QTreeWidget::changeEvent(Event);
}

void TmvCustomSystemTreeView::CreateSystemImageList()
{
    // The system icons are shared by every control; the tree shows them small.
    setIconSize(QSize(16, 16));
}

QWidget *TmvCustomSystemTreeView::GetOwnerWindow()
{
    return this;
}

void TmvCustomSystemTreeView::Reset()
{
    NotifyLinkedControls(false);
}

void TmvCustomSystemTreeView::NotifyLinkedControls(bool Rescan)
{
    if (LinkedList)
        LinkedList->LinkedControlChanged(this, Rescan);
    if (LinkedCombo)
        LinkedCombo->LinkedControlChanged(this, Rescan);
}

void TmvCustomSystemTreeView::LinkedControlChanged(TmvShellControl *Sender, bool Rescan)
{
    TmvShellControl::LinkedControlChanged(Sender, Rescan);
}

void TmvCustomSystemTreeView::SelectionChanged(QTreeWidgetItem *Node)
{
    if (Destroying)
        return;
    const TBusyCursor Busy;
    {
        // Qt's view is in the middle of the click or key that moved the selection.
        const THoldDeletion Hold(this);
        emit Change(Node);
    }
    // ReadNow lasts for one change. With a delay of 500, the first selection notifies at once;
    // later ones wait.
    if (ReadDelayMs == 0 || ReadNow) {
        ReadNow = false;
        ReadTimer->stop();
        NotifyLinkedControls(false);
        ReadDelayElapsed();
        return;
    }
    // Starting a running timer restarts it: selections at 0 and 200 ms give one notification, at
    // about 700 ms.
    ReadTimer->start(ReadDelayMs);
}

void TmvCustomSystemTreeView::ReadTimerExpired()
{
    NotifyLinkedControls(false);
    ReadDelayElapsed();
}
