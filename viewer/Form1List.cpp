// The main window's left side: the file list, its order, stepping through it, the slide show and
// the bookmarks.
#include "BMEdit.h"
#include "Bookmarks.h"
#include "EXIF.h"
#include "Form1.h"
#include "NView.h"
#include "imagelib/gui/BusyCursor.h"
#include "platform/files/FileNames.h"
#include "platform/settings/Settings.h"
#include "ui_Form1.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QApplication>
#include <QSpinBox>
#include <QTimer>

#include <exception>
#include <stdexcept>

namespace {

// A row of the list keeps the values it shows, so sorting compares bytes and times, never the
// texts read back.
class TFileListItem : public QTreeWidgetItem
{
public:
    explicit TFileListItem(const TFileEntry &Entry) : Entry(Entry) { ShowEntry(); }
    void ShowEntry()
    {
        setText(0, FileNameForDisplay(Entry.Name));
        setData(0, Qt::UserRole, Entry.Name);
        setText(1, SizeKBText(Entry.Size));
        setText(2, TypeText(FileNameForDisplay(Entry.Name)));
        setText(3, ModifiedText(Entry.Modified));
        for (int Column = 1; Column < 4; ++Column)
            setTextAlignment(Column, Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTreeWidgetItem &Other) const override
    {
        const int Column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return CompareFileEntries(Entry, static_cast<const TFileListItem &>(Other).Entry, Column) < 0;
    }
    TFileEntry Entry;
};

} // namespace

void TForm1::FillFileList(QTreeWidget *ListView, const QString &Folder, TmvStatusBar *StatusBar,
                          const QString &Masks)
{
    // The list always belongs to the folder asked for: one that cannot be read leaves it empty,
    // never with the rows of another folder under this folder's name.
    auto Fail = [&] {
        ListView->clear();
        if (StatusBar)
            StatusBar->Panels()[1]->SetText("0 files");
        throw std::runtime_error(
            QString("Cannot open folder %1").arg(FileNameForDisplay(Folder)).toStdString());
    };
    if (!SetCurrentFolder(Folder))
        Fail();
    const TBusyCursor Busy;
    struct TFinally
    {
        QTreeWidget *List;
        TmvStatusBar *Bar;
        ~TFinally()
        {
            List->setUpdatesEnabled(true);
            if (Bar)
                Bar->Panels()[1]->SetText(QString::number(List->topLevelItemCount()) + " files");
        }
    } Finally{ListView, StatusBar};
    std::vector<TFileEntry> Entries;
    try {
        Entries = ListFolderFiles(Folder, Masks, Action("ViewAllFiles1")->isChecked());
    } catch (const std::exception &) {
        Fail();
    }
    ListView->setUpdatesEnabled(false);
    ListView->clear();
    QList<QTreeWidgetItem *> Items;
    Items.reserve(static_cast<qsizetype>(Entries.size()));
    for (const TFileEntry &Entry : Entries)
        Items.append(new TFileListItem(Entry));
    ListView->addTopLevelItems(Items);
}

void TForm1::SetRowFileName(QTreeWidgetItem *Row, const QString &Name)
{
    // The row keeps its place until the list is sorted again, but sorts by its new name then.
    if (auto *File = dynamic_cast<TFileListItem *>(Row)) {
        File->Entry = MakeFileEntry(Name, File->Entry.Size, File->Entry.Modified);
        File->ShowEntry();
    }
}

QString TForm1::RowFileName(const QTreeWidgetItem *Row)
{
    const QVariant Name = Row->data(0, Qt::UserRole);
    return Name.isValid() ? Name.toString() : Row->text(0);
}

bool TForm1::IsSingleSelection(QTreeWidget *ListView)
{
    return ListView->selectedItems().size() == 1;
}

void TForm1::BuildFileMasks()
{
    FFileMasks = ::BuildFileMasks(ReadSetting(SettingsKey, "FileTypes", "1111111111"));
}

void TForm1::AlphaSort()
{
    ui->SLV1->sortItems(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TForm1::SLV1ColumnClick(int Column)
{
    ClickSortColumn(Column, FSortColumn, FSortAscending);
    AlphaSort();
}

void TForm1::Update1Click()
{
    FSortColumn = 0;
    try {
        FillFileList(ui->SLV1, ui->STV1->Selection(), FSB1, FFileMasks);
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
        return;
    }
    AlphaSort();
}

void TForm1::ViewAllFiles1Click()
{
    ui->SLV1->headerItem()->setText(0, Action("ViewAllFiles1")->isChecked() ? "Name (All)" : "Name (Images)");
    Update1Click();
}

void TForm1::Refresh1Click()
{
    // The whole tree, keeping its selection: folders may have changed anywhere.
    const TBusyCursor Busy;
    ui->STV1->RecreateWnd();
}

void TForm1::STV1Change()
{
    const QString Folder = ui->STV1->Selection();
    if (Folder.isEmpty() || !IsDirectoryPath(Folder)) {
        // A virtual folder (Computer, Trash) has no files of its own; rows of the folder before would
        // be taken for files of no folder at all, which the file commands must never act on.
        ui->SLV1->clear();
        FSB1->Panels()[1]->SetText("0 files");
        return;
    }
    try {
        FillFileList(ui->SLV1, Folder, FSB1, FFileMasks);
        AlphaSort();
    } catch (const std::exception &E) {
        // Said after the tree's handler has returned: the box runs the event loop, and the tree
        // may rebuild the node that is being selected.
        const QString Text = QString::fromStdString(E.what());
        QMetaObject::invokeMethod(
            this, [this, Text] { MessageBox(Text); }, Qt::QueuedConnection);
    }
}

void TForm1::SLV1Change()
{
    const QList<QTreeWidgetItem *> Selected = ui->SLV1->selectedItems();
    if (Selected.size() != 1)
        return;
    const QString Path = AddBackslash(ui->STV1->Selection()) + RowFileName(Selected.first());
    if (Path == LastShownName)
        return;
    LastShownName = Path;
    if (!IsRegularFilePath(Path)) {
        ClearPane();
        return;
    }
    ShowImageFile(Path);
    if (frmEXIF && frmEXIF->isVisible()) {
        try {
            frmEXIF->ReadExif(Path);
        } catch (const std::exception &E) {
            // Said after the list's handler has returned: the box runs the event loop, and the list
            // may be refilled under the selection being handled.
            const QString Text = QString::fromStdString(E.what());
            QMetaObject::invokeMethod(
                this, [this, Text] { MessageBox(Text); }, Qt::QueuedConnection);
        }
    }
}

void TForm1::SelectFileByName(const QString &FileName)
{
    SelectRowByName(ui->SLV1, FileName);
}

void TForm1::SelectRowByName(QTreeWidget *List, const QString &FileName)
{
    if (!FileStatus(FileName).Exists)
        return;
    List->clearSelection();
    const QString Name = FileName.mid(FileName.lastIndexOf('/') + 1);
    // The file itself, even where another one whose name begins with its name is listed first; a
    // name beginning with it only when the file is not listed. Names differing only in case are
    // different files here.
    QTreeWidgetItem *Found = nullptr;
    for (int I = 0; I < List->topLevelItemCount(); ++I) {
        QTreeWidgetItem *Item = List->topLevelItem(I);
        if (RowFileName(Item) == Name) {
            Found = Item;
            break;
        }
        if (!Found && RowFileName(Item).startsWith(Name, Qt::CaseSensitive))
            Found = Item;
    }
    if (Found) {
        Found->setSelected(true);
        List->scrollToItem(Found);
    }
}

void TForm1::FilesArrived(const QString &Folder, const QString &Name)
{
    if (ui->STV1->Selection() != Folder)
        return;
    RefillFileList();
    if (Name.isEmpty())
        return;
    for (int I = 0; I < ui->SLV1->topLevelItemCount(); ++I) {
        QTreeWidgetItem *Row = ui->SLV1->topLevelItem(I);
        if (RowFileName(Row).startsWith(Name, Qt::CaseSensitive)) {
            // Shown afresh, even when it was the file shown before under that name.
            LastShownName.clear();
            ui->SLV1->clearSelection();
            Row->setSelected(true);
            ui->SLV1->scrollToItem(Row);
            return;
        }
    }
}

void TForm1::StepSelection(int Direction)
{
    QTreeWidget *List = ui->SLV1;
    const int Count = List->topLevelItemCount();
    if (Count == 0)
        return;
    int Index = Direction > 0 ? 0 : Count - 1;
    if (QTreeWidgetItem *Focused = List->currentItem()) {
        Focused->setSelected(false);
        Index = (List->indexOfTopLevelItem(Focused) + Direction + Count) % Count;
    }
    QTreeWidgetItem *Item = List->topLevelItem(Index);
    // Only the focus moves; other selected items keep their selection.
    List->selectionModel()->setCurrentIndex(List->indexFromItem(Item), QItemSelectionModel::NoUpdate);
    Item->setSelected(true);
    List->scrollToItem(Item);
}

void TForm1::NextImageButtonClick()
{
    StepSelection(1);
}

void TForm1::PreviousImageButtonClick()
{
    StepSelection(-1);
}

void TForm1::MorvaneBtnClick()
{
    QAction *Button = Action("MorvaneBtn");
    if (ui->SLV1->topLevelItemCount() == 0) {
        // The list may have emptied under a running show; releasing the button must stop it.
        Button->setChecked(false);
        FTimer1->stop();
        MessageBox("You must select a directory with files to run a Morvane");
    } else {
        if (ui->SLV1->selectedItems().isEmpty()) {
            QTreeWidgetItem *First = ui->SLV1->topLevelItem(0);
            ui->SLV1->selectionModel()->setCurrentIndex(ui->SLV1->indexFromItem(First),
                                                        QItemSelectionModel::NoUpdate);
            First->setSelected(true);
            ShowImageFile(AddBackslash(ui->STV1->Selection()) + RowFileName(First));
        }
        FTimer1->setInterval(FSeconds->value() * 1000);
        if (Button->isChecked())
            FTimer1->start();
        else
            FTimer1->stop();
    }
    // No bookmark may change the folder during a show.
    ui->Bookmarks1->setEnabled(!Button->isChecked());
}

void TForm1::Timer1Timer()
{
    NextImageButtonClick();
}

void TForm1::UpDown1Click()
{
    FTimer1->setInterval(FSeconds->value() * 1000);
}

void TForm1::AddBookmarkItem(const QString &Folder)
{
    // A menu caption takes "&" for a shortcut letter; the folder's own "&" must show as it is.
    QAction *Item = ui->Bookmarks1->addAction(FileNameForDisplay(Folder).replace('&', "&&"));
    Item->setData(Folder);
    connect(Item, &QAction::triggered, this, &TForm1::BookmarkClick);
}

void TForm1::LoadBookmarks()
{
    const QList<QAction *> Items = ui->Bookmarks1->actions();
    for (int I = 3; I < Items.size(); ++I) {
        ui->Bookmarks1->removeAction(Items[I]);
        Items[I]->deleteLater();
    }
    BookmarkList = LoadBookmarkFile(BookmarkFileName());
    for (const QString &Folder : BookmarkList)
        AddBookmarkItem(Folder);
}

void TForm1::AddBookmark1Click()
{
    BookmarkList = LoadBookmarkFile(BookmarkFileName());
    const QString Folder = ui->STV1->Selection();
    if (IsBookmarked(BookmarkList, Folder)) {
        MessageBox(FileNameForDisplay(Folder) + " is already bookmarked!");
        return;
    }
    BookmarkList.append(Folder);
    AddBookmarkItem(Folder);
    try {
        SaveBookmarkFile(BookmarkFileName(), BookmarkList);
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
    }
}

void TForm1::EditBookmarks1Click()
{
    if (!fBMEdit || fBMEdit->exec() != QDialog::Accepted)
        return;
    try {
        SaveBookmarkFile(BookmarkFileName(), fBMEdit->Lines());
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
        return;
    }
    BookmarkList = fBMEdit->Lines();
    LoadBookmarks();
}

void TForm1::BookmarkClick()
{
    if (const auto *Item = qobject_cast<QAction *>(sender()))
        ui->STV1->SetSelection(Item->data().toString());
}

void TForm1::PopupMenu1Popup()
{
    const qsizetype Selected = ui->SLV1->selectedItems().size();
    const std::pair<const char *, bool> Rules[] = {
        {"EditFileinMorvane1", Selected == 1},
        {"EditwithExternalEditor1", Selected == 1},
        {"ConvertwithVaneConverter1", Selected == 1},
        {"RenameFile2", Selected == 1},
        {"EXIFData1", Selected == 1},
        {"ImageProperties1", Selected == 1},
        {"FileAttributes2", Selected == 1},
        {"SetAsWallpaper1", Selected == 1},
        {"DeleteFiles1", Selected >= 1},
    };
    // A command whose window or operation is not built yet stays disabled whatever is selected.
    for (const auto &[Name, Enabled] : Rules)
        if (QAction *Item = Action(Name); Item && !Item->property(kMissingCommand).toBool())
            Item->setEnabled(Enabled);
}
