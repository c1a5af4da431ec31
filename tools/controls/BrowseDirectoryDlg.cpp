/*
 * Shows a modal dialog with a folder tree and hands back the chosen folder as a path, a display
 * name, an icon index and an item ID list. Execute drives it: BuildDialog makes the widgets,
 * DoInitialized applies the stored settings and emits Create, then the dialog runs its own event
 * loop. While it runs, tree changes go through TreeSelectionChanged to the OK button, the edit
 * box, the status line and the SelChanged signal. OKClicked puts the choice into Chosen, which
 * Execute turns into the results before it deletes the dialog. The setters work with or without an
 * open dialog, so the widget pointers are null outside a run. The free functions before the class
 * map options to shell numbers and shorten text to a pixel width.
 */
#include "BrowseDirectoryDlg.h"

#include "platform/shell/ShellFolder.h"
#include "viewer/controls/SystemTreeView.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Stands for the folders cut from a path. It ends in "/" so that it is a folder part itself and
// can be recognised and stripped again by the next shortening.
const QString kEllipsisFolder = QStringLiteral(".../");

// The root of the tree for a special folder: the namespace's own roots by kind, any other folder
// by its path. A root the namespace cannot resolve starts at the desktop, so the dialog never
// starts from an undefined root.
void ApplyRoot(TmvSystemTreeView &Tree, TRootID Root, QWidget *Owner)
{
    const int Csidl = RootIDToCSIDL(Root);
    // The expanded desktop needs no lookup: a null list keeps the desktop root set below. The
    // pointer frees a list that was returned.
    ItemIDListPtr List(Root == TRootID::idDesktopExpanded ? nullptr
                                                          : SHGetSpecialFolderLocation(Owner, Csidl));
    // Set first as the fallback: each early return below leaves the tree on the desktop.
    Tree.SetRootFolder(TRootFolder::rfDesktop);
    if (!List)
        return;
    switch (Csidl) {
    case CSIDL::DESKTOP:
        return;
    case CSIDL::DRIVES:
        Tree.SetRootFolder(TRootFolder::rfDrives);
        return;
    case CSIDL::BITBUCKET:
        Tree.SetRootFolder(TRootFolder::rfRecycleBin);
        return;
    default:
        break;
    }
    const QString Path = SHGetPathFromIDList(List.get());
    if (Path.isEmpty())
        return;
    // The directory is given before the switch to rfCustom, so that the custom root has its path
    // when it is selected.
    Tree.SetCustomDir(Path);
    Tree.SetRootFolder(TRootFolder::rfCustom);
}

QString DisplayNameOf(const ItemIDList *IDList)
{
    const std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder();
    return Desktop && IDList ? Desktop->GetDisplayNameOf(IDList, SHGDN::NORMAL) : QString();
}

} // namespace

// Works on ranges, so the declaration order of the TRootID enumerators matters: values up to
// idStartMenu are used as they are, idDesktopDirectory becomes 16 and idCommonStartMenu 22, with
// the ones after each counting on from there. Anything past idPrintHood gets the last value.
// Inserting an enumerator inside a range shifts those behind it.
int RootIDToCSIDL(TRootID Root)
{
    const int Value = int(Root);
    if (Root <= TRootID::idStartMenu)
        return Value;
    if (Root <= TRootID::idTemplates)
        return 16 + Value - int(TRootID::idDesktopDirectory);
    if (Root <= TRootID::idPrintHood)
        return 22 + Value - int(TRootID::idCommonStartMenu);
    return 65278;
}

std::uint32_t BrowseFlagsToBIF(TBrowseFlags Options, const QString &StatusText, bool ShowSelectionInStatus)
{
    std::uint32_t Flags = 0;
    // The bf flags share their bit values with the BIF ones, so they are copied unchanged. An
    // option missing from this list does not reach the result.
    for (const TBrowseFlag Flag :
         {bfDirectoriesOnly, bfDomainOnly, bfAncestors, bfComputers, bfPrinters, bfIncludeFiles, bfEditBox})
        if (Options & Flag)
            Flags |= Flag;
    if (Options & bfEditBox)
        Flags |= BIF::VALIDATE;
    if (!StatusText.isEmpty() || ShowSelectionInStatus)
        Flags |= BIF::STATUSTEXT;
    return Flags;
}

// Drops one trailing "/", which SetSelection adds to folders, before a path goes to the shell or
// the tree. The root "/" stays whole, as it would otherwise become empty.
QString SelectionDialogPath(const QString &Path)
{
    if (Path.size() > 1 && Path.endsWith('/'))
        return Path.chopped(1);
    return Path;
}

bool IsExistingFolder(const QString &Path)
{
    return FolderExists(Path);
}

// Removes the first real folder and puts the ellipsis in its place: "/a/b/c/" gives "/.../b/c/",
// then "/.../c/", then "/.../". An ellipsis from an earlier call is stripped first, so they do not
// pile up. Expects a folder part ending in "/"; the root gives an empty string.
QString ShortenFolderPart(const QString &Folder)
{
    if (Folder == QStringLiteral("/"))
        return {};
    QString Rest = Folder;
    const bool Rooted = Rest.startsWith('/');
    if (Rooted)
        Rest.remove(0, 1);
    if (Rest.startsWith(kEllipsisFolder))
        Rest.remove(0, kEllipsisFolder.size());
    const int Slash = Rest.indexOf('/');
    Rest = Slash < 0 ? QString() : kEllipsisFolder + Rest.mid(Slash + 1);
    return Rooted ? '/' + Rest : Rest;
}

// Shortens only the folders in front of the last "/". The name behind it is kept whole, so the
// result can still be wider than Width once no folder is left.
QString MinimizePath(const QFontMetrics &Metrics, int Width, const QString &Path)
{
    const int Slash = Path.lastIndexOf('/');
    QString Folder = Path.left(Slash + 1);
    const QString Name = Path.mid(Slash + 1);
    // Each round makes Folder shorter, so the loop ends at the latest when it is empty. "/.../"
    // loses its leading slash first: "/.../x.txt" becomes ".../x.txt" and then "x.txt".
    while (!Folder.isEmpty() && Metrics.horizontalAdvance(Folder + Name) > Width)
        Folder = Folder == '/' + kEllipsisFolder ? kEllipsisFolder : ShortenFolderPart(Folder);
    return Folder + Name;
}

QString MinimizePath(const QWidget *Window, const QString &Path)
{
    return MinimizePath(Window->fontMetrics(), Window->width(), Path);
}

// Cuts from the end one character at a time and measures with the dots included: "abcd" is tried
// as "abc...", "ab..." and so on. Text that fits is returned unchanged. When nothing fits the
// result is "...", even if that is wider than Width.
QString EllipsizeText(const QFontMetrics &Metrics, int Width, const QString &Text)
{
    QString Base = Text;
    QString Result = Text;
    while (Metrics.horizontalAdvance(Result) > Width && !Base.isEmpty()) {
        Base.chop(1);
        Result = Base + QStringLiteral("...");
    }
    return Result;
}

QString EllipsizeText(const QWidget *Window, const QString &Text)
{
    return EllipsizeText(Window->fontMetrics(), Window->width(), Text);
}

// ---------------------------------------------------------------------------------------------

TmvBrowseDirectoryDlg::TmvBrowseDirectoryDlg(QObject *Owner) : QObject(Owner) {}

TmvBrowseDirectoryDlg::~TmvBrowseDirectoryDlg() = default;

QDialog *TmvBrowseDirectoryDlg::Window() const
{
    return Dialog;
}

TmvSystemTreeView *TmvBrowseDirectoryDlg::Tree() const
{
    return TreeView;
}

QLabel *TmvBrowseDirectoryDlg::StatusLabel() const
{
    return StatusLine;
}

QLineEdit *TmvBrowseDirectoryDlg::EditBox() const
{
    return Edit;
}

QPushButton *TmvBrowseDirectoryDlg::OKButton() const
{
    return ButtonOK;
}

// The owner's top-level window when the owner is a widget, else the first main window found, else
// null, which leaves the dialog without a parent.
QWidget *TmvBrowseDirectoryDlg::ParentWindow() const
{
    if (auto *Widget = qobject_cast<QWidget *>(parent()))
        return Widget->window();
    for (QWidget *Top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(Top))
            return Top;
    return nullptr;
}

void TmvBrowseDirectoryDlg::SetSelection(const QString &Value)
{
    if (Value == FSelection)
        return;
    FSelection = Value;
    // An existing folder is stored with a trailing "/"; a file or a path that does not exist is
    // kept as given.
    if (!FSelection.isEmpty() && !FSelection.endsWith('/') && IsExistingFolder(FSelection))
        FSelection += '/';
    if (Dialog)
        SyncSelection();
}

void TmvBrowseDirectoryDlg::SetStatusText(const QString &Value)
{
    if (Value == FStatusText)
        return;
    FStatusText = Value;
    SendStatusText();
}

void TmvBrowseDirectoryDlg::SetFitStatusText(bool Value)
{
    if (Value == FFitStatusText)
        return;
    FFitStatusText = Value;
    SendStatusText();
}

void TmvBrowseDirectoryDlg::SetEnableOKButton(bool Value)
{
    FEnableOKButton = Value;
    if (ButtonOK)
        ButtonOK->setEnabled(Value);
}

void TmvBrowseDirectoryDlg::SetCaption(const QString &Value)
{
    FCaption = Value;
    if (Dialog && !Value.isEmpty())
        Dialog->setWindowTitle(Value);
}

// FStatusText itself stays complete; only the label gets the shortened form, so switching the
// fitting off brings the full text back. A folder loses its leading folders and keeps its last
// name, other text loses its end.
QString TmvBrowseDirectoryDlg::FittedStatusText() const
{
    if (!FFitStatusText || !Dialog || !StatusLine || FStatusText.isEmpty())
        return FStatusText;
    return IsExistingFolder(FStatusText) ? MinimizePath(StatusLine, FStatusText)
                                         : EllipsizeText(StatusLine, FStatusText);
}

void TmvBrowseDirectoryDlg::SendStatusText()
{
    if (StatusLine)
        StatusLine->setText(FittedStatusText());
}

void TmvBrowseDirectoryDlg::BuildDialog(QWidget *Owner)
{
    const std::uint32_t Flags = BrowseFlagsToBIF(FOptions, FStatusText, FShowSelectionInStatus);
    auto *Window = new QDialog(Owner);
    Window->setObjectName(QStringLiteral("BrowseDirectoryDialog"));
    Window->setWindowTitle(tr("Browse for Folder"));
    Window->resize(320, 360);
    auto *Layout = new QVBoxLayout(Window);

    TitleLine = new QLabel(FTitle, Window);
    TitleLine->setObjectName(QStringLiteral("TitleLine"));
    TitleLine->setWordWrap(true);
    TitleLine->setVisible(!FTitle.isEmpty());
    Layout->addWidget(TitleLine);

    StatusLine = new QLabel(Window);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    // A long status text is shortened to the line; it never widens the dialog.
    StatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusLine->setVisible(Flags & BIF::STATUSTEXT);
    Layout->addWidget(StatusLine);

    TreeView = new TmvSystemTreeView(Window);
    TreeView->setObjectName(QStringLiteral("FolderTree"));
    TreeView->SetReadOnly(true);
    TreeView->SetPopupMenuMethod(TPopupMenuMethod::pmmNone);
    TreeView->SetShowFiles(FOptions & bfIncludeFiles);
    TreeView->SetReadDelay(0);
    ApplyRoot(*TreeView, FRoot, Owner);
    Layout->addWidget(TreeView, 1);

    if (FOptions & bfEditBox) {
        Edit = new QLineEdit(Window);
        Edit->setObjectName(QStringLiteral("EditBox"));
        Layout->addWidget(Edit);
    }

    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Window);
    ButtonOK = Buttons->button(QDialogButtonBox::Ok);
    Layout->addWidget(Buttons);
    // OK is not tied to accept directly: OKClicked must first fill Chosen and may refuse to close
    // the dialog.
    connect(ButtonOK, &QPushButton::clicked, this, &TmvBrowseDirectoryDlg::OKClicked);
    connect(Buttons, &QDialogButtonBox::rejected, Window, &QDialog::reject);
    connect(TreeView, &TmvCustomSystemTreeView::Change, this, &TmvBrowseDirectoryDlg::TreeSelectionChanged);
    // Set before HandleNeeded, so that a selection change raised from here on finds the dialog and
    // its widgets in place.
    Dialog = Window;
    TreeView->HandleNeeded();
    // Gives the widgets their geometry before the dialog is shown: DoInitialized fits the status
    // text to the width of the label.
    Layout->activate();
}

bool TmvBrowseDirectoryDlg::Execute()
{
    // A handler of the open dialog calling Execute again would orphan the dialog it shows.
    if (Dialog)
        return false;
    FDisplayName.clear();
    Chosen.reset();
    BuildDialog(ParentWindow());
    // This component may be a child of the window that closes while the dialog runs, or while a
    // Create handler shows a box before it runs.
    const QPointer<TmvBrowseDirectoryDlg> Self(this);
    DoInitialized(Dialog);
    if (!Self)
        return false;
    // A Create handler may have destroyed the dialog, hence the test before exec.
    const bool Ran = Dialog && Dialog->exec() == QDialog::Accepted;
    if (!Self)
        return false;
    // A dialog accepted by other means than OKClicked has no Chosen and counts as cancelled.
    const bool Accepted = Ran && Chosen;

    bool Result = false;
    QString Path;
    if (Accepted) {
        Path = SHGetPathFromIDList(Chosen.get());
        if (FOptions & bfComputers) {
            // A computer has no folder path, so it is named by its display name: "host" becomes
            // "//host".
            if (Path.isEmpty())
                Path = QStringLiteral("//") + DisplayNameOf(Chosen.get());
            Result = true;
        } else {
            // Only a folder with a path is a choice the caller can use.
            Result = !Path.isEmpty();
        }
        FImageIndex = SHGetFileIconIndex(Chosen.get(), false);
        // Falls back to the icon for the path when the item list yields none.
        if (FImageIndex == -1 && !Path.isEmpty())
            FImageIndex = SystemImageListFileIndex(Path, IsExistingFolder(Path), false);
    }
    if (Result)
        FDisplayName = DisplayNameOf(Chosen.get());

    // The child widgets go with the dialog, so the pointers to them are cleared as well; the
    // setters and SyncSelection test them to tell whether a dialog is open.
    delete Dialog.data();
    TreeView = nullptr;
    TitleLine = nullptr;
    StatusLine = nullptr;
    Edit = nullptr;
    ButtonOK = nullptr;
    if (Result) {
        FSelection = Path;
        // Ownership moves here, so everything read from Chosen, such as the display name, has to
        // be taken before.
        FSelectionPIDL = std::move(Chosen);
    } else {
        // Cancelling also discards the selection set before the call, not just the choice made in
        // the dialog.
        FSelection.clear();
        FSelectionPIDL.reset();
    }
    Chosen.reset();
    return Result;
}

void TmvBrowseDirectoryDlg::DoInitialized(QDialog *Window)
{
    if (FCenter) {
        const QScreen *Screen = Window->parentWidget() ? Window->parentWidget()->screen() : Window->screen();
        const QRect Area = Screen ? Screen->geometry() : QRect();
        // Half of the spare room on each side: a 320 x 360 window on a 1920 x 1080 screen at 0,0
        // goes to 800,360.
        Window->move(Area.x() + (Area.width() - Window->width()) / 2,
                     Area.y() + (Area.height() - Window->height()) / 2);
    }
    // Done before SyncSelection, because the selection change it can cause may disable the button
    // again for an item without a path.
    ButtonOK->setEnabled(FEnableOKButton);
    if (!FStatusText.isEmpty())
        SendStatusText();
    if (!FSelection.isEmpty() || FSelectionPIDL)
        SyncSelection();
    if (!FCaption.isEmpty())
        Window->setWindowTitle(FCaption);
    // Comes last, so that a handler sees the finished dialog and can override the settings. No
    // member is touched afterwards, as the handler may destroy this component.
    emit Create();
}

// Brings FSelection, FSelectionPIDL and the tree into line. The path leads whenever it is set, and
// the list is parsed from it; only with an empty path and a list present is the path derived from
// the list.
void TmvBrowseDirectoryDlg::SyncSelection()
{
    if (!TreeView)
        return;
    if (!FSelection.isEmpty() || !FSelectionPIDL) {
        if (const std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder()) {
            if (ItemIDList *Parsed =
                    Desktop->ParseDisplayName(Dialog, SelectionDialogPath(FSelection), nullptr))
                FSelectionPIDL.reset(Parsed);
        }
        TreeView->SetSelection(SelectionDialogPath(FSelection));
        return;
    }
    FSelection = SHGetPathFromIDList(FSelectionPIDL.get());
    if (QTreeWidgetItem *Node = TreeView->FindNodeFromIDList(FSelectionPIDL.get()))
        TreeView->setCurrentItem(Node);
}

void TmvBrowseDirectoryDlg::TreeSelectionChanged()
{
    if (!TreeView)
        return;
    const ItemIDList *IDList = TreeView->GetSelectedIDList();
    const QString Path = IDList ? SHGetPathFromIDList(IDList) : QString();
    // As the shell's dialog does: only folders with a path can be chosen when only they are wanted.
    if (FOptions & bfDirectoriesOnly)
        ButtonOK->setEnabled(FEnableOKButton && !Path.isEmpty());
    // Shows the item's own text, not its path. OKClicked compares the box with this same text to
    // tell whether the user typed something.
    if (Edit)
        Edit->setText(TreeView->currentItem() ? TreeView->currentItem()->text(0) : QString());
    DoSelChanged(Dialog, IDList);
}

void TmvBrowseDirectoryDlg::DoSelChanged(QDialog *, const ItemIDList *IDList)
{
    // Without a listener or the status option the path lookup is skipped.
    const bool Listened = isSignalConnected(QMetaMethod::fromSignal(&TmvBrowseDirectoryDlg::SelChanged));
    if (!FShowSelectionInStatus && !Listened)
        return;
    const QString Path = IDList ? SHGetPathFromIDList(IDList) : QString();
    // The status line is updated before the signal, so that a handler can replace the text with
    // its own.
    if (FShowSelectionInStatus)
        SetStatusText(Path);
    emit SelChanged(Path, IDList);
}

void TmvBrowseDirectoryDlg::DoValidateFailed(const QString &Text, bool &Cancel)
{
    emit ValidateFailed(Text, Cancel);
}

void TmvBrowseDirectoryDlg::OKClicked()
{
    if (!TreeView || !Dialog)
        return;
    const ItemIDList *Selected = TreeView->GetSelectedIDList();
    const QString Typed = Edit ? Edit->text().trimmed() : QString();
    const QString Shown = TreeView->currentItem() ? TreeView->currentItem()->text(0) : QString();
    if (Edit && !Typed.isEmpty() && Typed != Shown) {
        // A typed name is taken relative to the selected folder, an absolute path as it is.
        const QString Base = Selected ? SHGetPathFromIDList(Selected) : QString();
        // With "/home/u" selected, "docs" gives "/home/u/docs"; with "/" selected it gives
        // "/docs", without a doubled slash.
        const QString Path = Typed.startsWith('/') ? Typed : Base + (Base.endsWith('/') ? "" : "/") + Typed;
        ItemIDList *Parsed = nullptr;
        // A relative name without a base path cannot be resolved and goes to the validation
        // failure below.
        if (!Base.isEmpty() || Typed.startsWith('/'))
            if (const std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder())
                Parsed = Desktop->ParseDisplayName(Dialog, SelectionDialogPath(Path), nullptr);
        if (Parsed && (IsExistingFolder(Path) || (FOptions & bfIncludeFiles))) {
            Chosen.reset(Parsed);
            Dialog->accept();
            return;
        }
        // Frees a list that was parsed but refused, such as a file when only folders are wanted.
        ItemIDListPtr Discard(Parsed);
        bool Cancel = false;
        // A handler shows a box: this component or the dialog may be gone afterwards.
        const QPointer<TmvBrowseDirectoryDlg> Self(this);
        DoValidateFailed(Typed, Cancel);
        // Self is tested first, since Cancel's follow-up reads the member Dialog. If the handler
        // leaves Cancel false, the dialog stays open for another try.
        if (Self && Cancel && Dialog)
            Dialog->reject();
        return;
    }
    if (!Selected)
        return;
    // A copy, because the choice has to outlive the tree, which is deleted with the dialog.
    Chosen.reset(CopyItemIDList(Selected));
    Dialog->accept();
}
