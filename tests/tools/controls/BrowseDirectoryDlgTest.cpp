/*
 * Tests the folder-choosing component, from the path helpers beneath it to the modal dialog it
 * runs. The helper tests compare free functions with tables of inputs and expected results. The
 * dialog tests have to act while Execute blocks, so they hook the Create signal and queue a zero
 * timer that fires in the dialog's event loop, then examine Execute's result and the component's
 * selection. A ShellTestTree, built before the component, supplies the folders they browse. The
 * later tests destroy windows, folders or tree items while a handler is still running and use
 * QPointer to see what survived.
 */
#include "tools/controls/BrowseDirectoryDlg.h"

#include "common/ShellTestTree.h"
#include "platform/shell/ShellFolder.h"
#include "viewer/controls/SystemTreeView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "WindowClosing.h"
#include "common/HandlerTable.h"
#include "common/UserInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs Act once the dialog is open (from its own event loop), then Execute's result.
bool ExecuteWith(TmvBrowseDirectoryDlg &Dlg, const std::function<void(TmvBrowseDirectoryDlg &)> &Act)
{
    // Create is emitted while Execute is still opening the dialog, so the timer puts Act off until
    // events are being processed. Both lambdas hold their own copy of Act and use Dlg as context,
    // so neither runs once the component is gone.
    const QMetaObject::Connection Once =
        QObject::connect(&Dlg, &TmvBrowseDirectoryDlg::Create, &Dlg, [&Dlg, Act] {
            QTimer::singleShot(0, &Dlg, [&Dlg, Act] {
                Act(Dlg);
                // Whatever Act left open is cancelled, so a failed expectation never hangs the test.
                if (Dlg.Window() && Dlg.Window()->isVisible())
                    Dlg.Window()->reject();
            });
        });
    const bool Result = Dlg.Execute();
    // Without this a second ExecuteWith on the same component would run the first Act as well, for
    // instance pressing OK in a run that is meant to be cancelled.
    QObject::disconnect(Once);
    return Result;
}

void PressOK(TmvBrowseDirectoryDlg &Dlg)
{
    // The click goes through the button's event handling, so a disabled button ignores it and the
    // dialog stays open.
    QTest::mouseClick(Dlg.OKButton(), Qt::LeftButton);
}

QString Selected(TmvBrowseDirectoryDlg &Dlg)
{
    // Empty when the current node has no path in the file system, as with the trash.
    return Dlg.Tree()->Selection();
}

} // namespace

TEST(BrowseDirectoryPaths, TheDialogGetsThePathWithoutItsTrailingSeparator)
{
    // At most one separator is taken off, so "/a//" keeps one of its two. The root stays "/"
    // because stripping it would leave no path at all.
    const struct
    {
        const char *Path;
        const char *Expected;
    } Cases[] = {
        {"", ""}, {"/", "/"}, {"/home/ann/", "/home/ann"}, {"/home/ann", "/home/ann"}, {"/a//", "/a/"}};
    for (const auto &Case : Cases)
        EXPECT_EQ(SelectionDialogPath(Case.Path), Case.Expected) << Case.Path;
}

TEST(BrowseDirectoryPaths, ShorteningAFolderPartDropsItsFirstFolder)
{
    // The input is a folder part that ends in a separator. The first real folder gives way to
    // "...", and a marker already there is kept while the folder after it goes: "/.../ann/Photos/"
    // becomes "/.../Photos/". With no folder left to drop, as in "/" or ".../", the result is
    // empty.
    const struct
    {
        const char *Folder;
        const char *Expected;
    } Cases[] = {
        {"/", ""},
        {"/home/ann/Photos/", "/.../ann/Photos/"},
        {"/.../ann/Photos/", "/.../Photos/"},
        {"/.../Photos/", "/.../"},
        {".../", ""},
        {"ann/Photos/", ".../Photos/"},
        {"Photos/", ".../"},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(ShortenFolderPart(Case.Folder), Case.Expected) << Case.Folder;
}

TEST(BrowseDirectoryPaths, MinimizePathGivesUpLeadingFoldersUntilItFits)
{
    const QFontMetrics Metrics(QApplication::font());
    const QString Path = "/home/ann/Photos/June/pic.jpg";
    // The forms run from longest to shortest. The leading "/" outlasts the folders and goes just
    // before the "..." does.
    const char *Steps[] = {
        "/home/ann/Photos/June/pic.jpg",
        "/.../ann/Photos/June/pic.jpg",
        "/.../Photos/June/pic.jpg",
        "/.../June/pic.jpg",
        "/.../pic.jpg",
        ".../pic.jpg",
        "pic.jpg",
    };
    // The width allowed is exactly that of the expected form, so a text that fills the space
    // counts as fitting and a longer form must be refused.
    for (const char *Step : Steps)
        EXPECT_EQ(MinimizePath(Metrics, Metrics.horizontalAdvance(Step), Path), Step);
    EXPECT_EQ(MinimizePath(Metrics, 0, Path), "pic.jpg") << "the name is never cut";
    // The path ends in a separator, so its name part is empty and nothing is left once the folders
    // have been given up.
    EXPECT_EQ(MinimizePath(Metrics, 0, "/home/ann/"), "") << "a folder's path can shrink away";

    QLabel Line;
    // The label overload takes its limit from the label itself, so the label is made just wide
    // enough for the form expected below.
    Line.resize(Metrics.horizontalAdvance("/.../June/pic.jpg"), 20);
    EXPECT_EQ(MinimizePath(&Line, Path), "/.../June/pic.jpg");
}

TEST(BrowseDirectoryPaths, EllipsizeTextCutsAtTheEnd)
{
    const QFontMetrics Metrics(QApplication::font());
    EXPECT_EQ(EllipsizeText(Metrics, 10000, "Hello world"), "Hello world");
    // The dots count towards the width: in the space of "Hello..." five letters remain. With no
    // space the dots still appear, but an empty text gets none.
    EXPECT_EQ(EllipsizeText(Metrics, Metrics.horizontalAdvance("Hello..."), "Hello world"), "Hello...");
    EXPECT_EQ(EllipsizeText(Metrics, 0, "Hello world"), "...");
    EXPECT_EQ(EllipsizeText(Metrics, 0, ""), "");
}

TEST(BrowseDirectoryPaths, RootsAndFlagsMapToTheShellsNumbers)
{
    // Most rows pin the number as a literal, while the last three compare with the namespace's own
    // constants, so the mapping and the namespace cannot drift apart on those.
    const struct
    {
        TRootID Root;
        int Csidl;
    } Roots[] = {
        {TRootID::idDesktop, 0},
        {TRootID::idStartMenu, 11},
        {TRootID::idDesktopDirectory, 16},
        {TRootID::idTemplates, 21},
        {TRootID::idCommonStartMenu, 22},
        {TRootID::idCommonDesktopDirectory, 25},
        {TRootID::idAppData, 26},
        {TRootID::idPrintHood, 27},
        {TRootID::idDesktopExpanded, 65278},
        {TRootID::idPersonal, CSIDL::PERSONAL},
        {TRootID::idDrives, CSIDL::DRIVES},
        {TRootID::idRecycleBin, CSIDL::BITBUCKET},
    };
    for (const auto &Case : Roots)
        EXPECT_EQ(RootIDToCSIDL(Case.Root), Case.Csidl) << int(Case.Root);

    // A status text and the show-selection switch each set 0x0004 on their own. The last row shows
    // that several options add up in one value.
    const struct
    {
        TBrowseFlags Options;
        const char *Status;
        bool ShowSelection;
        std::uint32_t Flags;
    } Flags[] = {
        {0, "", false, 0},
        {bfEditBox, "", false, 0x0030},
        {0, "x", false, 0x0004},
        {0, "", true, 0x0004},
        {bfDirectoriesOnly | bfIncludeFiles | bfComputers, "", false, 0x5001},
    };
    for (const auto &Case : Flags)
        EXPECT_EQ(BrowseFlagsToBIF(Case.Options, Case.Status, Case.ShowSelection), Case.Flags)
            << Case.Options;
}

TEST(BrowseDirectoryPaths, AnExistingFolderIsSelectedWithItsSeparator)
{
    const ShellTestTree Tree;
    TmvBrowseDirectoryDlg Dlg;
    EXPECT_EQ(Dlg.GetVersion(), "TmvBrowseDirectoryDlg v1.0");
    // No dialog is open here, so the text itself is examined: only an existing folder gains a
    // separator. A missing path and a file come back as they were given.
    Dlg.SetSelection(Tree.Path("home/Pictures"));
    EXPECT_EQ(Dlg.GetSelection(), Tree.Path("home/Pictures/"));
    Dlg.SetSelection(Tree.Path("home/missing"));
    EXPECT_EQ(Dlg.GetSelection(), Tree.Path("home/missing"));
    Dlg.SetSelection(Tree.Path("home/a.jpg"));
    EXPECT_EQ(Dlg.GetSelection(), Tree.Path("home/a.jpg")) << "a file is no folder";
    EXPECT_TRUE(IsExistingFolder("/"));
    EXPECT_FALSE(IsExistingFolder(""));
}

TEST(BrowseDirectoryDialog, ChoosingAFolderGivesItsPath)
{
    const ShellTestTree Tree;
    // Counted after the tree is built and before the component exists. The inner block destroys
    // the component before the second count, so an item-id list it still held would show as a
    // difference.
    const std::size_t Live = ShellMalloc().LiveBlocks();
    {
        TmvBrowseDirectoryDlg Dlg;
        Dlg.SetTitle("Where shall the album go?");
        Dlg.SetSelection(Tree.Path("home/Pictures/Holiday"));
        // What the handler sees is copied out, because the window and its labels no longer exist
        // when Execute returns.
        QString Title;
        QString Shown;
        const bool Chosen = ExecuteWith(Dlg, [&](TmvBrowseDirectoryDlg &Open) {
            Title = Open.Window()->findChild<QLabel *>("TitleLine")->text();
            Shown = Selected(Open);
            PressOK(Open);
        });
        EXPECT_TRUE(Chosen);
        EXPECT_EQ(Title, "Where shall the album go?");
        EXPECT_EQ(Shown, Tree.Path("home/Pictures/Holiday")) << "the dialog opens on the selection";
        // After OK the path has no trailing separator, unlike the one SetSelection stores for an
        // existing folder.
        EXPECT_EQ(Dlg.GetSelection(), Tree.Path("home/Pictures/Holiday"));
        EXPECT_EQ(Dlg.DisplayName(), "Holiday");
        ASSERT_NE(Dlg.SelectionPIDL(), nullptr);
        // The item-id list and the text are two forms of one choice, so resolving the list has to
        // give the same path.
        EXPECT_EQ(SHGetPathFromIDList(Dlg.SelectionPIDL()), Tree.Path("home/Pictures/Holiday"));
        EXPECT_GE(Dlg.GetImageIndex(), 0);
        EXPECT_EQ(Dlg.Window(), nullptr) << "the dialog is gone after Execute";

        // Cancelling empties the selection.
        EXPECT_FALSE(ExecuteWith(Dlg, [](TmvBrowseDirectoryDlg &Open) { Open.Window()->reject(); }));
        EXPECT_EQ(Dlg.GetSelection(), "");
        EXPECT_EQ(Dlg.SelectionPIDL(), nullptr);
    }
    EXPECT_EQ(ShellMalloc().LiveBlocks(), Live) << "every item-id list went back";
}

TEST(BrowseDirectoryDialog, AnItemWithoutAPathIsNoChoice)
{
    const ShellTestTree Tree;
    TmvBrowseDirectoryDlg Dlg;
    Dlg.SetSelection(Tree.Path("home/Pictures"));
    const bool Chosen = ExecuteWith(Dlg, [](TmvBrowseDirectoryDlg &Open) {
        // Trash is virtual: the namespace has no path for it.
        ItemIDListPtr Trash(SHGetSpecialFolderLocation(nullptr, CSIDL::BITBUCKET));
        Open.Tree()->setCurrentItem(Open.Tree()->FindNodeFromIDList(Trash.get()));
        // An assertion that fails in a lambda leaves only the lambda. OK is then not pressed, and
        // ExecuteWith cancels the dialog.
        ASSERT_EQ(Selected(Open), "");
        PressOK(Open);
    });
    // OK on such an item ends like a cancel: Execute gives false, and the folder set beforehand is
    // emptied too.
    EXPECT_FALSE(Chosen);
    EXPECT_EQ(Dlg.GetSelection(), "");
}

TEST(BrowseDirectoryDialog, TheOpenDialogTakesStatusOkCaptionAndSelection)
{
    const ShellTestTree Tree;
    TmvBrowseDirectoryDlg Dlg;
    // These are set before a window exists, so the component must keep them and apply them on
    // opening. Inside the handler the same setters have to change the open dialog at once.
    Dlg.SetStatusText("Choose a folder");
    Dlg.SetCaption("Album Folder");
    Dlg.SetEnableOKButton(false);
    const bool Chosen = ExecuteWith(Dlg, [&](TmvBrowseDirectoryDlg &Open) {
        EXPECT_EQ(Open.Window()->windowTitle(), "Album Folder");
        EXPECT_EQ(Open.StatusLabel()->text(), "Choose a folder");
        EXPECT_FALSE(Open.OKButton()->isEnabled());
        Open.SetEnableOKButton(true);
        EXPECT_TRUE(Open.OKButton()->isEnabled());
        Open.SetStatusText("Next");
        EXPECT_EQ(Open.StatusLabel()->text(), "Next");
        Open.SetCaption("Other");
        EXPECT_EQ(Open.Window()->windowTitle(), "Other");
        // While the dialog is open, SetSelection also moves the tree, and OK then returns the new
        // folder.
        Open.SetSelection(Tree.Path("home/Documents"));
        EXPECT_EQ(Selected(Open), Tree.Path("home/Documents"));
        PressOK(Open);
    });
    EXPECT_TRUE(Chosen);
    EXPECT_EQ(Dlg.GetSelection(), Tree.Path("home/Documents"));
}

TEST(BrowseDirectoryDialog, TheStatusLineFollowsTheSelectionShortened)
{
    const ShellTestTree Tree;
    TmvBrowseDirectoryDlg Dlg;
    Dlg.SetShowSelectionInStatus(true);
    QSignalSpy Changes(&Dlg, &TmvBrowseDirectoryDlg::SelChanged);
    ExecuteWith(Dlg, [&](TmvBrowseDirectoryDlg &Open) {
        // No status text has been set, so the switch alone must bring up the line.
        ASSERT_TRUE(Open.StatusLabel()->isVisibleTo(Open.Window()));
        // The width must be set before the selection moves, since the path is shortened when it is
        // put in the label. The space is one separator wider than the text expected, too little
        // for another folder.
        Open.StatusLabel()->resize(
            QFontMetrics(Open.StatusLabel()->font()).horizontalAdvance("/.../Holiday/"), 20);
        Open.SetSelection(Tree.Path("home/Pictures/Holiday"));
        // The status text keeps the full path; only the label shows the shortened form.
        EXPECT_EQ(Open.GetStatusText(), Tree.Path("home/Pictures/Holiday"));
        EXPECT_EQ(Open.StatusLabel()->text(), "/.../Holiday");
    });
    ASSERT_FALSE(Changes.isEmpty());
    EXPECT_EQ(Changes.last().at(0).toString(), Tree.Path("home/Pictures/Holiday"));
}

TEST(BrowseDirectoryDialog, RootsTheNamespaceCannotResolveStartAtTheDesktop)
{
    const ShellTestTree Tree;
    // An empty item-id list stands for the desktop itself, so this is the name its root node
    // shows.
    const QString Desktop =
        SHGetDesktopFolder()->GetDisplayNameOf(ItemIDListPtr(MakeEmptyItemIDList()).get(), SHGDN::NORMAL);
    const struct
    {
        TRootID Root;
        // Empty marks a root that falls back to the desktop and is recognised by its label.
        // Otherwise the top node must have this path.
        QString RootPath;
    } Cases[] = {
        {TRootID::idDesktopExpanded, ""},
        {TRootID::idControlPanel, ""},
        {TRootID::idAppData, ""},
        {TRootID::idPersonal, Tree.Path("home/Documents")},
    };
    for (const auto &Case : Cases) {
        TmvBrowseDirectoryDlg Dlg;
        Dlg.SetRoot(Case.Root);
        QString RootText;
        QString RootPath;
        ExecuteWith(Dlg, [&](TmvBrowseDirectoryDlg &Open) {
            QTreeWidgetItem *Top = Open.Tree()->topLevelItem(0);
            // If there is no top node the lambda ends here, both texts stay empty, and the
            // comparison after Execute fails.
            ASSERT_NE(Top, nullptr);
            RootText = Top->text(0);
            RootPath = Open.Tree()->GetNodePath(Top);
        });
        if (Case.RootPath.isEmpty())
            EXPECT_EQ(RootText, Desktop) << int(Case.Root);
        else
            EXPECT_EQ(RootPath, Case.RootPath) << int(Case.Root);
    }
}

TEST(BrowseDirectoryDialog, TheEditBoxTakesATypedFolder)
{
    const ShellTestTree Tree;
    TmvBrowseDirectoryDlg Dlg;
    Dlg.SetOptions(bfEditBox);
    Dlg.SetSelection(Tree.Path("home/Pictures"));
    QStringList Failed;
    bool CancelOnFailure = false;
    // Cancel is an answer to the dialog: false leaves it open for another try, true closes it
    // without a choice. The variable is captured by reference so that the second run can change
    // the answer.
    QObject::connect(&Dlg, &TmvBrowseDirectoryDlg::ValidateFailed, [&](const QString &Text, bool &Cancel) {
        Failed << Text;
        Cancel = CancelOnFailure;
    });
    bool StayedOpen = false;
    EXPECT_TRUE(ExecuteWith(Dlg, [&](TmvBrowseDirectoryDlg &Open) {
        ASSERT_NE(Open.EditBox(), nullptr);
        // The box shows the folder's name, not its path. A typed name is looked up below the
        // selected folder, so "Work" gives home/Pictures/Work.
        EXPECT_EQ(Open.EditBox()->text(), "Pictures");
        Open.EditBox()->setText("nowhere");
        PressOK(Open);
        StayedOpen = Open.Window()->isVisible();
        Open.EditBox()->setText("Work");
        PressOK(Open);
    }));
    EXPECT_TRUE(StayedOpen);
    // One entry only, so the valid name was accepted without a failure being signalled.
    EXPECT_EQ(Failed, QStringList{"nowhere"});
    EXPECT_EQ(Dlg.GetSelection(), Tree.Path("home/Pictures/Work"));

    CancelOnFailure = true;
    EXPECT_FALSE(ExecuteWith(Dlg, [&](TmvBrowseDirectoryDlg &Open) {
        Open.EditBox()->setText("nowhere");
        PressOK(Open);
    }));
    EXPECT_EQ(Dlg.GetSelection(), "");
}

// The host window that owns the folder dialog goes while the dialog is open.
TEST(BrowseDirectoryDialog, HostClosedWhileTheFolderDialogRuns)
{
    const ShellTestTree Tree;
    // Allocated on the heap because it is destroyed while Execute runs. The QPointer turns null at
    // that moment.
    QPointer<QWidget> Host = new QWidget;
    Host->show();
    // The component belongs to the host and goes with it, so Execute has to return false without
    // touching its own members, and Dlg must not be used afterwards.
    auto *Dlg = new TmvBrowseDirectoryDlg(Host);
    QObject::connect(Dlg, &TmvBrowseDirectoryDlg::Create, [Host] { CloseSoon(Host); });
    const TCancelModal Cancel([&Host] { return Host.isNull(); });
    EXPECT_FALSE(Dlg->Execute());
    EXPECT_FALSE(Host);
}

// The main window (the dialog's parent) goes while a ValidateFailed handler shows its box; the
// handler then asks to cancel.
TEST(BrowseDirectoryDialog, MainWindowClosedWhileValidateFailedRuns)
{
    const ShellTestTree Tree;
    QPointer<QMainWindow> Main = new QMainWindow;
    Main->show();
    TmvBrowseDirectoryDlg Dlg; // no owner: the dialog's parent is the main window
    Dlg.SetOptions(bfEditBox);
    Dlg.SetSelection(Tree.Path("home/Pictures"));
    // The handler holds its own QPointer to the main window. It writes Cancel after that window
    // has gone, so the flag must not live in anything the closing destroys.
    QObject::connect(&Dlg, &TmvBrowseDirectoryDlg::ValidateFailed, [Main](const QString &, bool &Cancel) {
        RunBoxWhileClosing(Main);
        Cancel = true;
    });
    QObject::connect(&Dlg, &TmvBrowseDirectoryDlg::Create, &Dlg, [&Dlg] {
        // Unlike ExecuteWith, nothing here rejects a dialog that stays open; the Safety object
        // below is there for that.
        QTimer::singleShot(0, &Dlg, [&Dlg] {
            Dlg.EditBox()->setText("no such folder");
            QTest::mouseClick(Dlg.OKButton(), Qt::LeftButton);
        });
    });
    const TCancelModal Safety;
    EXPECT_FALSE(Dlg.Execute());
    EXPECT_FALSE(Main);
    // The component is on the stack and outlives its window, so its accessors must answer null.
    EXPECT_EQ(Dlg.Window(), nullptr);
    EXPECT_EQ(Dlg.EditBox(), nullptr) << "no part of the closed dialog is left dangling";
}

TEST(BrowseDirectoryDialog, ExecuteCalledAgainWhileOpenIsRefused)
{
    const ShellTestTree Tree;
    TmvBrowseDirectoryDlg Dlg;
    Dlg.SetSelection(Tree.Path("home/Pictures"));
    // Starts as true so that the check below fails if the handler never runs.
    bool Nested = true;
    QDialog *Outer = nullptr;
    // Safety: a second dialog that did open is answered, so a regression fails instead of hanging.
    const TCancelModal Safety;
    QDialog *After = nullptr;
    EXPECT_TRUE(ExecuteWith(Dlg, [&](TmvBrowseDirectoryDlg &Open) {
        Outer = Open.Window();
        Nested = Open.Execute();
        // Read again after the nested call: had that call opened and closed a dialog of its own,
        // the component would now track another window or none.
        After = Open.Window();
        PressOK(Open);
    }));
    EXPECT_FALSE(Nested);
    EXPECT_EQ(After, Outer) << "the open dialog stays the one tracked";
    // A refused call must not empty the selection as a cancelled one does.
    EXPECT_EQ(Dlg.GetSelection(), Tree.Path("home/Pictures"));
}

// The dialog's handlers, reached as the user reaches them (the dialog opening, a name typed that names
// nothing), with a body that deletes the selected folder,
// empties the tree or lets the window that owns the component go while a box of its own runs.
TEST(BrowseDirectoryDialog, HandlersMayDeleteTheFolderEmptyTheTreeOrCloseTheOwner)
{
    enum class TBody { DeleteFolder, Clear, CloseOwner };
    struct TFixture
    {
        // Guarded pointers, since a body may destroy both objects. The fixture owns neither of
        // them.
        QPointer<QWidget> Host;
        QPointer<TmvBrowseDirectoryDlg> Dlg;
        TBody Body = TBody::DeleteFolder;
        int Ran = 0;
        void Run()
        {
            // The first call sees 0 and runs the body; later calls only raise the count. A count
            // of 1 after Execute therefore shows that the handler was reached exactly once.
            if (Ran++)
                return;
            switch (Body) {
            case TBody::DeleteFolder:
                // Removes the folder from disk while the tree still has a node for it.
                EXPECT_TRUE(QDir(Dlg->Tree()->Selection()).removeRecursively());
                break;
            case TBody::Clear:
                // Destroys the tree items while the code that raised the signal may still be
                // working with one.
                Dlg->Tree()->clear();
                break;
            case TBody::CloseOwner:
                RunBoxWhileClosing(Host);
                break;
            }
        }
    };
    // The check on Ran keeps repeated signals out of the count. Without it Run would return early
    // but still raise Ran to 2, and the check for exactly one run would fail.
    const auto ConnectSelChangedOnce = [](TFixture &F) {
        QObject::connect(F.Dlg.data(), &TmvBrowseDirectoryDlg::SelChanged, F.Dlg.data(),
                         [&F](const QString &, const ItemIDList *) {
                             // Clearing the tree moves the selection again; the body runs once.
                             if (F.Ran == 0)
                                 F.Run();
                         });
    };
    const struct
    {
        const char *Name;
        // Connect runs before Execute, and Act once the dialog is open. A case that needs no early
        // handler leaves Connect empty and connects in Act.
        std::function<void(TFixture &)> Connect;
        std::function<void(TFixture &)> Act; // runs in the open dialog
    } Cases[] = {
        {"create, opening",
         [](TFixture &F) {
             QObject::connect(F.Dlg.data(), &TmvBrowseDirectoryDlg::Create, F.Dlg.data(), [&F] { F.Run(); });
         },
         [](TFixture &) {}},
        {"validate failed, a name that names nothing",
         [](TFixture &F) {
             QObject::connect(F.Dlg.data(), &TmvBrowseDirectoryDlg::ValidateFailed, F.Dlg.data(),
                              [&F](const QString &, bool &) { F.Run(); });
         },
         [](TFixture &F) {
             UserInput::Activate(F.Dlg->EditBox(), true);
             F.Dlg->EditBox()->setText("nowhere");
             UserInput::Click(F.Dlg->OKButton(), F.Dlg->OKButton()->rect().center());
         }},
        // Armed once the dialog is open, so the body runs for the user's move and not the opening's.
        {"sel changed, a click on the folder above", [](TFixture &) {},
         [ConnectSelChangedOnce](TFixture &F) {
             ConnectSelChangedOnce(F);
             TmvSystemTreeView *Tree = F.Dlg->Tree();
             // The click needs a window that is shown and laid out, because the item's rectangle
             // is taken from the layout.
             ASSERT_TRUE(QTest::qWaitForWindowExposed(F.Dlg->Window()));
             ASSERT_NE(Tree->currentItem(), nullptr);
             QTreeWidgetItem *Above = Tree->currentItem()->parent();
             ASSERT_NE(Above, nullptr);
             // The rectangle is in viewport coordinates, so the click goes to the viewport and not
             // to the tree widget.
             UserInput::Click(Tree->viewport(), Tree->visualItemRect(Above).center());
         }},
        {"sel changed, the Up key", [](TFixture &) {},
         [ConnectSelChangedOnce](TFixture &F) {
             ConnectSelChangedOnce(F);
             ASSERT_TRUE(QTest::qWaitForWindowExposed(F.Dlg->Window()));
             // The key press needs the tree to be the active widget; Up then moves to the row
             // above and changes the selection.
             UserInput::Activate(F.Dlg->Tree(), true);
             UserInput::Key(F.Dlg->Tree(), Qt::Key_Up);
         }},
    };
    const HandlerTable::TBody<TBody> Bodies[] = {{TBody::DeleteFolder, "deletes the selected folder"},
                                                 {TBody::Clear, "empties the tree"},
                                                 {TBody::CloseOwner, "closes the owner"}};
    HandlerTable::ForEach(Cases, Bodies, [&](const auto &Case, const auto &Row) {
        const TBody Body = Row.Kind;
        // Each pairing gets a fresh tree and fixture, because a body may have deleted folders or
        // windows of the one before.
        const ShellTestTree Tree;
        TFixture F;
        F.Body = Body;
        F.Host = new QWidget;
        F.Host->show();
        F.Dlg = new TmvBrowseDirectoryDlg(F.Host);
        // Set for every case, though only the failed validation types into the box.
        F.Dlg->SetOptions(bfEditBox);
        F.Dlg->SetSelection(Tree.Path("home/Pictures/Holiday"));
        Case.Connect(F);
        // Made after the case's own connection, so on Create the body runs before Act is queued.
        // If it closed the owner, the component is gone and Act does not run.
        const QMetaObject::Connection Open =
            QObject::connect(F.Dlg.data(), &TmvBrowseDirectoryDlg::Create, F.Dlg.data(), [&F, &Case] {
                QTimer::singleShot(0, F.Dlg.data(), [&F, &Case] {
                    Case.Act(F);
                    // Act may have destroyed the component or its window, so each pointer is
                    // tested before the dialog is cancelled.
                    if (F.Dlg && F.Dlg->Window() && F.Dlg->Window()->isVisible())
                        F.Dlg->Window()->reject();
                });
            });
        const TCancelModal Safety([&F] { return F.Ran > 0; });
        F.Dlg->Execute();
        EXPECT_EQ(F.Ran, 1);
        // Closing the host deleted the component as well, so there is nothing left to reopen or
        // delete.
        if (Body == TBody::CloseOwner) {
            EXPECT_TRUE(F.Host.isNull());
            EXPECT_TRUE(F.Dlg.isNull());
            return;
        }
        ASSERT_FALSE(F.Dlg.isNull());
        EXPECT_EQ(F.Dlg->Window(), nullptr);
        // The component goes on: it opens again and gives the folder the user chooses.
        QObject::disconnect(Open);
        // The case's handler is still connected. A count above zero keeps its body from running
        // during the second opening.
        F.Ran = 1;
        // A folder that no body touches, since the one selected first may have been deleted.
        F.Dlg->SetSelection(Tree.Path("home/Desktop/DeskFolder"));
        EXPECT_TRUE(ExecuteWith(*F.Dlg, [](TmvBrowseDirectoryDlg &Dlg) { PressOK(Dlg); }));
        EXPECT_EQ(F.Dlg->GetSelection(), Tree.Path("home/Desktop/DeskFolder"));
        // The component is a child of the host and is deleted with it.
        delete F.Host.data();
    });
}
