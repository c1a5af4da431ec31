// The file list in a host window, driven as a user drives it: clicks, double clicks and drops through
// the window to the widget under the pointer, keys to the focus widget, in each of the five views; and
// its handlers, each given a body that deletes the file it is about, empties the list or lets the
// window go.

#include "common/HandlerTable.h"
#include "common/LookAlikeNames.h"
#include "common/ShellTestTree.h"
#include "common/TestFiles.h"
#include "common/UserInput.h"
#include "filelist/DirectoryComboDlg.h"
#include "filelist/FileListPopupMenu.h"
#include "filelist/FileListViewDlg.h"
#include "filelist/FileNameEditDlg.h"
#include "imagelib/core/Prompter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

const struct
{
    TViewIconStyle Style;
    const char *Name;
} kViews[] = {{TViewIconStyle::visList, "list"},
              {TViewIconStyle::visIcon, "large icons"},
              {TViewIconStyle::visSmallIcon, "small icons"},
              {TViewIconStyle::visReport, "report"},
              {TViewIconStyle::visBrowseImage, "images"}};

// What a box does to its caller: the event loop turns, and the host lets the part of its window that
// holds the list go meanwhile.
void RunBoxWhileClosing(QPointer<QWidget> Panel)
{
    QTimer::singleShot(0, [Panel] {
        if (Panel)
            Panel->deleteLater();
    });
    EXPECT_TRUE(QTest::qWaitFor([&Panel] { return Panel.isNull(); }, 60000));
}

// A prompter whose box lets the host close the list before it is answered.
class TClosingPrompter : public TPGPrompter
{
public:
    explicit TClosingPrompter(QWidget *Panel) : FPanel(Panel) { SetPGPrompter(this); }
    ~TClosingPrompter() override { SetPGPrompter(nullptr); }
    bool Warn(const std::string &, const std::string &Text, TPromptButtons) override
    {
        Asked.push_back(Text);
        RunBoxWhileClosing(FPanel);
        return false;
    }
    std::vector<std::string> Asked;

private:
    QPointer<QWidget> FPanel;
};

class FileListInputTest : public ::testing::Test
{
public: // the case tables act on the fixture
    FileListInputTest()
    {
        Folder = Tree.Path("home/Pictures/list");
        QDir().mkpath(Folder + "/sub");
        QDir().mkpath(Tree.Path("home/Pictures/empty"));
        Tree.WriteFile("home/Pictures/list/note.txt", "note");
        Tree.WriteFile("home/Documents/dropped.txt", "dropped");
    }
    // A new panel in the window holding a name edit and the list, showing Folder in View. The window
    // stays from one panel to the next: a case may let its panel go while events are still on their
    // way to the window.
    void Build(TViewIconStyle View = TViewIconStyle::visList)
    {
        delete Panel.data();
        if (!QFileInfo::exists(Folder + "/photo.jpg"))
            Tree.WriteFile("home/Pictures/list/photo.jpg", "photo bytes");
        if (!Window.layout())
            new QVBoxLayout(&Window);
        Panel = new QWidget(&Window);
        auto *Layout = new QVBoxLayout(Panel);
        Edit = new TFileNameEditDlg(Panel);
        List = new TFileListViewDlg(Panel);
        Layout->addWidget(Edit);
        Layout->addWidget(List);
        Window.layout()->addWidget(Panel);
        List->VolumeFacts = [](const QString &) { return TVolumeFacts{true, 5000000, "ext4", false}; };
        List->SetFileEdit(Edit);
        List->SetDirectory(Folder);
        List->SetViewIconStyle(View);
        Window.resize(640, 400);
        Panel->show();
        UserInput::Activate(&Window);
        QApplication::processEvents();
    }

    QWidget *Port() const { return List->CurrentView()->viewport(); }
    // The middle of the row of Name in the view shown.
    QPoint At(const QString &Name) const
    {
        const int Row = List->FindRow(Name);
        EXPECT_GE(Row, 0) << Name.toStdString();
        return List->CurrentView()->visualRect(List->Model()->index(Row, 0)).center();
    }
    // A point of the view's empty part, below and right of every row.
    QPoint Below() const { return QPoint(Port()->width() - 4, Port()->height() - 4); }

    ShellTestTree Tree;
    QString Folder;
    QWidget Window;
    QPointer<QWidget> Panel;
    QPointer<TFileNameEditDlg> Edit;
    QPointer<TFileListViewDlg> List;
};

TEST_F(FileListInputTest, ClicksAndKeysChooseAFileInEveryView)
{
    for (const auto &View : kViews) {
        SCOPED_TRACE(View.Name);
        Build(View.Style);
        QSignalSpy Chosen(List.data(), &TFileListViewDlg::FileSelect);
        UserInput::Click(Port(), At("note.txt"));
        EXPECT_EQ(List->SelectedRow(), List->FindRow("note.txt"));
        EXPECT_EQ(Edit->text(), "note.txt");
        // The rows run sub, note.txt, photo.jpg: End reaches the last.
        UserInput::Key(List, Qt::Key_End);
        EXPECT_EQ(List->SelectedRow(), List->FindRow("photo.jpg"));
        EXPECT_EQ(Edit->text(), "photo.jpg");
        UserInput::Key(List, Qt::Key_Return);
        UserInput::DoubleClick(Port(), At("note.txt"));
        ASSERT_EQ(Chosen.count(), 2);
        EXPECT_EQ(Chosen[0][0].toString(), Folder + "/photo.jpg");
        EXPECT_EQ(Chosen[1][0].toString(), Folder + "/note.txt");

        // The popup on a selected file offers what acts on it.
        UserInput::Click(Port(), At("photo.jpg"), Qt::RightButton);
        TFileListPopupMenu *Menu = List->PopupMenu();
        EXPECT_TRUE(Menu->isVisible());
        EXPECT_TRUE(Menu->Item("ItemOpDelete")->isVisible());
        EXPECT_TRUE(Menu->Item("SubMenuOpen")->isVisible());
        EXPECT_FALSE(Menu->Item("SubMenuView")->isVisible());
        Menu->hide();

        UserInput::Key(List, Qt::Key_Delete);
        EXPECT_FALSE(QFileInfo::exists(Folder + "/photo.jpg"));
        EXPECT_EQ(List->FindRow("photo.jpg"), -1);
    }
}

TEST_F(FileListInputTest, ADoubleClickOnTheSelectedFileChoosesItWithoutRenamingIt)
{
    for (const auto &View : kViews) {
        SCOPED_TRACE(View.Name);
        Build(View.Style);
        QSignalSpy Chosen(List.data(), &TFileListViewDlg::FileSelect);
        UserInput::Click(Port(), At("photo.jpg"));
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        // The user comes back to the selected file and double-clicks it: its first click must not
        // begin a rename once the double click is over.
        UserInput::DoubleClick(Port(), At("photo.jpg"));
        EXPECT_EQ(Chosen.count(), 1);
        QTest::qWait(2 * QApplication::doubleClickInterval() + 200);
        const QLineEdit *Editor = Port()->findChild<QLineEdit *>();
        EXPECT_FALSE(Editor && Editor->isVisible());
    }
}

TEST_F(FileListInputTest, APopupOnNoRowOffersTheFoldersCommandsInEveryView)
{
    for (const auto &View : kViews) {
        SCOPED_TRACE(View.Name);
        Build(View.Style);
        UserInput::Click(Port(), At("photo.jpg"));
        ASSERT_EQ(List->SelectedRow(), List->FindRow("photo.jpg"));
        UserInput::Click(Port(), Below(), Qt::RightButton);
        TFileListPopupMenu *Menu = List->PopupMenu();
        EXPECT_TRUE(Menu->isVisible());
        EXPECT_EQ(List->SelectedRow(), -1);
        EXPECT_TRUE(Menu->Item("SubMenuView")->isVisible());
        EXPECT_TRUE(Menu->Item("ItemOpFolder")->isVisible());
        EXPECT_FALSE(Menu->Item("ItemOpDelete")->isVisible());
        Menu->hide();
    }
}

TEST_F(FileListInputTest, DropsFromAnotherProgramAreTakenInEveryView)
{
    // An encoded "/" would name Documents/a/b.jpg, a file the URL does not spell.
    QDir().mkpath(Tree.Path("home/Documents/a"));
    Tree.WriteFile("home/Documents/a/b.jpg", "b");
    QMimeData Files;
    Files.setUrls(
        {QUrl::fromLocalFile(Tree.Path("home/Documents/dropped.txt")),
         QUrl::fromEncoded(QUrl::fromLocalFile(Tree.Path("home/Documents")).toEncoded() + "/a%2Fb.jpg")});
    for (const auto &View : kViews) {
        SCOPED_TRACE(View.Name);
        Build(View.Style);
        QSignalSpy Dropped(List.data(), &TFileListViewDlg::FileDrop);
        // Onto a folder's row: into that folder, which is selected.
        UserInput::DropResult Result = UserInput::DropOnto(Port(), At("sub"), Files);
        EXPECT_TRUE(Result.Accepted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dropped.count() == 1; }, 60000));
        EXPECT_EQ(ReadBytes(Folder + "/sub/dropped.txt"), "dropped");
        EXPECT_EQ(List->SelectedRow(), List->FindRow("sub"));
        // Onto no row: into the folder shown, which is read again.
        Result = UserInput::DropOnto(Port(), Below(), Files);
        EXPECT_TRUE(Result.Accepted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dropped.count() == 2; }, 60000));
        EXPECT_EQ(ReadBytes(Folder + "/dropped.txt"), "dropped");
        EXPECT_GE(List->FindRow("dropped.txt"), 0);
        EXPECT_EQ(Dropped[1][0].toStringList(), QStringList({Tree.Path("home/Documents/dropped.txt")}));
        EXPECT_FALSE(QFileInfo::exists(Folder + "/b.jpg"));
        EXPECT_FALSE(QFileInfo::exists(Folder + "/sub/b.jpg"));
        QFile::remove(Folder + "/dropped.txt");
        QFile::remove(Folder + "/sub/dropped.txt");
    }
}

TEST_F(FileListInputTest, IconViewsFillRowsFromTheLeft)
{
    for (const char *Name : {"a.txt", "b.txt", "c.txt"})
        Tree.WriteFile(QStringLiteral("home/Pictures/list/") + Name, "x");
    for (const TViewIconStyle Style : {TViewIconStyle::visIcon, TViewIconStyle::visBrowseImage}) {
        // From the list view, whose columns run downwards, as a user switches.
        Build();
        List->SetViewIconStyle(Style);
        QListView *View = List->ListView();
        const QRect First = View->visualRect(List->Model()->index(0, 0));
        const QRect Second = View->visualRect(List->Model()->index(1, 0));
        EXPECT_EQ(Second.top(), First.top()) << static_cast<int>(Style);
        EXPECT_GT(Second.left(), First.left()) << static_cast<int>(Style);
    }
}

TEST_F(FileListInputTest, RenameInPlaceKeepsANameItDoesNotChange)
{
    const QByteArray Raw = FileNameToBytes(Folder) + "/caf\xE9.jpg";
    WriteFileBytes(Raw, "raw");
    Build();
    const QString Name = FileNameFromBytes("caf\xE9.jpg");
    const auto EditName = [&](const char *Typed) {
        // A click on the selected row would start an edit of its own.
        if (List->SelectedRow() != List->FindRow(Name))
            UserInput::Click(Port(), At(Name));
        UserInput::Key(List, Qt::Key_F2);
        auto *Editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(Editor, nullptr);
        EXPECT_EQ(Editor->text(), QString::fromUtf8("caf\uFFFD.jpg"));
        if (*Typed) {
            Editor->selectAll();
            UserInput::Text(List, Typed);
        }
        UserInput::Key(List, Qt::Key_Return);
        QApplication::processEvents();
    };
    // Enter on the name as shown renames nothing.
    EditName("");
    EXPECT_TRUE(ExistsBytes(Raw));
    EXPECT_FALSE(ExistsBytes(FileNameToBytes(Folder) + "/caf\xEF\xBF\xBD.jpg"));
    EXPECT_GE(List->FindRow(Name), 0);
    // A typed name is the new name, as typed.
    EditName("holiday.jpg");
    EXPECT_FALSE(ExistsBytes(Raw));
    EXPECT_EQ(ReadBytes(Folder + "/holiday.jpg"), "raw");
}

TEST_F(FileListInputTest, AHostClosingTheListWhileItsErrorBoxRunsEndsTheOperation)
{
    // The trash cannot be made (a file holds its name), so the delete reports an error.
    Tree.WriteFile("share/Trash", "not a folder");
    Build();
    {
        TClosingPrompter Box(Panel);
        UserInput::Click(Port(), At("photo.jpg"));
        UserInput::Key(List, Qt::Key_Delete);
        EXPECT_TRUE(Panel.isNull());
        EXPECT_EQ(Box.Asked.size(), 1u);
    }
    EXPECT_TRUE(QFileInfo::exists(Folder + "/photo.jpg"));

    // A drop whose copy fails: a file that went before the copy began.
    Build();
    {
        TClosingPrompter Box(Panel);
        QMimeData Files;
        Files.setUrls({QUrl::fromLocalFile(Tree.Path("home/Documents/gone.txt"))});
        UserInput::DropOnto(Port(), Below(), Files);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Panel.isNull(); }, 60000));
        EXPECT_EQ(Box.Asked.size(), 1u);
    }
}

// Each handler the list publishes, reached as a user reaches it, with a body that deletes the file it
// is about, empties the list, or lets the window go while a box of its own runs.
class FileListHandlerTest : public FileListInputTest
{
public:
    enum class TBody { DeleteFile, Clear, CloseWindow, DeleteList };

    void RunHandler(TBody Body)
    {
        if (Ran++)
            return;
        switch (Body) {
        case TBody::DeleteFile:
            QFile::remove(Folder + "/photo.jpg");
            List->Refresh();
            break;
        case TBody::Clear:
            List->SetDirectory(Tree.Path("home/Pictures/empty"));
            break;
        case TBody::CloseWindow:
            RunBoxWhileClosing(Panel);
            break;
        case TBody::DeleteList:
            delete List.data();
            break;
        }
    }

    int Ran = 0; // calls, nested ones too: a change of folder in a DirectoryChange handler calls it again
};

// Connects a handler to the list's Signal.
template <typename Signal>
std::function<void(FileListHandlerTest &, const std::function<void()> &)> On(Signal Which)
{
    return [Which](FileListHandlerTest &T, const std::function<void()> &Run) {
        QObject::connect(T.List, Which, T.List, Run);
    };
}

TEST_F(FileListHandlerTest, HandlersMayDeleteTheirFileClearTheListOrCloseItsWindow)
{
    const struct
    {
        const char *Name;
        std::function<void(FileListHandlerTest &, const std::function<void()> &)> Connect;
        std::function<void(FileListHandlerTest &)> Trigger;
    } Handlers[] = {
        {"FileSelect on a double click", On(&TFileListViewDlg::FileSelect),
         [](FileListHandlerTest &T) { UserInput::DoubleClick(T.Port(), T.At("photo.jpg")); }},
        {"FileSelect on Enter", On(&TFileListViewDlg::FileSelect),
         [](FileListHandlerTest &T) {
             UserInput::Click(T.Port(), T.At("photo.jpg"));
             UserInput::Key(T.List, Qt::Key_Return);
         }},
        {"DirectoryChange on a double click", On(&TFileListViewDlg::DirectoryChange),
         [](FileListHandlerTest &T) { UserInput::DoubleClick(T.Port(), T.At("sub")); }},
        {"DirectoryChange on Backspace", On(&TFileListViewDlg::DirectoryChange),
         [](FileListHandlerTest &T) {
             UserInput::Click(T.Port(), T.At("photo.jpg"));
             UserInput::Key(T.List, Qt::Key_Backspace);
         }},
        {"ViewChange from the popup", On(&TFileListViewDlg::ViewChange),
         [](FileListHandlerTest &T) {
             UserInput::Click(T.Port(), T.Below(), Qt::RightButton);
             const QPointer<QMenu> Menu = T.List->PopupMenu();
             ASSERT_TRUE(Menu->isVisible());
             T.List->PopupMenu()->Item("ItemViewRepr")->trigger();
             if (Menu)
                 Menu->hide();
         }},
        {"FileDrop", On(&TFileListViewDlg::FileDrop),
         [](FileListHandlerTest &T) {
             QMimeData Files;
             Files.setUrls({QUrl::fromLocalFile(T.Tree.Path("home/Documents/dropped.txt"))});
             UserInput::DropOnto(T.Port(), T.At("photo.jpg"), Files);
             EXPECT_TRUE(QTest::qWaitFor([&T] { return T.Ran > 0; }, 60000));
         }},
    };
    const HandlerTable::TBody<TBody> Bodies[] = {{TBody::DeleteFile, "deletes the file"},
                                                 {TBody::Clear, "empties the list"},
                                                 {TBody::CloseWindow, "closes the window"},
                                                 {TBody::DeleteList, "deletes the list"}};
    HandlerTable::ForEach(Handlers, Bodies, [&](const auto &Handler, const auto &Body) {
        QFile::remove(Folder + "/dropped.txt");
        Build();
        Ran = 0;
        Handler.Connect(*this, [this, Body = Body.Kind] { RunHandler(Body); });
        Handler.Trigger(*this);
        QApplication::processEvents();
        EXPECT_GE(Ran, 1);
        if (Body.Kind == TBody::CloseWindow || Body.Kind == TBody::DeleteList) {
            EXPECT_TRUE(List.isNull());
            return;
        }
        ASSERT_FALSE(List.isNull());
        // The list goes on working from what it shows now.
        EXPECT_LT(List->SelectedRow(), List->Model()->rowCount());
        if (Body.Kind == TBody::Clear)
            EXPECT_EQ(List->Model()->rowCount(), 0);
        else if (List->Directory() == Folder)
            EXPECT_EQ(List->FindRow("photo.jpg"), -1);
        List->Refresh();
        // The list still answers the user: back in its folder, a click selects the row clicked.
        List->SetDirectory(Folder);
        ASSERT_GE(List->FindRow("sub"), 0);
        UserInput::Click(Port(), At("sub"));
        EXPECT_EQ(List->SelectedRow(), List->FindRow("sub"));
    });
}

// The list's companions, the name edit and the folder combo, in the panel beside it: each handler they
// publish (and the edit's own signals, which hosts listen to) reached as the user reaches it, with a
// body that takes away what it is about, empties the control, lets the list go or closes the window.
class FileListCompanionTest : public FileListInputTest
{
public:
    enum class TBody { RemoveItem, Clear, DeleteList, CloseWindow };

    void BuildWithCombo()
    {
        Build();
        Combo = new TDirectoryComboDlg(Panel);
        Panel->layout()->addWidget(Combo);
        List->SetDirCombo(Combo);
        Combo->show();
        QApplication::processEvents();
        Ran = 0;
    }

    void RunHandler(TBody Body, QWidget *Sender)
    {
        if (Ran++)
            return;
        switch (Body) {
        case TBody::RemoveItem:
            if (Sender == Combo)
                Combo->removeItem(Combo->FindEntry(Combo->Directory()));
            else
                QFile::remove(Folder + "/photo.jpg");
            break;
        case TBody::Clear:
            if (Sender == Combo)
                Combo->clear();
            else
                Edit->clear();
            break;
        case TBody::DeleteList:
            List->deleteLater();
            break;
        case TBody::CloseWindow: {
            // A box: the event loop turns for a while, and the host closes the window in it.
            QTimer::singleShot(0, [P = Panel] {
                if (P)
                    P->deleteLater();
            });
            QEventLoop Box;
            QTimer::singleShot(50, &Box, &QEventLoop::quit);
            Box.exec();
            break;
        }
        }
    }

    QPointer<TDirectoryComboDlg> Combo;
    int Ran = 0;
};

struct TCompanionCase
{
    const char *Name;
    std::function<void(FileListCompanionTest &, std::function<void()>)> Connect;
    std::function<void(FileListCompanionTest &)> Trigger;
};

const FileListCompanionTest::TBody kCompanionBodies[] = {
    FileListCompanionTest::TBody::RemoveItem, FileListCompanionTest::TBody::Clear,
    FileListCompanionTest::TBody::DeleteList, FileListCompanionTest::TBody::CloseWindow};

const char *Name(FileListCompanionTest::TBody Body)
{
    switch (Body) {
    case FileListCompanionTest::TBody::RemoveItem:
        return "removes its item";
    case FileListCompanionTest::TBody::Clear:
        return "clears it";
    case FileListCompanionTest::TBody::DeleteList:
        return "lets the list go";
    case FileListCompanionTest::TBody::CloseWindow:
        return "closes the window";
    }
    return "";
}

TEST_F(FileListCompanionTest, NameEditHandlersMayClearItDeleteTheListOrCloseTheWindow)
{
    using T = FileListCompanionTest;
    const auto OnEdit = [](auto Signal) {
        return [Signal](T &F, std::function<void()> Run) { QObject::connect(F.Edit, Signal, F.Edit, Run); };
    };
    const auto Enter = [](T &F) {
        UserInput::Activate(F.Edit, true);
        F.Edit->setText("*.txt");
        F.Ran = 0;
        UserInput::Key(F.Edit, Qt::Key_Return);
    };
    const TCompanionCase Cases[] = {
        {"text changed, typing", OnEdit(&QLineEdit::textChanged),
         [](T &F) {
             UserInput::Activate(F.Edit, true);
             UserInput::Text(F.Edit, "a");
         }},
        {"text changed, a click on a file", OnEdit(&QLineEdit::textChanged),
         [](T &F) { UserInput::Click(F.Port(), F.At("photo.jpg")); }},
        {"return pressed", OnEdit(&QLineEdit::returnPressed), Enter},
        {"editing finished, Enter", OnEdit(&QLineEdit::editingFinished), Enter},
    };
    for (const TCompanionCase &Case : Cases) {
        for (const TBody Body : kCompanionBodies) {
            SCOPED_TRACE(std::string(Case.Name) + ", " + Name(Body));
            Build();
            Ran = 0;
            Case.Connect(*this, [this, Body] { RunHandler(Body, Edit); });
            Case.Trigger(*this);
            QApplication::processEvents();
            EXPECT_GE(Ran, 1);
            if (Body == TBody::CloseWindow) {
                EXPECT_TRUE(Edit.isNull());
                continue;
            }
            ASSERT_FALSE(Edit.isNull());
            // The edit still sets the mask of a list it is linked to.
            Ran = 1;
            UserInput::Activate(Edit, true);
            Edit->setText("*.jpg");
            UserInput::Key(Edit, Qt::Key_Return);
            if (Body == TBody::DeleteList) {
                EXPECT_EQ(Edit->FileListView(), nullptr);
                continue;
            }
            ASSERT_FALSE(List.isNull());
            EXPECT_EQ(List->Mask(), "*.jpg");
            EXPECT_EQ(List->FindRow("note.txt"), -1);
        }
    }
}

TEST_F(FileListCompanionTest, FolderComboHandlersMayRemoveTheirEntryClearItDeleteTheListOrCloseTheWindow)
{
    using T = FileListCompanionTest;
    const auto OnChange = [](T &F, std::function<void()> Run) {
        QObject::connect(F.Combo, &TDirectoryComboDlg::DirectoryChange, F.Combo, Run);
    };
    const TCompanionCase Cases[] = {
        {"Up to the parent folder", OnChange,
         [](T &F) {
             UserInput::Activate(F.Combo, true);
             UserInput::Key(F.Combo, Qt::Key_Up);
         }},
        {"Home to the desktop, which rebuilds the entries", OnChange,
         [](T &F) {
             UserInput::Activate(F.Combo, true);
             UserInput::Key(F.Combo, Qt::Key_Home);
         }},
        {"a click on an entry of the open list", OnChange,
         [](T &F) {
             UserInput::Activate(F.Combo, true);
             UserInput::Key(F.Combo, Qt::Key_Down, Qt::AltModifier);
             QAbstractItemView *Popup = F.Combo->view();
             ASSERT_TRUE(QTest::qWaitFor([Popup] { return Popup->isVisible(); }, 60000));
             const QModelIndex Entry = F.Combo->model()->index(F.Combo->FindEntry("DeskTop"), 0);
             UserInput::Click(Popup->viewport(), Popup->visualRect(Entry).center());
         }},
        {"the list changing its folder", OnChange,
         [](T &F) { UserInput::DoubleClick(F.Port(), F.At("sub")); }},
    };
    for (const TCompanionCase &Case : Cases) {
        for (const TBody Body : kCompanionBodies) {
            SCOPED_TRACE(std::string(Case.Name) + ", " + Name(Body));
            BuildWithCombo();
            Case.Connect(*this, [this, Body] { RunHandler(Body, Combo); });
            Case.Trigger(*this);
            QApplication::processEvents();
            EXPECT_GE(Ran, 1);
            if (Body == TBody::CloseWindow) {
                EXPECT_TRUE(Combo.isNull());
                continue;
            }
            ASSERT_FALSE(Combo.isNull());
            EXPECT_EQ(Combo->currentIndex(), Combo->FindEntry(Combo->Directory()));
            // The combo still takes the user to a folder, and the list follows while it is there.
            Combo->BuildBase();
            UserInput::Activate(Combo, true);
            UserInput::Key(Combo, Qt::Key_Home);
            EXPECT_EQ(Combo->Directory(), "DeskTop");
            EXPECT_EQ(Combo->currentIndex(), Combo->FindEntry("DeskTop"));
            if (Body == TBody::DeleteList) {
                EXPECT_EQ(Combo->FileListView(), nullptr);
                continue;
            }
            ASSERT_FALSE(List.isNull());
            EXPECT_EQ(List->Directory(), "DeskTop");
        }
    }
}

} // namespace
