// The main window's commands on files and folders: delete, rename, attributes, new and deleted
// folders, files dropped from other programs, external editors and image properties.
#include "EXIF.h"
#include "ExternalEditor.h"
#include "FileDialogs.h"
#include "FileProp.h"
#include "FileUtils.h"
#include "Form1.h"
#include "NView.h"
#include "Prefs.h"
#include "SelectFiles.h"
#include "ToolWindows.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "platform/shell/ShellCommands.h"
#include "ui_Form1.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QProcess>
#include <QStorageInfo>

namespace {

QString Shown(const QString &Path)
{
    return FileNameForDisplay(Path);
}

// A new name for a file of the same folder: a plain name, not a path elsewhere.
bool IsPlainFileName(const QString &Name)
{
    return !Name.isEmpty() && Name != "." && Name != ".." && !Name.contains('/') && !Name.contains(QChar(0));
}

// The root of the volume that holds Path, for a folder that is about to go.
QString VolumeRootOf(const QString &Path)
{
    // Qt reaches only names that are valid UTF-8; the volume is the same for the nearest such parent.
    QString Reachable = Path;
    while (HasRawFileNameBytes(Reachable))
        Reachable = Reachable.left(std::max<qsizetype>(1, Reachable.lastIndexOf('/')));
    const QString Root = QStorageInfo(Reachable).rootPath();
    return Root.isEmpty() ? QStringLiteral("/") : Root;
}

} // namespace

int TForm1::RunDialog(QDialog *Dialog)
{
    return ExecDialog ? ExecDialog(Dialog) : ExecDialogFor(Dialog);
}

bool TForm1::RecycleFile(const QString &FileName)
{
    return MoveToTrash(FileName, nullptr);
}

QString TForm1::FollowUpName(QTreeWidget *List)
{
    QString FollowUp;
    bool SeenSelected = false;
    for (int I = 0; I < List->topLevelItemCount(); ++I) {
        const QTreeWidgetItem *Row = List->topLevelItem(I);
        if (Row->isSelected())
            SeenSelected = true;
        else if (!SeenSelected || FollowUp.isEmpty())
            FollowUp = RowFileName(Row);
    }
    return FollowUp;
}

bool TForm1::DeleteSelectedFiles(QTreeWidget *List, const QString &Folder, TmvStatusBar *StatusBar,
                                 QString *FollowUp)
{
    if (FDeleting)
        return false;
    const QList<QTreeWidgetItem *> Selected = List->selectedItems();
    if (Selected.isEmpty()) {
        MessageBox("You need to click on a file name first");
        return false;
    }
    // The files asked about are the ones deleted: while the box is up a slide show may step the
    // selection on or a refill replace the rows, so only their paths are kept, read before it.
    const QString Question = Selected.size() == 1 ? "Delete file " + Selected.first()->text(0) + "?"
                                                  : QStringLiteral("Delete selected files?");
    QStringList Work;
    for (int I = 0; I < List->topLevelItemCount(); ++I)
        if (List->topLevelItem(I)->isSelected())
            Work.append(AddBackslash(Folder) + RowFileName(List->topLevelItem(I)));
    *FollowUp = FollowUpName(List);
    // No second Delete may start from the event loop of the question or of the batch.
    FDeleting = true;
    if (ConfirmDeletions && !ConfirmBox(Question)) {
        FDeleting = false;
        return false;
    }
    const TBusyCursor Busy;
    for (const QString &Path : std::as_const(Work)) {
        StatusBar->Panels()[3]->SetText("Deleting " + Shown(Path));
        QCoreApplication::processEvents();
        if (DeletionMode == 1) {
            if (RemoveFile(Path) != 0)
                MessageBox("Error deleting " + Shown(Path));
        } else if (!RecycleFile(Path)) {
            MessageBox("Error moving " + Shown(Path) + " to recycle bin");
        }
    }
    FDeleting = false;
    StatusBar->Panels()[3]->SetText(QString());
    // A thumbnail explorer showing the folder refills its list, whichever window deleted.
    if (ToolWindows().FilesDeleted)
        ToolWindows().FilesDeleted(Folder);
    return true;
}

void TForm1::DeleteFile1Click()
{
    const QString Folder = ui->STV1->Selection();
    QString FollowUp;
    if (!DeleteSelectedFiles(ui->SLV1, Folder, FSB1, &FollowUp))
        return;
    FCurrentFile.clear();
    LastShownName.clear();
    FSB1->Panels()[3]->SetText("Updating...");
    RefillFileList();
    // A box may have let another folder be chosen; the follow-up is a name of this one only.
    if (!FollowUp.isEmpty() && ui->STV1->Selection() == Folder)
        SelectFileByName(AddBackslash(Folder) + FollowUp);
    FSB1->Panels()[3]->SetText(QString());
}

void TForm1::RefillFileList()
{
    try {
        FillFileList(ui->SLV1, ui->STV1->Selection(), FSB1, FFileMasks);
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
    }
    AlphaSort();
}

void TForm1::RenameFile1Click()
{
    if (!IsSingleSelection(ui->SLV1))
        return;
    QTreeWidgetItem *Row = ui->SLV1->selectedItems().first();
    const QString Folder = ui->STV1->Selection();
    const QString OldName = RowFileName(Row);
    const QPersistentModelIndex Kept(ui->SLV1->indexFromItem(Row));
    const QString NewName = RenameFile(Folder, OldName);
    if (NewName.isEmpty())
        return;
    // The row is found again: the dialog's event loop may have refilled the list, which then
    // holds a new row under the old name.
    if (ui->STV1->Selection() != Folder)
        return;
    QTreeWidgetItem *Renamed = Kept.isValid() ? ui->SLV1->itemFromIndex(Kept) : nullptr;
    for (int I = 0; !Renamed && I < ui->SLV1->topLevelItemCount(); ++I)
        if (RowFileName(ui->SLV1->topLevelItem(I)) == OldName)
            Renamed = ui->SLV1->topLevelItem(I);
    if (Renamed)
        SetRowFileName(Renamed, NewName);
}

bool TForm1::RenameInFolder(const QString &Folder, const QString &OldName)
{
    return !RenameFile(Folder, OldName).isEmpty();
}

QString TForm1::RenameFile(const QString &Folder, const QString &OldName)
{
    fRename->SetOldName(FileNameForDisplay(OldName));
    if (RunDialog(fRename) != QDialog::Accepted)
        return {};
    QString NewName = fRename->Edit1()->text();
    // A name that is not valid UTF-8 is edited as it is shown; typed back unchanged it stays itself.
    if (NewName == FileNameForDisplay(OldName))
        NewName = OldName;
    if (NewName == OldName)
        return {};
    if (!IsPlainFileName(NewName) ||
        RenameWithoutReplacing(AddBackslash(Folder) + OldName, AddBackslash(Folder) + NewName) != 0) {
        MessageBox("Error changing name");
        return {};
    }
    return NewName;
}

void TForm1::FileAttributes1Click()
{
    const QString Path = SelectedFilePath();
    if (Path.isEmpty() || !IsSingleSelection(ui->SLV1))
        return;
    EditFileAttributes(Path);
}

void TForm1::EditFileAttributes(const QString &Path)
{
    const int Old = FileGetAttr(Path);
    if (Old < 0) {
        MessageBox("Cannot read the attributes of " + Shown(Path));
        return;
    }
    const QString Folder = Path.left(std::max<qsizetype>(1, Path.lastIndexOf('/')));
    FileAttrForm->FileDirName = Shown(Path.mid(Path.lastIndexOf('/') + 1));
    FileAttrForm->FilePathName = Shown(Folder);
    FileAttrForm->ChangeDate = ModifiedText(FileModifiedTime(Path));
    FileAttrForm->SetAttributes(Old, DosAttributesSupported(Path));
    if (RunDialog(FileAttrForm) == QDialog::Rejected)
        return;
    const int Mask = faReadOnly | faHidden | faSysFile | faArchive;
    const int New = (Old & ~Mask) | (FileAttrForm->Attributes() & Mask);
    if (New != Old && FileSetAttr(Path, New) != 0)
        MessageBox("Cannot change the attributes of " + Shown(Path));
}

void TForm1::AddFolder1Click()
{
    AddFolderIn(ui->STV1);
}

void TForm1::AddFolderIn(TmvSystemTreeView *Tree)
{
    const QString Folder = Tree->Selection();
    if (Folder.isEmpty())
        return;
    fDirAdd->SetCurrentDirectory(Shown(Folder));
    if (RunDialog(fDirAdd) != QDialog::Accepted)
        return;
    const QString Path = AddBackslash(Folder) + fDirAdd->NewFolder()->text();
    bool Made = false;
    {
        const TBusyCursor Busy;
        Made = MakeFolder(Path) == 0;
        if (Made) {
            if (QTreeWidgetItem *Node = Tree->currentItem(); Node && Tree->Selection() == Folder)
                Tree->RefreshNode(Node);
            Tree->SetSelection(Path);
        }
    }
    if (!Made)
        WarningBox("Cannot create directory " + Shown(Path));
}

void TForm1::DeleteFolder1Click()
{
    DeleteFolderIn(ui->STV1);
}

void TForm1::DeleteFolderIn(TmvSystemTreeView *Tree)
{
    const QString Folder = Tree->Selection();
    if (Folder.isEmpty() || !ConfirmBox("Delete folder " + Shown(Folder) + "?"))
        return;
    // The folder stops being the one shown before it goes.
    Tree->SetSelection(VolumeRootOf(Folder));
    bool Removed = false;
    {
        const TBusyCursor Busy;
        Removed = RemoveEmptyFolder(Folder) == 0;
        Tree->RecreateWnd();
    }
    if (!Removed)
        MessageBox("Directory can't be deleted - there might be files in it!");
}

void TForm1::dragEnterEvent(QDragEnterEvent *Event)
{
    // Only a real folder takes files.
    if (Event->mimeData()->hasUrls() && !ui->STV1->Selection().isEmpty())
        for (const QUrl &Url : Event->mimeData()->urls())
            if (!LocalFileOfUrl(Url).isEmpty()) {
                Event->acceptProposedAction();
                return;
            }
    QMainWindow::dragEnterEvent(Event);
}

void TForm1::dropEvent(QDropEvent *Event)
{
    QStringList Names;
    for (const QUrl &Url : Event->mimeData()->urls())
        if (const QString Name = LocalFileOfUrl(Url); !Name.isEmpty())
            Names.append(Name);
    if (Names.isEmpty() || ui->STV1->Selection().isEmpty())
        return QMainWindow::dropEvent(Event);
    Event->acceptProposedAction();
    // The drop is finished first: the other program waits for it, and the boxes of the move
    // would run the event loop inside the drag.
    QMetaObject::invokeMethod(
        this, [this, Names] { MoveDroppedFiles(Names); }, Qt::QueuedConnection);
}

void TForm1::MoveDroppedFiles(const QStringList &Names)
{
    // Files go only into a real folder; "" + name would be a name in the root.
    const QString Folder = ui->STV1->Selection();
    if (Folder.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<QTreeWidgetItem *> Selected = ui->SLV1->selectedItems();
    QString SelectName = Selected.isEmpty() ? QString() : RowFileName(Selected.first());
    for (const QString &Name : Names) {
        const QString Target = AddBackslash(Folder) + Name.mid(Name.lastIndexOf('/') + 1);
        if (PathEntryExists(Target)) {
            MessageBox("file " + Shown(Target) + " already exists. Select another directory before moving");
        } else if (FileSizeOf(Name) <= 0) {
            MessageBox(Shown(Name) + " has a size of zero. This may be because it is not yet closed.");
        } else {
            try {
                MoveFileOrCopy(Name, Target);
                SelectName = Target.mid(Target.lastIndexOf('/') + 1);
            } catch (const std::exception &) {
                QApplication::restoreOverrideCursor();
                MessageBox("error moving file " + Shown(Name));
                QApplication::setOverrideCursor(Qt::WaitCursor);
            }
        }
    }
    QApplication::restoreOverrideCursor();
    FSortColumn = 0;
    FSortAscending = true;
    RefillFileList();
    // The name is one of the folder the files went to, which a box may have let the user leave.
    if (SelectName.isEmpty() || ui->STV1->Selection() != Folder)
        return;
    // The row is shown afresh even when it was the one shown before.
    LastShownName.clear();
    SelectFileByName(AddBackslash(Folder) + SelectName);
}

void TForm1::EditFile1Click()
{
    const QString Path = SelectedFilePath();
    if (Path.isEmpty())
        return;
    const TEditorLaunch Launch = ExternalEditorLaunch(
        Path, [this](const QString &Name) { return ReadSetting(SettingsKey, Name, ""); });
    if (!Launch.Message.isEmpty()) {
        MessageBox(Launch.Message);
        // The preferences are where an editor is chosen.
        if (Launch.AskPreferences && fPrefs)
            RunDialog(fPrefs);
        return;
    }
    // The editor starts in the listed folder, as it always did, but is handed the full path.
    const QString Folder = ui->STV1->Selection();
    if (!QProcess::startDetached(Launch.Program, Launch.Arguments,
                                 HasRawFileNameBytes(Folder) ? QString() : Folder))
        MessageBox("Cannot start " + Launch.Program);
}

void TForm1::ImageProperties1Click()
{
    if (!IsSingleSelection(ui->SLV1))
        return;
    frmFileProp->FileName = SelectedFilePath();
    RunDialog(frmFileProp);
}

void TForm1::EXIFData1Click()
{
    if (!frmEXIF || !IsSingleSelection(ui->SLV1))
        return;
    frmEXIF->show();
    try {
        frmEXIF->ReadExif(SelectedFilePath());
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
    }
}

void TForm1::AlbumMaker1Click()
{
    if (ToolWindows().ShowAlbum)
        ToolWindows().ShowAlbum();
}

void TForm1::tbPhotoAlbumClick()
{
    AlbumMaker1Click();
}

void TForm1::tbThumbVaneClick()
{
    if (ToolWindows().ShowThumbnails)
        ToolWindows().ShowThumbnails(ui->STV1->Selection());
}

void TForm1::ThumbVaneCreator1Click()
{
    if (ToolWindows().ShowThumbEdit)
        ToolWindows().ShowThumbEdit();
}

void TForm1::Convert1Click()
{
    if (!IsSingleSelection(ui->SLV1)) {
        MessageBox("Click on an image filename first");
        return;
    }
    if (ToolWindows().ConvertFile)
        ToolWindows().ConvertFile(SelectedFilePath());
}

void TForm1::MoveFiles1Click()
{
    if (!fSelectFiles)
        return;
    fSelectFiles->show();
    fSelectFiles->raise();
    fSelectFiles->activateWindow();
}
