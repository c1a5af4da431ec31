#include "filelist/FileNameEditDlg.h"

#include "filelist/FileListViewDlg.h"

#include <QApplication>
#include <QKeyEvent>

#include <vector>

namespace {

// Qt's edit goes on after the signals a key raises (textChanged, returnPressed, editingFinished), and
// the list's view after the selection change that shows a name: a window that a handler closes
// meanwhile, its deleteLater run by a box's event loop, or a list it lets go with deleteLater, must not
// go before they are done. Those deletions are held and posted again afterwards.
class THoldDeletes : public QObject
{
public:
    THoldDeletes(QWidget *Edit, QWidget *List) : FEdit(Edit), FList(List) { qApp->installEventFilter(this); }
    ~THoldDeletes() override
    {
        qApp->removeEventFilter(this);
        for (const QPointer<QObject> &Held : FHeld)
            if (Held)
                Held->deleteLater();
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::DeferredDelete || !Watched->isWidgetType())
            return false;
        auto *Widget = static_cast<QWidget *>(Watched);
        const auto Holds = [Widget](QWidget *Kept) {
            return Kept && (Widget == Kept || Widget->isAncestorOf(Kept));
        };
        if (!Holds(FEdit) && !Holds(FList))
            return false;
        FHeld.emplace_back(Watched);
        return true;
    }

private:
    QPointer<QWidget> FEdit;
    QPointer<QWidget> FList;
    std::vector<QPointer<QObject>> FHeld;
};

} // namespace

TFileNameEditDlg::TFileNameEditDlg(QWidget *Parent) : QLineEdit(Parent) {}

TFileListViewDlg *TFileNameEditDlg::FileListView() const
{
    return FFileListView;
}

void TFileNameEditDlg::SetFileListView(TFileListViewDlg *List)
{
    if (FFileListView == List)
        return;
    TFileListViewDlg *Old = FFileListView;
    FFileListView = List;
    if (Old && Old->FileEdit() == this)
        Old->SetFileEdit(nullptr);
    if (List && List->FileEdit() != this)
        List->SetFileEdit(this);
}

void TFileNameEditDlg::ShowFileName(const QString &Name)
{
    const THoldDeletes Hold(this, FFileListView);
    setText(Name);
}

void TFileNameEditDlg::keyPressEvent(QKeyEvent *Event)
{
    {
        const THoldDeletes Hold(this, nullptr);
        QLineEdit::keyPressEvent(Event);
    }
    if (Event->key() != Qt::Key_Return && Event->key() != Qt::Key_Enter)
        return;
    if (FFileListView)
        FFileListView->SetMask(text());
    Event->accept();
}
