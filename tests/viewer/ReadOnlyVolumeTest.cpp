// The main window's file commands on a volume mounted read-only: root passes every permission
// check, but not this one, so here the commands meet the failures a user's files meet. Each must
// say which file failed and leave every file as it was.
#include "common/QtPrinters.h"
#include "common/TestFiles.h"
#include "imagelib/formats/StandardFormats.h"
#include "platform/files/FileNames.h"
#include "platform/settings/Settings.h"
#include "platform/shell/ShellFolder.h"
#include "platform/wallpaper/Wallpaper.h"
#include "viewer/FileDialogs.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/controls/SystemTreeView.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

// Mounts a small memory file system, fills it, turns it read-only and runs the main window's file
// commands against it from a table of cases. SetUp builds the volume and the surroundings, and
// Start opens the window with its message, confirmation and dialog hooks replaced, so no case
// waits for a user. Whatever the program says, or asks the desktop to do, is gathered in Messages.
// Each case is judged by that list and by two snapshots from Contents, taken before and after the
// command. Since nothing may change, the cases can share one window and the same files.
class ReadOnlyVolumeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        // Both old values are saved before the first check that can end SetUp, because TearDown
        // puts them back in every case.
        SavedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        Saved = GetShellEnvironment();
        ASSERT_TRUE(Writable.isValid() && MountPoint.isValid() && UserDir.isValid());
        SetUserFolders(UserDir.path() + "/config", UserDir.path() + "/data");
        ShellEnvironment Environment = Saved;
        // Points the shell's data folder at the temporary one, so the trash used here is the one
        // that Contents looks through.
        Environment.DataHome = UserDir.path() + "/data";
        SetShellEnvironment(Environment);
        // The trash is there before, so whatever a command leaves in it shows.
        ASSERT_TRUE(QDir().mkpath(UserDir.path() + "/data/Trash/files") &&
                    QDir().mkpath(UserDir.path() + "/data/Trash/info"));
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        // Records the wallpaper command instead of running it. A call would add a "desktop:" line,
        // and no case expects one.
        SetWallpaperCommandRunner([this](const QString &Program, const QStringList &Arguments, QString *) {
            Messages.append("desktop: " + Program + ' ' + Arguments.join(' '));
            return true;
        });

        const QByteArray Point = QFile::encodeName(ReadOnlyFolder());
        // Mounting needs privileges a test run may lack. A skip here leaves out the test body, but
        // TearDown still runs.
        if (mount("tmpfs", Point.constData(), "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
        // Set straight after the first mount, so the volume is unmounted even if the remount below
        // leads to a skip.
        Mounted = true;
        for (const char *Name : {"a.png", "b.png"})
            SavePicture(ReadOnlyFolder() + '/' + Name, {20, 10});
        // The last change to the volume: pictures and folder must be in place before it turns
        // read-only.
        ASSERT_TRUE(QDir(ReadOnlyFolder()).mkdir("empty"));
        SavePicture(Writable.path() + "/in.png", {8, 8});
        // A remount changes the flags of the existing mount and keeps its files, which is why
        // source and type can be null.
        if (mount(nullptr, Point.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            GTEST_SKIP() << "cannot make the file system read-only: " << std::strerror(errno);
        WriteSetting(kSettingsKey, "Directory", ReadOnlyFolder());
    }
    // Runs before the temporary folders are destroyed, so the volume is off the mount point by the
    // time that folder is removed.
    void TearDown() override
    {
        if (Form1) {
            Form1->close();
            DestroyLongLivedWindows();
        }
        // Lazily: a watch on the folder must not keep the volume, and so the folder, behind.
        if (Mounted)
            EXPECT_EQ(umount2(QFile::encodeName(ReadOnlyFolder()).constData(), MNT_DETACH), 0)
                << std::strerror(errno);
        SetWallpaperCommandRunner({});
        qputenv("XDG_CURRENT_DESKTOP", SavedDesktop);
        SetShellEnvironment(Saved);
        SetUserFolders({}, {});
    }

    // Canonical, so that the expected messages and selections, built from this path, hold no
    // symbolic links.
    QString ReadOnlyFolder() const { return QDir(MountPoint.path()).canonicalPath(); }
    QString WritableFolder() const { return QDir(Writable.path()).canonicalPath(); }
    // Every file and folder under both folders and the trash, hidden ones too, each with a digest
    // of its bytes.
    QStringList Contents() const
    {
        QStringList Result;
        for (const QString &Root : {ReadOnlyFolder(), WritableFolder(), UserDir.path() + "/data"}) {
            QDirIterator It(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (It.hasNext()) {
                const QString Path = It.next();
                QFile File(Path);
                // A file that cannot be opened still gets a line, so its appearance or
                // disappearance shows as well. A leftover a.bmp, for instance, would make the
                // second snapshot one line longer.
                Result.append(
                    Path + ' ' +
                    (It.fileInfo().isDir() ? QString("folder")
                     : File.open(QIODevice::ReadOnly)
                         ? QCryptographicHash::hash(File.readAll(), QCryptographicHash::Sha1).toHex()
                         : QString("unreadable")));
            }
        }
        // The iterator promises no order, and the snapshots are compared as lists.
        Result.sort();
        return Result;
    }

    void Start()
    {
        CreateLongLivedWindows({});
        Form1->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Form1->WarningBox = [this](const QString &Text) { Messages.append("warning: " + Text); };
        // Agrees to every question, so a command goes on to the step that fails instead of being
        // cancelled.
        Form1->ConfirmBox = [](const QString &) { return true; };
        // Fills in each dialog by its type before accepting it, so that the command has real work
        // to attempt: a new name, a changed attribute, a folder to make.
        Form1->ExecDialog = [this](QDialog *Dialog) {
            if (auto *Rename = qobject_cast<TfRename *>(Dialog))
                Rename->Edit1()->setText("renamed.png");
            else if (auto *Attributes = qobject_cast<TFileAttrForm *>(Dialog))
                Attributes->ReadOnly()->setChecked(true);
            else if (auto *Add = qobject_cast<TfDirAdd *>(Dialog))
                Add->NewFolder()->setText("made");
            return QDialog::Accepted;
        };
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        ConfirmDeletions = true;
    }
    QStringList Names() const
    {
        QStringList Result;
        for (int I = 0; I < Form1->SLV1()->topLevelItemCount(); ++I)
            Result.append(Form1->SLV1()->topLevelItem(I)->text(0));
        return Result;
    }
    void Select(const QStringList &Wanted)
    {
        QTreeWidget *List = Form1->SLV1();
        // The cases share one window, so an earlier case's selection has to go first.
        List->clearSelection();
        for (const QString &Name : Wanted) {
            const auto Found = List->findItems(Name, Qt::MatchExactly);
            // Exactly one match is required before first() is called, which needs a list that is
            // not empty.
            ASSERT_EQ(Found.size(), 1) << Name.toStdString();
            Found.first()->setSelected(true);
        }
    }
    // A drop of one file from another program.
    static void Drop(const QString &Path)
    {
        // The events keep only a pointer to this data, so it must outlive both of them.
        QMimeData Data;
        Data.setUrls({FileNameUrl(Path)});
        const QPoint Where = Form1->rect().center();
        QDragEnterEvent Enter(Where, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form1, &Enter);
        // Qt delivers a drop only where the drag was accepted on entering. Events sent by hand
        // bypass that, so it is checked here.
        ASSERT_TRUE(Enter.isAccepted());
        QDropEvent DropEvent(Where, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form1, &DropEvent);
        // sendEvent has already run the handlers; this lets through whatever they posted for
        // later.
        QCoreApplication::processEvents();
    }

    QTemporaryDir Writable, MountPoint, UserDir;
    bool Mounted = false;
    ShellEnvironment Saved;
    QByteArray SavedDesktop;
    // Texts from all the hooks in the order they came, so one comparison covers wording, number
    // and order.
    QStringList Messages;
};

TEST_F(ReadOnlyVolumeTest, EveryCommandFailsNamingTheFileAndKeepsEveryByte)
{
    Start();
    const QString Ro = ReadOnlyFolder(), Rw = WritableFolder();
    // Folder is selected in the tree before Run is called, and Expected is the complete list of
    // messages, not a sample.
    const struct
    {
        const char *What;
        QString Folder;
        std::function<void()> Run;
        QStringList Expected;
    } Cases[] = {
        {"delete for good",
         Ro,
         [this] {
             // Set by each deletion case for itself, as the value is global and outlasts the case:
             // 1 for this one, 0 for the trash.
             DeletionMode = 1;
             Select({"a.png", "b.png"});
             Form1->Action("DeleteFile1")->trigger();
         },
         {"Error deleting " + Ro + "/a.png", "Error deleting " + Ro + "/b.png"}},
        {"delete to the trash",
         Ro,
         [this] {
             // The same two files as in the case before, which works only because that deletion
             // failed and left them listed.
             DeletionMode = 0;
             Select({"a.png", "b.png"});
             Form1->Action("DeleteFile1")->trigger();
         },
         {"Error moving " + Ro + "/a.png to recycle bin", "Error moving " + Ro + "/b.png to recycle bin"}},
        {"rename",
         Ro,
         [this] {
             Select({"a.png"});
             Form1->Action("RenameFile1")->trigger();
         },
         {"Error changing name"}},
        {"attributes",
         Ro,
         [this] {
             Select({"b.png"});
             Form1->Action("FileAttributes1")->trigger();
         },
         {"Cannot change the attributes of " + Ro + "/b.png"}},
        // The bitmap it asks to make beside the picture cannot be made: the desktop is left alone.
        {"set as wallpaper",
         Ro,
         [this] {
             Select({"a.png"});
             Form1->Action("Centered1")->trigger();
         },
         {"Cannot create file \"" + Ro + "/a.bmp\". Read-only file system"}},
        {"new folder",
         Ro,
         [] { Form1->Action("AddFolder1")->trigger(); },
         {"warning: Cannot create directory " + Ro + "/made"}},
        {"delete folder",
         Ro + "/empty",
         [] { Form1->Action("DeleteFolder1")->trigger(); },
         {"Directory can't be deleted - there might be files in it!"}},
        {"a drop into it", Ro, [Rw] { Drop(Rw + "/in.png"); }, {"error moving file " + Rw + "/in.png"}},
        // Copied across, but the source cannot go: the copy goes back with it.
        {"a move out of it", Rw, [Ro] { Drop(Ro + "/a.png"); }, {"error moving file " + Ro + "/a.png"}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        Messages.clear();
        Form1->STV1()->SetSelection(Case.Folder);
        // Fatal, because a command run in another folder would make the remaining checks
        // meaningless.
        ASSERT_EQ(Form1->STV1()->Selection(), Case.Folder);
        // Taken after the folder is selected, so that only the command itself can account for a
        // difference.
        const QStringList Before = Contents();
        Case.Run();
        EXPECT_EQ(Messages, Case.Expected);
        EXPECT_EQ(Contents(), Before);
        // A folder that failed to go leaves its volume's root shown, as one that went would.
        if (Case.Folder.startsWith(Ro)) {
            // For the "delete folder" case the selection starts at the folder "empty" and must end
            // at its parent. The last case shows the writable folder and skips this block.
            EXPECT_EQ(Form1->STV1()->Selection(), Ro);
            EXPECT_EQ(Names(), QStringList({"a.png", "b.png"}));
        }
    }
}

} // namespace
