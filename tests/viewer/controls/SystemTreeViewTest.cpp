/*
 * Drives the folder tree widget over a test folder tree on disk and checks what it shows, selects,
 * reads, renames and watches. The first fixture holds the tree on disk, the view and a list that
 * collects error messages; its tests fill the view with HandleNeeded or by showing it, then act
 * and compare node texts and paths. Tests that change folders on disk first wait until WatchedPath
 * names the folder, because the refresh they expect comes from the watcher. The second fixture
 * puts the tree in a window of its own and rebuilds it for each run, so that signal handlers can
 * delete nodes, empty the tree or take the window down.
 */
#include "viewer/controls/SystemTreeView.h"
#include "common/HandlerTable.h"
#include "common/LookAlikeNames.h"
#include "common/ShellTestTree.h"
#include "common/UserInput.h"
#include "tools/controls/WindowClosing.h"
#include "viewer/controls/ItemProp.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// How long a test waits for the watcher and the read delay. Generous, because a loaded machine
// may take its time to schedule the watcher's thread; a passing wait ends as soon as it holds.
constexpr int WatchTimeoutMs = 10000;

// A null node gives an empty list, because the loop condition tests the pointer. The waiting
// lambdas rely on this: they pass the current item again on each poll, and there may be none at
// that moment.
QStringList ChildTexts(QTreeWidgetItem *Node)
{
    QStringList Result;
    for (int Index = 0; Node && Index < Node->childCount(); ++Index)
        Result << Node->child(Index)->text(0);
    return Result;
}

// Compares the label shown in column 0, not the path, and the match is case-sensitive. The result
// is null when no child matches or Node is null, so calls can be nested, as in finding Pictures
// below Home.
QTreeWidgetItem *ChildNamed(QTreeWidgetItem *Node, const QString &Text)
{
    for (int Index = 0; Node && Index < Node->childCount(); ++Index) {
        if (Node->child(Index)->text(0) == Text)
            return Node->child(Index);
    }
    return nullptr;
}

// A folder whose children are not read yet has no child nodes, so its button comes from the
// indicator policy alone; once read, the children themselves are enough. Unlike the two helpers
// above, this one needs a node that is not null.
bool HasButton(QTreeWidgetItem *Node)
{
    return Node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || Node->childCount() > 0;
}

// Records what a linked list is told.
class RecordingList : public TmvCustomSystemListView
{
public:
    const ItemIDList *GetSelectedIDList() override { return nullptr; }
    std::shared_ptr<ShellFolder> GetDesktopFolder() override { return SHGetDesktopFolder(); }
    void LinkedFolderChosen(ShellFolder *, const ItemIDList *IDList, bool Rescan) override
    {
        // The ID list is turned into a path during the call, so the record stays valid whatever
        // happens to the list afterwards. Both records grow together, so equal indexes belong to
        // the same call.
        Paths << SHGetPathFromIDList(IDList);
        Rescans << Rescan;
    }
    QStringList Paths;
    QList<bool> Rescans;
};

// Members are built in the order of their declaration, so the folders on disk are there before the
// view is constructed, and the view is destroyed before the object that owns them.
class SystemTree : public ::testing::Test
{
protected:
    SystemTree()
    {
        // Messages are collected instead of shown, so that no box stops a test and a test can
        // assert that nothing was reported.
        View.ErrorBox = [this](const QString &Text) { Errors << Text; };
        // With no delay the watcher and a linked list follow a selection at once. Tests about the
        // delay set their own value later.
        View.SetReadDelay(0);
    }
    // A runner set by a test captures that test's local variables by reference, so it must not
    // stay installed once the test is over.
    ~SystemTree() override { SetShellMenuRunner(nullptr); }

    // Null while the tree has no top-level node, which is the case before HandleNeeded and for
    // root folders that give an empty tree.
    QTreeWidgetItem *Root() { return View.topLevelItem(0); }
    QTreeWidgetItem *HomeNode() { return ChildNamed(Root(), "Home"); }

    ShellTestTree Tree;
    TmvSystemTreeView View;
    QStringList Errors;
};

} // namespace

TEST_F(SystemTree, DesktopRootExpandsOneLevelAndReadsChildrenOnExpansion)
{
    EXPECT_EQ(View.Selection(), "") << "no window yet";
    View.HandleNeeded();
    ASSERT_TRUE(Root());
    EXPECT_EQ(Root()->text(0), "Desktop");
    EXPECT_TRUE(Root()->isExpanded());
    // Not alphabetical: Home, Computer and Trash come before the ordinary folder DeskFolder.
    EXPECT_EQ(ChildTexts(Root()), (QStringList{"Home", "Computer", "Trash", "DeskFolder"}));
    EXPECT_EQ(HomeNode()->childCount(), 0) << "children are read on first expansion only";

    QSignalSpy Populated(&View, &TmvSystemTreeView::Populated);
    ASSERT_TRUE(View.ExpandNode(HomeNode()));
    EXPECT_EQ(Populated.count(), 1);
    // The order ignores case: "data" comes before "Desktop", while a plain comparison of character
    // codes would put the capital D first.
    EXPECT_EQ(ChildTexts(HomeNode()), (QStringList{".hidden", "data", "Desktop", "Documents", "Pictures"}));
    EXPECT_FALSE(HasButton(ChildNamed(HomeNode(), "Documents"))) << "a folder without subfolders";
    EXPECT_TRUE(HasButton(ChildNamed(HomeNode(), "Pictures")));

    // A folder whose subfolder went away before it was expanded loses its button.
    QTreeWidgetItem *Data = ChildNamed(HomeNode(), "data");
    // The button was decided when Home was read, while config still existed. Nothing looks at data
    // again until it is expanded, so the removal below goes unnoticed up to that point.
    ASSERT_TRUE(HasButton(Data));
    QDir(Tree.Path("home/data/config")).removeRecursively();
    EXPECT_FALSE(View.ExpandNode(Data));
    EXPECT_FALSE(HasButton(Data));
    // The folder itself is still there and merely has nothing to show, so this is not an error. A
    // folder that is gone when it is expanded does get a message, as a later test checks.
    EXPECT_TRUE(Errors.isEmpty());
}

// Expands through the item and not through ExpandNode, so the reading has to hang on the widget's
// own expansion, the way a click on the button reaches it.
TEST_F(SystemTree, UserExpansionReadsChildren)
{
    View.HandleNeeded();
    HomeNode()->setExpanded(true);
    EXPECT_EQ(HomeNode()->childCount(), 5);
    QTreeWidgetItem *Pictures = ChildNamed(HomeNode(), "Pictures");
    Pictures->setExpanded(true);
    EXPECT_EQ(ChildTexts(Pictures), (QStringList{"Holiday", "Work"}));
}

TEST_F(SystemTree, SelectionByPathAndBack)
{
    View.HandleNeeded();
    const QString Holiday = Tree.Path("home/Pictures/Holiday");
    View.SetSelection(Holiday);
    EXPECT_EQ(View.Selection(), Holiday);
    EXPECT_EQ(View.currentItem()->text(0), "Holiday");

    View.SetSelection(Tree.Path("home/Pictures/Nowhere"));
    EXPECT_EQ(View.Selection(), Holiday) << "an unknown folder changes nothing";
    EXPECT_TRUE(Errors.isEmpty());

    View.SetSelection(Tree.Path("volume/photos"));
    EXPECT_EQ(View.Selection(), Tree.Path("volume/photos"));

    View.SetSelection("/");
    EXPECT_EQ(View.Selection(), "/") << "a root reads with its separator";

    View.setCurrentItem(ChildNamed(Root(), "Computer"));
    EXPECT_EQ(View.Selection(), "") << "a virtual folder has no path";
    // The desktop root has a path of its own, the desktop folder on disk, although it also holds
    // nodes such as Computer that are not folders on disk.
    View.setCurrentItem(Root());
    EXPECT_EQ(View.Selection(), Tree.Path("home/Desktop"));
}

TEST_F(SystemTree, DeepFolderIsSelectedByItsPath)
{
    QString Deep = Tree.Path("home/Documents");
    // Each round adds 29 characters and the loop stops once the path is longer than 400, so the
    // result has between 401 and 429. The length comes from many short names, since a single name
    // of that size would exceed what common file systems allow.
    while (Deep.size() <= 400)
        Deep += "/a-folder-name-of-some-length";
    ASSERT_TRUE(QDir().mkpath(Deep));
    View.HandleNeeded();
    View.SetSelection(Deep);
    EXPECT_EQ(View.Selection(), Deep) << "longer than the 260 characters of other shells";
}

// A deep folder chosen by path in a narrow tree (a search result opened in the main window) shows
// its name whole, from its start, and the names of the nodes above it are not cut short either.
TEST_F(SystemTree, ADeepSelectionShowsItsNameFromItsStart)
{
    QString Deep = Tree.Path("home/Documents");
    for (int Level = 0; Level < 12; ++Level)
        Deep += QString("/level%1").arg(Level);
    ASSERT_TRUE(QDir().mkpath(Deep));
    // Twelve nested levels indent the last node far more than 175 pixels can show beside its name,
    // so the view has to scroll sideways to pass the checks below.
    View.resize(175, 300);
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    View.HandleNeeded();
    View.SetSelection(Deep);
    ASSERT_EQ(View.Selection(), Deep);
    QTreeWidgetItem *Node = View.currentItem();
    // This rectangle is in viewport coordinates, so its left edge already reflects the scrolling;
    // a negative value would mean that the start of the name is cut off.
    const QRect Row = View.visualItemRect(Node);
    EXPECT_GE(Row.left(), 0) << "the name starts inside the view";
    EXPECT_LE(Row.left() + View.fontMetrics().horizontalAdvance(Node->text(0)), View.viewport()->width())
        << "the name ends inside the view";
    // Adding the scroll position turns the viewport position into one inside the column. With the
    // row at 10 and the view scrolled by 120, the name starts at 130, and a column 200 wide leaves
    // 70 pixels for it. If the column were too narrow, the name would be shortened however far the
    // view is scrolled.
    EXPECT_GE(View.columnWidth(0) - (Row.left() + View.horizontalScrollBar()->value()),
              View.fontMetrics().horizontalAdvance(Node->text(0)))
        << "the column holds the whole name";
}

TEST_F(SystemTree, SelectionBeforeTheWindowIsAppliedByTheFirstRebuild)
{
    View.SetSelection(Tree.Path("home/Documents"));
    EXPECT_EQ(View.Selection(), "");
    // The wanted path is only remembered here: no node is created until HandleNeeded fills the
    // tree.
    EXPECT_EQ(View.topLevelItemCount(), 0);
    View.HandleNeeded();
    EXPECT_EQ(View.Selection(), Tree.Path("home/Documents"));
}

TEST_F(SystemTree, HiddenFolderIsAddedOnTheWayWhenSelected)
{
    View.SetShowHiddenDirs(false);
    View.HandleNeeded();
    // Home is read before the selection, so the hidden folder has to be added to a list of
    // children that already exists, not just included in a first reading.
    ASSERT_TRUE(View.ExpandNode(HomeNode()));
    EXPECT_FALSE(ChildTexts(HomeNode()).contains(".hidden"));
    const QString Inner = Tree.Path("home/.hidden/inner");
    View.SetSelection(Inner);
    EXPECT_EQ(View.Selection(), Inner);
    EXPECT_TRUE(ChildTexts(HomeNode()).contains(".hidden"));
    // A rebuild keeps the selection.
    View.SetRootFolder(TRootFolder::rfDrives);
    View.SetRootFolder(TRootFolder::rfDesktop);
    View.SetSelection(Inner);
    EXPECT_EQ(View.Selection(), Inner);
}

TEST_F(SystemTree, NodesAddedOnTheWayUnderAnotherRootKeepTheirPath)
{
    View.SetRootFolder(TRootFolder::rfCustom);
    View.SetCustomDir(Tree.Home);
    View.SetShowHiddenDirs(false);
    View.HandleNeeded();
    EXPECT_FALSE(ChildTexts(Root()).contains(".hidden"));
    const QString Inner = Tree.Path("home/.hidden/inner");
    View.SetSelection(Inner);
    EXPECT_EQ(View.Selection(), Inner) << "a node's list is absolute, whatever the root";
    // Both the selected node and the hidden parent that was added to reach it must answer with a
    // full path, although the tree starts at Home and not at the desktop.
    EXPECT_EQ(View.GetNodePath(View.currentItem()->parent()), Tree.Path("home/.hidden"));
}

TEST_F(SystemTree, RebuildKeepsTheSelection)
{
    View.HandleNeeded();
    View.SetSelection(Tree.Path("home/Pictures/Work"));
    View.SetShowFiles(true);
    EXPECT_EQ(View.Selection(), Tree.Path("home/Pictures/Work"));
    View.SetCheckboxes(true);
    EXPECT_EQ(View.Selection(), Tree.Path("home/Pictures/Work")) << "re-creating the window selects it again";
    // The current item is fetched again here and not kept from before, since the window has been
    // re-created in between.
    EXPECT_TRUE(View.currentItem()->flags() & Qt::ItemIsUserCheckable);
}

TEST_F(SystemTree, RootFoldersOpenTheirSpecialFolders)
{
    struct Case
    {
        TRootFolder Root;
        QString Text; // empty: no root node
        QString Path;
    };
    const Case Cases[] = {
        {TRootFolder::rfDocumentDir, "Documents", Tree.Path("home/Documents")},
        {TRootFolder::rfDesktopDir, "Desktop", Tree.Path("home/Desktop")},
        {TRootFolder::rfPrograms, "applications", Tree.Path("share/applications")},
        {TRootFolder::rfDrives, "Computer", ""},
        {TRootFolder::rfFileSystem, "Computer", ""},
        {TRootFolder::rfRecycleBin, "Trash", ""},
        {TRootFolder::rfControlPanel, "", ""},
        {TRootFolder::rfPrinters, "", ""},
        {TRootFolder::rfNetHood, "", ""},
    };
    // One view goes through all the rows, so each root is reached from the one before it. That
    // also tests the clearing: the Control Panel row must leave no node although the row before it
    // showed Trash.
    View.HandleNeeded();
    for (const Case &Row : Cases) {
        View.SetRootFolder(Row.Root);
        if (Row.Text.isEmpty()) {
            EXPECT_EQ(View.topLevelItemCount(), 0) << static_cast<int>(Row.Root);
            continue;
        }
        ASSERT_TRUE(Root()) << static_cast<int>(Row.Root);
        EXPECT_EQ(Root()->text(0), Row.Text);
        // The root is made current explicitly, so the path that is read belongs to this row and
        // not to a selection carried over from an earlier root.
        View.setCurrentItem(Root());
        EXPECT_EQ(View.Selection(), Row.Path);
    }
    View.SetRootFolder(TRootFolder::rfDrives);
    EXPECT_EQ(ChildTexts(Root()), (QStringList{"File System", "Photos"}));
    View.SetSelection(Tree.Path("volume/photos"));
    EXPECT_EQ(View.Selection(), Tree.Path("volume/photos"));
}

TEST_F(SystemTree, CustomRootWithCaptionAndRelativeSelection)
{
    View.SetRootFolder(TRootFolder::rfCustom);
    View.SetCustomDir(Tree.Path("home/Pictures"));
    View.SetCustomDirCaption("My Pictures");
    View.HandleNeeded();
    ASSERT_TRUE(Root());
    EXPECT_EQ(Root()->text(0), "My Pictures");
    // The path starts with the caption and not with a folder name on disk: "My Pictures" stands
    // for the custom folder, and "Work" is looked up below it. Absolute paths, as in the next
    // selection, work beside this form.
    View.SetSelection("My Pictures/Work");
    EXPECT_EQ(View.Selection(), Tree.Path("home/Pictures/Work"));
    View.SetSelection(Tree.Path("home/Pictures/Holiday"));
    EXPECT_EQ(View.Selection(), Tree.Path("home/Pictures/Holiday"));
    View.SetCustomDirCaption("Pictures of mine");
    EXPECT_EQ(Root()->text(0), "Pictures of mine");
}

TEST_F(SystemTree, FilesAndMasks)
{
    View.SetRootFolder(TRootFolder::rfCustom);
    View.SetCustomDir(Tree.Path("home/Pictures"));
    View.SetShowFiles(true);
    View.SetFileMask("*.JPG");
    View.HandleNeeded();
    // The mask is written in capitals and still lets a.jpg through, while B.png is left out.
    // Folders are not filtered by it, and they come before files even where the alphabet says
    // otherwise: "Holiday" stands above "a.jpg".
    EXPECT_EQ(ChildTexts(Root()), (QStringList{"Holiday", "Work", "a.jpg"}));
    EXPECT_FALSE(HasButton(ChildNamed(Root(), "a.jpg")));
    View.SetFileMask("");
    EXPECT_EQ(ChildTexts(Root()), (QStringList{"Holiday", "Work", "a.jpg", "B.png"}));
    // With files shown, a folder holding only files has a button.
    Tree.WriteFile("home/Pictures/Work/w.txt", "w");
    // The file is written first because changing the mask is what makes the tree read the disk
    // again. Work then holds a file that matches and gets a button; Holiday has none and goes
    // without.
    View.SetFileMask("*.txt");
    EXPECT_TRUE(HasButton(ChildNamed(Root(), "Work")));
    EXPECT_FALSE(HasButton(ChildNamed(Root(), "Holiday")));
}

TEST_F(SystemTree, RenameInPlace)
{
    View.HandleNeeded();
    View.SetSelection(Tree.Path("home/Pictures/Work"));
    QTreeWidgetItem *Work = View.currentItem();
    EXPECT_TRUE(Work->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(ChildNamed(Root(), "Computer")->flags() & Qt::ItemIsEditable)
        << "virtual folders cannot be renamed";
    // Holiday stands beside Work in the same folder. The refused rename must leave the label alone
    // too, or the node would show a name that its folder does not have.
    EXPECT_FALSE(View.RenameNode(Work, "Holiday")) << "never over an existing folder";
    EXPECT_EQ(Work->text(0), "Work");
    EXPECT_FALSE(View.RenameNode(Work, ""));
    EXPECT_TRUE(View.RenameNode(Work, "Job"));
    EXPECT_EQ(Work->text(0), "Job");
    // The same node stays selected, so its path has to come from the new name and not from the one
    // it was read with.
    EXPECT_EQ(View.Selection(), Tree.Path("home/Pictures/Job"));
    EXPECT_TRUE(QFileInfo(Tree.Path("home/Pictures/Job")).isDir());
}

TEST_F(SystemTree, RenamedFolderKeepsItsChildrenReachable)
{
    View.HandleNeeded();
    View.SetSelection(Tree.Path("home/Pictures/Holiday"));
    QTreeWidgetItem *Holiday = View.currentItem();
    // The parent is renamed while its children are already in the tree. Their nodes are kept, so
    // any path they give out afterwards must go through the new name of the parent.
    QTreeWidgetItem *Pictures = Holiday->parent();
    ASSERT_TRUE(View.RenameNode(Pictures, "Photos"));
    EXPECT_EQ(View.Selection(), Tree.Path("home/Photos/Holiday")) << "children follow the new name";
    EXPECT_TRUE(View.RenameNode(Holiday, "Trip"));
    EXPECT_TRUE(QFileInfo(Tree.Path("home/Photos/Trip")).isDir());
    // Created on disk only after the rename and under the new path, so finding Inner proves that
    // the expansion reads home/Photos/Work and not the old location.
    QDir().mkpath(Tree.Path("home/Photos/Work/Inner"));
    QTreeWidgetItem *Work = ChildNamed(Pictures, "Work");
    ASSERT_TRUE(Work);
    EXPECT_TRUE(View.ExpandNode(Work)) << "a child not read yet is read from the renamed folder";
    EXPECT_EQ(ChildTexts(Work), QStringList{"Inner"});
    EXPECT_EQ(View.GetNodePath(Work->child(0)), Tree.Path("home/Photos/Work/Inner"));
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(SystemTree, RightClickSelectsTheNodeAndOffersTheMenuOfItsMethod)
{
    QStringList Shown;
    // Stands in for running the menu: it notes the entries and returns null, meaning that nothing
    // was chosen, so commands such as Delete are listed but not carried out.
    SetShellMenuRunner([&](QMenu &Menu, QPoint) -> QAction * {
        for (QAction *Action : Menu.actions())
            Shown << Action->text();
        return nullptr;
    });
    View.resize(300, 400);
    View.show();
    // The click positions come from the layout of the visible rows, so the window has to be on
    // screen first. Showing it also fills the tree, which is why this test does not call
    // HandleNeeded.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    auto RightClick = [&](QTreeWidgetItem *Node) {
        const QPoint At = View.visualItemRect(Node).center();
        // The event takes a position in viewport coordinates and is sent to the viewport, the same
        // space in which visualItemRect measures.
        QContextMenuEvent Event(QContextMenuEvent::Mouse, At, View.viewport()->mapToGlobal(At));
        QCoreApplication::sendEvent(View.viewport(), &Event);
    };
    QTreeWidgetItem *Desk = ChildNamed(Root(), "DeskFolder");
    ASSERT_TRUE(Desk);
    RightClick(Desk);
    EXPECT_EQ(View.currentItem(), Desk);
    EXPECT_EQ(Shown, (QStringList{"&Open", "&Delete", "P&roperties"})) << "the shell's menu of the item";

    QMenu UserMenu;
    View.SetPopupMenu(&UserMenu);
    Shown.clear();
    View.SetPopupMenuMethod(TPopupMenuMethod::pmmNone);
    RightClick(HomeNode());
    EXPECT_TRUE(Shown.isEmpty());
    EXPECT_FALSE(UserMenu.isVisible());
    View.SetPopupMenuMethod(TPopupMenuMethod::pmmUser);
    RightClick(HomeNode());
    EXPECT_TRUE(Shown.isEmpty());
    // The menu is still open when sendEvent has returned, so it is popped up without waiting for
    // an answer. The runner takes no part in it, as the empty list above shows.
    EXPECT_TRUE(UserMenu.isVisible()) << "the control's own menu";
    UserMenu.close();
}

TEST_F(SystemTree, FolderChangesAreFollowedThroughTheWatcher)
{
    View.HandleNeeded();
    const QString Pictures = Tree.Path("home/Pictures");
    View.SetSelection(Pictures);
    QTreeWidgetItem *Node = View.currentItem();
    ASSERT_TRUE(View.ExpandNode(Node));
    // A change made before the watcher is in place might never be reported, so each change on disk
    // waits for this first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return View.WatchedPath() == Pictures; }, WatchTimeoutMs));

    QDir(Pictures).mkdir("Archive");
    // The current item is asked for on every poll and not kept in a variable, because a refresh
    // may replace nodes while the event loop runs.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ChildTexts(View.currentItem()).contains("Archive"); }, WatchTimeoutMs));
    EXPECT_EQ(ChildTexts(View.currentItem()), (QStringList{"Archive", "Holiday", "Work"}))
        << "in the shell's order";
    EXPECT_TRUE(View.currentItem()->isExpanded());
    EXPECT_EQ(View.Selection(), Pictures);

    ASSERT_TRUE(QTest::qWaitFor([&] { return View.WatchedPath() == Pictures; }, WatchTimeoutMs))
        << "watched again";
    QDir(Pictures).rename("Holiday", "Trip");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ChildTexts(View.currentItem()).contains("Trip"); }, WatchTimeoutMs));
    EXPECT_FALSE(ChildTexts(View.currentItem()).contains("Holiday"));

    // The selected folder itself goes away: its parent is refreshed and selected.
    View.SetSelection(Pictures + "/Trip");
    ASSERT_TRUE(QTest::qWaitFor([&] { return View.WatchedPath() == Pictures + "/Trip"; }, WatchTimeoutMs));
    QDir(Pictures + "/Trip").removeRecursively();
    EXPECT_TRUE(QTest::qWaitFor([&] { return View.Selection() == Pictures; }, WatchTimeoutMs));
    EXPECT_FALSE(ChildTexts(View.currentItem()).contains("Trip"));
}

// The error box of a folder that cannot be opened runs the event loop; the watcher's refresh of
// the folder around it, delivered while the box is up, deletes the node that was being expanded.
TEST_F(SystemTree, FolderGoneBeforeItsExpansionIsReportedAfterTheNodeIsDone)
{
    const QString Pictures = Tree.Path("home/Pictures");
    QDir(Pictures).mkpath("Old/inner");
    View.HandleNeeded();
    View.SetSelection(Pictures);
    QTreeWidgetItem *Folder = View.currentItem();
    ASSERT_TRUE(View.ExpandNode(Folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return View.WatchedPath() == Pictures; }, WatchTimeoutMs));
    QTreeWidgetItem *Old = ChildNamed(Folder, "Old");
    ASSERT_TRUE(Old && HasButton(Old));

    // The box is answered only once the refresh has been delivered and the node is gone.
    bool RefreshedDuringBox = false;
    // Replaces the collecting handler of the fixture. The wait inside runs the event loop as a
    // real box would, and the text is added only after it, so a message in Errors means that
    // RefreshedDuringBox has its final value.
    View.ErrorBox = [&](const QString &Text) {
        RefreshedDuringBox =
            QTest::qWaitFor([&] { return !ChildTexts(Folder).contains("Old"); }, WatchTimeoutMs);
        Errors << Text;
    };
    ASSERT_TRUE(QDir(Pictures + "/Old").removeRecursively());
    View.expandItem(Old); // as the user's click on its button
    // The report may come after expandItem has returned, so it is waited for. Old must not be used
    // from here on: its node is deleted by the refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Errors.isEmpty(); }, WatchTimeoutMs));
    EXPECT_TRUE(RefreshedDuringBox);
    EXPECT_EQ(Errors, QStringList{"Could not open the folder Old."});
    EXPECT_EQ(ChildTexts(Folder), (QStringList{"Holiday", "Work"}));
    EXPECT_EQ(View.Selection(), Pictures);
}

// A folder whose name is not valid UTF-8 beside its look-alike (the same name as Qt decodes it,
// with U+FFFD), which has no subfolder: the tree selects, expands, watches and renames the
// folder itself.
TEST_F(SystemTree, FolderNamedByBytesIsSelectedExpandedWatchedAndRenamed)
{
    View.HandleNeeded();
    // Paths are joined as bytes, because decoding a name that is not valid UTF-8 into ordinary
    // text would make it equal to its look-alike.
    const QByteArray Pictures = FileNameToBytes(Tree.Path("home/Pictures"));
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        SCOPED_TRACE(Case.What);
        MakeFolderBytes(Pictures + '/' + Case.Raw);
        // Only the folder with the raw name gets a subfolder. If the tree asked the disk about the
        // look-alike instead, there would be no button and nothing to expand.
        MakeFolderBytes(Pictures + '/' + Case.Raw + "/inner");
        MakeFolderBytes(Pictures + '/' + Case.LookAlike());
        const QString Raw = FileNameFromBytes(Pictures + '/' + Case.Raw);
        View.SetSelection(Raw);
        QTreeWidgetItem *Node = View.currentItem();
        ASSERT_TRUE(Node);
        EXPECT_EQ(FileNameToBytes(View.Selection()), FileNameToBytes(Raw));
        EXPECT_EQ(Node->text(0), FileNameForDisplay(Case.Name()));
        EXPECT_TRUE(HasButton(Node));
        ASSERT_TRUE(View.ExpandNode(Node));
        EXPECT_EQ(ChildTexts(Node), QStringList{"inner"});

        // Watched as itself: a folder made in the look-alike is not seen, one made in it is.
        ASSERT_TRUE(QTest::qWaitFor([&] { return View.WatchedPath() == Raw; }, WatchTimeoutMs));
        // Made first and in the look-alike. The exact list compared below, "added" and "inner",
        // would contain "elsewhere" if the tree had read the wrong folder.
        MakeFolderBytes(Pictures + '/' + Case.LookAlike() + "/elsewhere");
        MakeFolderBytes(Pictures + '/' + Case.Raw + "/added");
        EXPECT_TRUE(QTest::qWaitFor([&] { return ChildTexts(View.currentItem()).contains("added"); },
                                    WatchTimeoutMs));
        EXPECT_EQ(ChildTexts(View.currentItem()), QStringList({"added", "inner"}));

        // Renamed in place: handed back as shown it stays; a new name moves it and not its look-alike.
        ASSERT_TRUE(QTest::qWaitFor([&] { return View.WatchedPath() == Raw; }, WatchTimeoutMs));
        // The label shows replacement characters for the bytes that cannot be decoded. Taking it
        // literally would rename the folder to its look-alike's name, so the unchanged label has
        // to count as no change, and the call still succeeds.
        EXPECT_TRUE(View.RenameNode(View.currentItem(), View.currentItem()->text(0)));
        EXPECT_TRUE(ExistsBytes(Pictures + '/' + Case.Raw + "/inner"));
        // The case's description is part of the name, so that folders renamed in earlier rounds,
        // which stay in Pictures, do not get in the way of later ones.
        const QString NewName = QStringLiteral("renamed ") + Case.What;
        ASSERT_TRUE(View.RenameNode(View.currentItem(), NewName));
        EXPECT_TRUE(ExistsBytes(Pictures + '/' + NewName.toUtf8() + "/inner"));
        EXPECT_FALSE(ExistsBytes(Pictures + '/' + Case.Raw));
        EXPECT_TRUE(ExistsBytes(Pictures + '/' + Case.LookAlike() + "/elsewhere"));
        EXPECT_EQ(View.Selection(), Tree.Path("home/Pictures/") + NewName);
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// A change in a folder that holds the selection (its watcher still there during the read delay,
// or a selected file watched through its folder) re-reads the folder's children; the selection
// stays where the user put it unless its item went away.
TEST_F(SystemTree, RefreshOfTheFolderAroundTheSelectionKeepsIt)
{
    const QString Pictures = Tree.Path("home/Pictures");
    struct Case
    {
        const char *What;
        bool ShowFiles;
        int DelayOnceSelected; // long: the watcher stays on Pictures; 0: it moves at once
        QString Selected;
        std::function<void()> Change;
        std::function<bool(const QStringList &)> Seen;
        QString SelectedAfter;
    };
    // The rows share one folder on disk and depend on their order: the second removes the folder
    // "New" that the first one made.
    const Case Cases[] = {
        {"a new sibling folder", false, 600000, "Work", [&] { QDir(Pictures).mkdir("New"); },
         [](const QStringList &Children) { return Children.contains("New"); }, Pictures + "/Work"},
        {"a sibling folder removed", false, 600000, "Work", [&] { QDir(Pictures).rmdir("New"); },
         [](const QStringList &Children) { return !Children.contains("New"); }, Pictures + "/Work"},
        {"a new file beside the selected file", true, 0, "a.jpg",
         [&] { Tree.WriteFile("home/Pictures/c.jpg", "jpg"); },
         [](const QStringList &Children) { return Children.contains("c.jpg"); }, Pictures + "/a.jpg"},
        {"the selected folder removed", false, 600000, "Holiday", [&] { QDir(Pictures).rmdir("Holiday"); },
         [](const QStringList &Children) { return !Children.contains("Holiday"); }, Pictures},
    };
    View.HandleNeeded();
    for (const Case &Row : Cases) {
        SCOPED_TRACE(Row.What);
        View.SetShowFiles(Row.ShowFiles);
        // The delay is zero here so that the watcher moves to Pictures promptly. It gets the row's
        // own value only after that, just before the child is selected.
        View.SetReadDelay(0);
        View.SetSelection(Pictures);
        QTreeWidgetItem *Folder = View.currentItem();
        ASSERT_TRUE(View.ExpandNode(Folder));
        ASSERT_TRUE(QTest::qWaitFor([&] { return View.WatchedPath() == Pictures; }, WatchTimeoutMs));
        // With 600000 ms, ten minutes, the delay cannot run out during the waits of at most 10
        // seconds, so the watcher stays on Pictures while a child is selected. The row with a file
        // uses 0, because a file is watched through its folder, which is Pictures as well.
        View.SetReadDelay(Row.DelayOnceSelected);
        View.setCurrentItem(ChildNamed(Folder, Row.Selected));
        ASSERT_EQ(View.WatchedPath(), Pictures);
        // Created after the child has been selected, so it counts only the changes that the
        // refresh itself causes.
        QSignalSpy Changes(&View, &TmvCustomSystemTreeView::Change);

        Row.Change();
        // Folder is kept across the refresh on purpose: the children are read again, but the node
        // that holds them must survive.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Row.Seen(ChildTexts(Folder)); }, WatchTimeoutMs));
        EXPECT_EQ(View.Selection(), Row.SelectedAfter);
        // When the selected folder itself is removed, the selection has to move to its parent, so
        // a change is expected there and the count is not checked.
        if (Row.SelectedAfter != Pictures) {
            EXPECT_EQ(Changes.count(), 0) << "nothing told the window to list another folder";
        }
        EXPECT_TRUE(Folder->isExpanded());
        // removeDuplicates returns how many entries it dropped, so 0 means that no name occurs
        // twice.
        EXPECT_EQ(ChildTexts(Folder).removeDuplicates(), 0) << "the kept child is listed once";
        for (int Index = 1; Index < Folder->childCount(); ++Index)
            EXPECT_LE(CompareNodes(Folder->child(Index - 1), Folder->child(Index)), 0)
                << "in the shell's order";
    }
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(SystemTree, ReadDelayHoldsBackLinkedControls)
{
    RecordingList List;
    View.SetListView(&List);
    View.HandleNeeded();
    // Filling the tree may already have told the list about a folder; that is dropped so that only
    // the selections below are compared.
    List.Paths.clear();
    View.SetReadDelay(0);
    View.SetSelection(Tree.Path("home/Documents"));
    EXPECT_EQ(List.Paths, QStringList{Tree.Path("home/Documents")}) << "at once with no delay";

    View.SetReadDelay(200);
    List.Paths.clear();
    View.SetSelection(Tree.Path("home/Pictures"));
    // Both selections fall within one delay of 200 ms. The second replaces the first, so the list
    // is told about Work and never about Pictures.
    View.SetSelection(Tree.Path("home/Pictures/Work"));
    EXPECT_TRUE(List.Paths.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !List.Paths.isEmpty(); }, WatchTimeoutMs));
    EXPECT_EQ(List.Paths, QStringList{Tree.Path("home/Pictures/Work")}) << "only the last change";
    // The watcher moves together with the list: once the list has been told, no further wait is
    // needed.
    EXPECT_EQ(View.WatchedPath(), Tree.Path("home/Pictures/Work"));
    // List is a local variable and is destroyed before the view, so it is unlinked while it still
    // exists.
    View.SetListView(nullptr);
}

TEST_F(SystemTree, SelectionRestoredByARebuildIsWatchedAtOnce)
{
    View.HandleNeeded();
    const QString Work = Tree.Path("home/Pictures/Work");
    View.SetSelection(Work);
    View.SetReadDelay(500);
    View.SetShowFiles(true);
    EXPECT_EQ(View.Selection(), Work);
    // Checked without a wait: if the restored selection went through the 500 ms delay, the watcher
    // would not be on the folder yet.
    EXPECT_EQ(View.WatchedPath(), Work) << "selection changes during a rebuild skip the read delay";
}

TEST_F(SystemTree, FirstSelectionIsWatchedAtOnce)
{
    View.SetReadDelay(500);
    View.SetSelection(Tree.Path("home/Documents"));
    View.HandleNeeded();
    EXPECT_EQ(View.WatchedPath(), Tree.Path("home/Documents"))
        << "the selection notified at once is followed on disk at once";
}

TEST_F(SystemTree, MissingNodeDataIsReported)
{
    View.HandleNeeded();
    // An item that the tree did not create carries no folder data, so the lookup has to report it
    // and return null.
    QTreeWidgetItem Plain;
    EXPECT_EQ(View.GetFolderData(&Plain), nullptr);
    EXPECT_EQ(Errors, QStringList{"Could not get folder data."});
    EXPECT_FALSE(View.ShowItemContextMenu(&Plain, QPoint()));
}

TEST(SystemTreeHelpers, StripRootPathAndFolderExists)
{
    // The root is matched without regard to case, and the separator after it goes too. A root with
    // a trailing separator gives the same kind of result, and a path that does not start with the
    // root comes back unchanged.
    EXPECT_EQ(StripRootPath("My Pictures", "my pictures/Work"), "Work");
    EXPECT_EQ(StripRootPath("Root/", "Root/a/b"), "a/b");
    EXPECT_EQ(StripRootPath("Root", "/abs/path"), "/abs/path");
    EXPECT_TRUE(FolderExists("/"));
    EXPECT_TRUE(FolderExists(QDir::tempPath() + "/"));
    EXPECT_FALSE(FolderExists(""));
    EXPECT_FALSE(FolderExists("/no/such/folder/"));
}

namespace {

// A tree in a window of its own (the window is what a box lets close).
class SystemTreeHandlers : public ::testing::Test
{
public:
    enum class TBody { DeleteNode, Clear, Destroy };

    // The window owns the view as its child. If a test has already destroyed it, the guarded
    // pointer is null and the delete does nothing.
    ~SystemTreeHandlers() override { delete Window.data(); }

    // Replaces the previous window and view with new ones, so each run starts with a full tree and
    // without the connections of the run before. The folders on disk are not renewed; they last
    // for the whole test.
    void Build()
    {
        delete Window.data();
        Window = new QWidget;
        Window->resize(300, 400);
        View = new TmvSystemTreeView(Window);
        View->setGeometry(0, 0, 300, 400);
        View->SetReadDelay(0);
        View->ErrorBox = [this](const QString &Text) { Errors << Text; };
        UserInput::Activate(View, true);
        ASSERT_TRUE(View->HandleAllocated());
        Ran = 0;
        Deleted.clear();
    }

    QTreeWidgetItem *Root() const { return View->topLevelItem(0); }
    QTreeWidgetItem *Home() const { return ChildNamed(Root(), "Home"); }
    QPoint Label(QTreeWidgetItem *Node) const { return View->visualItemRect(Node).center(); }
    // The expansion mark left of a node's label.
    QPoint Mark(QTreeWidgetItem *Node) const
    {
        const QRect Row = View->visualItemRect(Node);
        // The mark sits in the last indentation step before the label, so half a step to the left
        // hits its middle: with a row starting at 40 and an indentation of 20, x is 30.
        return {Row.left() - View->indentation() / 2, Row.center().y()};
    }

    void Run(QTreeWidgetItem *Node)
    {
        // Only the first call acts, but every call is counted. The body may itself raise the
        // signal again, for example when deleting the current node moves the selection, and would
        // otherwise run inside itself. Setting Ran to 1 beforehand turns the body off.
        if (Ran++)
            return;
        switch (Body) {
        case TBody::DeleteNode:
            if (Node) {
                // The path is taken before the deletion, since the node cannot be asked
                // afterwards. It stays empty when the signal came without a node, and the check
                // that uses it is then skipped.
                Deleted = View->GetNodePath(Node);
                View->DeleteNode(Node);
            }
            break;
        case TBody::Clear:
            View->clear();
            break;
        case TBody::Destroy:
            RunBoxWhileClosing(Window);
            break;
        }
    }

    ShellTestTree Tree;
    // Guarded pointers become null when their widget is destroyed, which is how the test can tell
    // that the window or the tree is gone.
    QPointer<QWidget> Window;
    QPointer<TmvSystemTreeView> View;
    QStringList Errors;
    TBody Body = TBody::DeleteNode;
    int Ran = 0;
    QString Deleted;
};

} // namespace

// Change and Populated, reached as the user and the program reach them, with a body that deletes the
// node it is given, empties the tree or lets its window go while a box runs.
TEST_F(SystemTreeHandlers, HandlersMayDeleteTheirNodeClearOrDestroyTheTree)
{
    using T = SystemTreeHandlers;
    // The view is both the sender and the context of the connection, so the connection ends with
    // it and handlers do not pile up over the runs.
    const auto OnChange = [](T &F) {
        QObject::connect(F.View, &TmvCustomSystemTreeView::Change, F.View,
                         [&F](QTreeWidgetItem *N) { F.Run(N); });
    };
    const auto OnPopulated = [](T &F) {
        QObject::connect(F.View, &TmvSystemTreeView::Populated, F.View,
                         [&F](QTreeWidgetItem *N) { F.Run(N); });
    };
    const struct
    {
        const char *Name;
        std::function<void(T &)> Hook;
        std::function<void(T &)> Act;
    } Handlers[] = {
        {"Change, a click", OnChange, [](T &F) { UserInput::Click(F.View->viewport(), F.Label(F.Home())); }},
        {"Change, the Down key", OnChange,
         [](T &F) {
             F.Ran = 1; // setting the stage raises no body
             F.View->setCurrentItem(F.Root());
             F.Ran = 0;
             UserInput::Key(F.View, Qt::Key_Down);
         }},
        {"Change, a folder chosen by its path", OnChange,
         [](T &F) { F.View->SetSelection(F.Tree.Path("home/Pictures")); }},
        {"Populated, a click on the mark", OnPopulated,
         [](T &F) { UserInput::Click(F.View->viewport(), F.Mark(F.Home())); }},
        {"Populated, a folder chosen by its path", OnPopulated,
         [](T &F) { F.View->SetSelection(F.Tree.Path("home/Pictures/Holiday")); }},
        {"Populated, a folder read again after a change on disk", OnPopulated,
         [](T &F) {
             const QString Pictures = F.Tree.Path("home/Pictures");
             F.Ran = 1; // setting the stage raises no body
             F.View->SetSelection(Pictures);
             ASSERT_TRUE(F.View->ExpandNode(F.View->currentItem()));
             ASSERT_TRUE(QTest::qWaitFor([&F, Pictures] { return F.View->WatchedPath() == Pictures; },
                                         WatchTimeoutMs));
             F.Ran = 0;
             // The folders on disk outlive each run, and mkdir fails for a name that exists. The
             // static counter therefore gives new1, new2 and so on, one for each run.
             static int Made = 0;
             ASSERT_TRUE(QDir(Pictures).mkdir(QString("new%1").arg(++Made)));
             EXPECT_TRUE(QTest::qWaitFor([&F] { return F.Ran > 0; }, WatchTimeoutMs));
         }},
    };
    const HandlerTable::TBody<TBody> Bodies[] = {{TBody::DeleteNode, "deletes the node"},
                                                 {TBody::Clear, "clears the tree"},
                                                 {TBody::Destroy, "lets the window go"}};
    HandlerTable::ForEach(Handlers, Bodies, [&](const auto &Handler, const auto &Body) {
        Build();
        // The parameter of the lambda hides the member of the same name, and Run reads the member.
        this->Body = Body.Kind;
        Handler.Hook(*this);
        Handler.Act(*this);
        // Gives work that was queued during the action a chance to run, so that a late access to a
        // deleted node would happen inside this run.
        QTest::qWait(20);
        EXPECT_GE(Ran, 1);
        // Nothing is left to check once the window is gone, because the view was its child.
        if (HandlerTable::ControlGone(Body.Kind == TBody::Destroy, Window, Window))
            return;
        ASSERT_FALSE(View.isNull());
        if (Body.Kind == TBody::Clear)
            EXPECT_EQ(View->topLevelItemCount(), 0);
        else if (!Deleted.isEmpty())
            EXPECT_NE(View->Selection(), Deleted);
        // The tree still answers: rebuilt, it selects by path and by a click.
        View->RecreateWnd();
        ASSERT_TRUE(Root());
        const QString Pictures = Tree.Path("home/Pictures");
        View->SetSelection(Pictures);
        EXPECT_EQ(View->Selection(), Pictures);
        ASSERT_TRUE(Home());
        UserInput::Click(View->viewport(), Label(Home()));
        EXPECT_EQ(View->currentItem(), Home());
        EXPECT_TRUE(Errors.isEmpty());
    });
}
