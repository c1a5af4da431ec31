/*
 * Builds the context menu as a tree of named actions and turns each click into a call on the file
 * list. BuildItems makes the tree and must run before PreparePopup or Popup, which use the items
 * it stored. PreparePopup carries the list's state into checks and visibility; ItemClick goes the
 * other way, from an action's name to the list's setters and commands. The constant tables serve
 * both directions.
 */
#include "filelist/FileListPopupMenu.h"

#include "filelist/FileListItems.h"
#include "filelist/FileListViewDlg.h"
#include "platform/files/FileNames.h"
#include "platform/shell/ShellFolder.h"

#include <QActionGroup>

#include <iterator>

namespace {

// Value is an offset into the string table for the view and sort items, but the thumbnail size
// itself for the browser items.
struct TNamedChoice
{
    const char *Name;
    int Value;
};

// An entry's position is its TViewIconStyle value: PreparePopup indexes the table by it and
// ItemClick casts it back, so the order must follow the enum. kSortItems is tied to TSortedBy in
// the same way.
constexpr TNamedChoice kViewItems[] = {{"ItemViewIcon", 42},
                                       {"ItemViewSmal", 43},
                                       {"ItemViewList", 44},
                                       {"ItemViewRepr", 45},
                                       {"ItemViewBrow", 46}};
constexpr TNamedChoice kBrowserItems[] = {
    {"ItemBrow1616", 16}, {"ItemBrow3232", 32}, {"ItemBrow6464", 64}, {"ItemBrow128x", 128}};
constexpr TNamedChoice kSortItems[] = {{"ItemSortName", 62},
                                       {"ItemSortSize", 63},
                                       {"ItemSortType", 64},
                                       {"ItemSortDate", 65},
                                       {"ItemSortAttr", 66}};

} // namespace

QString SendToFolder()
{
    return GetShellEnvironment().DataHome + "/Morvane/SendTo";
}

TFileListPopupMenu::TFileListPopupMenu(TFileListViewDlg *List) : QMenu(List), FList(List) {}

QMenu *TFileListPopupMenu::AddSubMenu(QMenu *Parent, const QString &Caption, const QString &Name)
{
    QMenu *Menu = Parent->addMenu(Caption);
    Menu->setObjectName(Name);
    // The action gets the name as well because Item searches actions only; this is how
    // PreparePopup finds a submenu to hide it.
    Menu->menuAction()->setObjectName(Name);
    return Menu;
}

QAction *TFileListPopupMenu::AddItem(QMenu *Menu, const QString &Caption, const QString &Name,
                                     QActionGroup *Group)
{
    QAction *Action = Menu->addAction(Caption);
    Action->setObjectName(Name);
    // Each action dispatches itself: a submenu's triggered signal reaches its parent menu only when
    // the user opened it.
    connect(Action, &QAction::triggered, this, [this, Action] { ItemClick(Action); });
    if (Group) {
        Action->setCheckable(true);
        Group->addAction(Action);
    }
    return Action;
}

void TFileListPopupMenu::BuildItems(int Base)
{
    // clear() removes this menu's own actions but leaves the groups and submenus, which are its
    // children. Without the two loops they would pile up with each rebuild, and Item could return
    // an action of an old submenu.
    clear();
    for (QActionGroup *Group : findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly))
        delete Group;
    for (QMenu *Menu : findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        delete Menu;
    const auto Text = [Base](int Offset) { return FileViewString(Base + Offset); };

    QMenu *View = AddSubMenu(this, Text(41), "SubMenuView");
    auto *ViewGroup = new QActionGroup(this);
    for (const TNamedChoice &Choice : kViewItems)
        AddItem(View, Text(Choice.Value), Choice.Name, ViewGroup);
    FImagesItem = Item("ItemViewBrow");

    FBrowserMenu = AddSubMenu(this, Text(51), "SubMenuBrow");
    auto *BrowserGroup = new QActionGroup(this);
    // Runs parallel to kBrowserItems, so both need the same sizes in the same order.
    const char *BrowserCaptions[] = {" &16 x 16", " &32 x 32", " &64 x 64", "&128 x 128"};
    for (std::size_t Index = 0; Index < std::size(kBrowserItems); ++Index)
        AddItem(FBrowserMenu, BrowserCaptions[Index], kBrowserItems[Index].Name, BrowserGroup);
    FBrowserMenu->addSeparator();
    FMaskedItem = AddItem(FBrowserMenu, Text(52), "ItemBrowMask", nullptr);
    FMaskedItem->setCheckable(true);

    QMenu *Sort = AddSubMenu(this, Text(61), "SubMenuSort");
    auto *SortGroup = new QActionGroup(this);
    for (const TNamedChoice &Choice : kSortItems)
        AddItem(Sort, Text(Choice.Value), Choice.Name, SortGroup);

    AddItem(this, Text(75), "SubMenuOpen", nullptr);
    QMenu *Send = AddSubMenu(this, Text(71), "SubMenuSend");
    ScanSendTo(Send, new QActionGroup(this));
    // One separator serves both states: without a selection it stands between sorting and new
    // folder, with one between Send To and rename.
    addSeparator()->setObjectName("Separator");
    AddItem(this, Text(73), "ItemOpRename", nullptr);
    AddItem(this, Text(72), "ItemOpDelete", nullptr);
    AddItem(this, Text(74), "ItemOpFolder", nullptr);
}

void TFileListPopupMenu::ScanSendTo(QMenu *Menu, QActionGroup *Group)
{
    // Emptied before the folder is read, so a failed read leaves no paths from an earlier scan.
    FSendToPaths.clear();
    const QString Folder = SendToFolder();
    QStringList Names;
    if (!ReadFolderNames(Folder, &Names))
        return;
    for (const QString &Name : Names) {
        const QString Path = Folder + '/' + Name;
        if (!IsSymbolicLink(Path))
            continue;
        // The number is the index the path takes on the next line, so it counts links and not
        // folder entries: a plain file followed by two links gives SendTo0 and SendTo1. The
        // caption is the display form, while the path keeps the name as read.
        AddItem(Menu, FileNameForDisplay(Name), "SendTo" + QString::number(FSendToPaths.size()), Group);
        FSendToPaths << Path;
    }
}

QAction *TFileListPopupMenu::Item(const QString &Name) const
{
    for (QAction *Action : findChildren<QAction *>()) {
        if (Action->objectName() == Name)
            return Action;
    }
    return nullptr;
}

void TFileListPopupMenu::PreparePopup()
{
    const int View = static_cast<int>(FList->ViewIconStyle());
    // setChecked does not emit triggered, so bringing the checks up to date never runs ItemClick.
    if (QAction *Checked = Item(kViewItems[View].Name))
        Checked->setChecked(true);
    // Folds an inverted order onto its plain one: sbSizeInv (6) gives 1, which is ItemSortSize.
    const int Sort = static_cast<int>(FList->SortedBy()) % 5;
    if (QAction *Checked = Item(kSortItems[Sort].Name))
        Checked->setChecked(true);
    for (const TNamedChoice &Choice : kBrowserItems) {
        if (Choice.Value == FList->ThumbnailSize())
            Item(Choice.Name)->setChecked(true);
    }
    FMaskedItem->setChecked(FList->MaskBrowseImage());
    const bool Images = FList->PopupImageBrowserEnabled();
    FImagesItem->setVisible(Images);
    // With a row selected the menu offers what acts on it, otherwise what concerns the whole list.
    // The thumbnail submenu also needs image browsing to be enabled.
    const bool Selected = FList->SelectedRow() >= 0;
    Item("SubMenuView")->setVisible(!Selected);
    FBrowserMenu->menuAction()->setVisible(!Selected && Images);
    Item("SubMenuSort")->setVisible(!Selected);
    Item("ItemOpFolder")->setVisible(!Selected);
    for (const char *Name : {"SubMenuOpen", "SubMenuSend", "ItemOpRename", "ItemOpDelete"})
        Item(Name)->setVisible(Selected);
}

void TFileListPopupMenu::Popup(const QPoint &Position)
{
    PreparePopup();
    popup(Position);
}

void TFileListPopupMenu::ItemClick(QAction *Action)
{
    const QString Name = Action->objectName();
    for (std::size_t Index = 0; Index < std::size(kViewItems); ++Index) {
        if (Name == kViewItems[Index].Name)
            return FList->SetViewIconStyle(static_cast<TViewIconStyle>(Index));
    }
    for (const TNamedChoice &Choice : kBrowserItems) {
        if (Name == Choice.Name)
            return FList->SetThumbnailSize(Choice.Value);
    }
    for (std::size_t Index = 0; Index < std::size(kSortItems); ++Index) {
        // Passes one of the plain orders, 0 to 4; the menu itself never asks for an inverted one.
        if (Name == kSortItems[Index].Name)
            return FList->SetSortedBy(static_cast<TSortedBy>(Index));
    }
    // Qt flips a checkable action before it emits triggered, so isChecked() is already the new
    // state.
    if (Name == "ItemBrowMask")
        FList->SetMaskBrowseImage(Action->isChecked());
    else if (Name == "SubMenuOpen")
        FList->OpenSelected();
    else if (Name == "ItemOpRename")
        FList->EditSelected();
    else if (Name == "ItemOpDelete")
        FList->DeleteSelected();
    else if (Name == "ItemOpFolder")
        FList->NewFolder();
    else if (Name.startsWith("SendTo")) {
        bool Ok = false;
        // Skips the six letters of "SendTo": "SendTo2" gives 2, the third path. A name with no
        // number after it, or one out of range, does nothing.
        const int Number = Name.mid(6).toInt(&Ok);
        if (Ok && Number >= 0 && Number < FSendToPaths.size())
            FList->SendSelectedTo(FSendToPaths[Number]);
    }
}
