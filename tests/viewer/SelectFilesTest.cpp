// The file manager through the real windows: Auto Update on a real folder, moves and copies into
// the main window's folder, the preview's sizes, and the default folder, with the boxes recorded.
#include "viewer/SelectFiles.h"
#include "common/TemporaryUserFolders.h"
#include "common/TestFiles.h"
#include "corpora/Manifest.h"
#include "formats/MetafileBuilder.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGMeta.h"
#include "platform/files/FileNames.h"
#include "platform/settings/Settings.h"
#include "tools/controls/WindowClosing.h"
#include "viewer/Form1.h"
#include "viewer/MetafileImage.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/controls/AviPlay.h"
#include "viewer/controls/ChangeNotify.h"
#include "viewer/controls/LedLamp.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <utility>

namespace {

// FirstNewRow walks the rows in their displayed order but looks each one up in a sorted snapshot.
// The two lists may therefore differ in order, and the answer is still an index into the rows.
TEST(SelectFilesSnapshot, NewRowsAreFoundByExactName)
{
    const struct
    {
        const char *What;
        QStringList Rows, Snapshot;
        // Expected index into Rows, or -1 when each row is already in the snapshot.
        int New;
    } Cases[] = {
        {"nothing new", {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, -1},
        {"the first row not in the snapshot, in list order", {"c.jpg", "a.jpg", "b.jpg"}, {"a.jpg"}, 0},
        {"a name differing only in case is a new file", {"a.jpg", "A.jpg"}, {"a.jpg"}, 1},
        {"an empty snapshot makes the first row new", {"a.jpg"}, {}, 0},
    };
    for (const auto &Case : Cases) {
        // The table may list a snapshot in any order; the lookup is given it sorted, which is also
        // the order SnapshotFileNames returns below.
        QStringList Sorted = Case.Snapshot;
        Sorted.sort();
        EXPECT_EQ(FirstNewRow(Case.Rows, Sorted), Case.New) << Case.What;
    }
}

// The mask matches extensions without regard to case, so b.JPG is taken with its spelling kept.
// The semicolon that ends the mask must not act as an empty pattern, or notes.txt would be listed
// too.
TEST(SelectFilesSnapshot, TakesMatchingFilesAndKeepsTheWorkingFolder)
{
    QTemporaryDir Dir;
    for (const char *Name : {"b.JPG", "a.jpg", "notes.txt", ".hidden.jpg", "c.png"})
        WriteBytes(Dir.path() + '/' + Name);
    // A folder whose name fits the mask must still be left out, since only files can be new
    // pictures.
    QDir().mkdir(Dir.path() + "/folder.jpg");
    // The working folder belongs to the whole process, so listing another folder must not leave it
    // changed for the code that runs next.
    const QString Before = QDir::currentPath();
    EXPECT_EQ(SnapshotFileNames(Dir.path(), "*.jpg;*.png;"), QStringList({"a.jpg", "b.JPG", "c.png"}));
    EXPECT_EQ(QDir::currentPath(), Before);
}

TEST(ChangeNotify, AFolderThatCannotBeWatchedSaysWhyAndStaysOff)
{
    TChangeNotify Notify;
    // A bad path is accepted here without complaint; the error comes only when the watch is
    // switched on.
    Notify.SetPathname("/nonexistent/folder/for/sure");
    try {
        Notify.SetEnabled(true);
        FAIL() << "no error";
    } catch (const EChangeNotify &E) {
        EXPECT_STREQ(E.what(), "No such file or directory");
    }
    // The failed switch must leave both the property and the watch off, so that a caller who
    // catches the error does not see a watch that hears nothing.
    EXPECT_FALSE(Notify.GetEnabled());
    EXPECT_FALSE(Notify.Watching());
}

// OnChange, reached by a real change in the folder, stopping, restarting or freeing its watch, taking
// its own handler away or letting its owner go while a box runs: the watch does what the handler asked.
TEST(ChangeNotify, OnChangeMayStopRestartOrFreeItsWatch)
{
    enum class TBody { Stop, Restart, NoHandler, Free, OwnerGoes };
    const struct
    {
        TBody Body;
        const char *Name;
        // Read only when the notifier outlives its handler, so it has no bearing on the two bodies
        // that destroy it.
        bool WatchesAfter;
    } Bodies[] = {{TBody::Stop, "stops it", false},
                  {TBody::Restart, "restarts it", true},
                  {TBody::NoHandler, "takes its handler", true},
                  {TBody::Free, "frees it", false},
                  {TBody::OwnerGoes, "lets its owner go", false}};
    for (const auto &Body : Bodies) {
        SCOPED_TRACE(Body.Name);
        QTemporaryDir Dir;
        auto *Owner = new QWidget;
        // The guarded pointer turns null when the notifier is deleted, whether by the handler or
        // along with its owner, which lets the checks below ask whether it is still there.
        QPointer<TChangeNotify> Notify = new TChangeNotify(Owner);
        int Calls = 0;
        // Calls counts handlers entered, After those finished. They differ while a box runs its
        // own event loop inside the handler, so the test waits on After to be sure that the body
        // is done.
        int After = 0;
        Notify->SetPathname(Dir.path());
        Notify->SetEnabled(true);
        Notify->OnChange = [&Calls, &After, Owner, Body = Body.Body](TChangeNotify *Sender) {
            // Only the first call runs the body: the post-increment yields 0 once, and later calls
            // are merely counted. Otherwise a restarted watch would be restarted again by each
            // change.
            if (Calls++ == 0) {
                switch (Body) {
                case TBody::Stop:
                    Sender->SetEnabled(false);
                    break;
                case TBody::Restart:
                    Sender->Restart();
                    break;
                case TBody::NoHandler:
                    Sender->OnChange = nullptr;
                    break;
                case TBody::Free:
                    delete Sender;
                    break;
                case TBody::OwnerGoes:
                    RunBoxWhileClosing(Owner);
                    break;
                }
            }
            ++After;
        };
        ASSERT_TRUE(QDir(Dir.path()).mkdir("one"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return After > 0; }, 60000));
        EXPECT_EQ(Notify.isNull(), Body.Body == TBody::Free || Body.Body == TBody::OwnerGoes);
        if (Notify) {
            EXPECT_EQ(Notify->Watching(), Body.WatchesAfter);
            if (Body.Body == TBody::Restart) {
                // The new watch hears the next change.
                ASSERT_TRUE(QDir(Dir.path()).mkdir("two"));
                EXPECT_TRUE(QTest::qWaitFor([&] { return Calls > 1; }, 60000));
            }
        }
        // One more change after the body has run; the short wait gives a notification that should
        // not come the time to show itself in Calls.
        ASSERT_TRUE(QDir(Dir.path()).mkdir("three"));
        QTest::qWait(100);
        // A restarted watch is still on and rightly hears the third folder, so its count is left
        // open.
        if (Body.Body != TBody::Restart) {
            EXPECT_EQ(Calls, 1) << "nothing more after the watch stopped, went or lost its handler";
        }
        // When the box let the owner go, it is already destroyed and a second delete would free it
        // twice. In the other cases it is still alive, even if its notifier is not.
        if (Body.Body != TBody::OwnerGoes)
            delete Owner;
    }
}

// Fixture with one temporary folder holding a source and a main folder. SetUp writes both into the
// settings before any window exists; a test then lays out its files and calls Start, so the
// windows find files and settings in place when they open.
class SelectFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        RegisterMetafileFormats();
        // A fatal failure in SetUp keeps the test body from running, so no test works on folders
        // that could not be made.
        ASSERT_TRUE(Dir.isValid() && User.isValid());
        QDir().mkpath(Source());
        QDir().mkpath(Main());
        WriteSetting(kSettingsKey, "Directory", Main());
        WriteSetting(kSettingsKey, "SourceDir", Source());
        // These two are program-wide variables, so they are set anew for each test instead of
        // relying on what the previous one left.
        DeletionMode = 1;
        ConfirmDeletions = false;
    }
    void TearDown() override
    {
        // Form1 is null when a test ended before Start, as the skipped corpus test does; there is
        // then no window to take down.
        if (Form1) {
            Form1->close();
            DestroyLongLivedWindows();
        }
    }
    // The canonical path has symbolic links resolved, because the tests compare these strings
    // letter by letter with the paths the windows report.
    QString Source() const { return QDir(Dir.path()).canonicalPath() + "/source"; }
    QString Main() const { return QDir(Dir.path()).canonicalPath() + "/main"; }

    // Opens the main window and then the file manager through the main window's own menu action.
    // The message hook is set before anything is shown, so texts land in Messages instead of in a
    // box that would wait for a user; questions are answered yes.
    void Start()
    {
        CreateLongLivedWindows({});
        Form1->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Form1->ConfirmBox = [](const QString &) { return true; };
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        Form1->Action("MoveFiles1")->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fSelectFiles));
    }
    QTreeWidget *List() const { return fSelectFiles->SLV4(); }
    // Names from the first column in row order, so comparing the result checks the list's sorting
    // as well as its content.
    static QStringList Names(QTreeWidget *List, bool SelectedOnly = false)
    {
        QStringList Result;
        for (int I = 0; I < List->topLevelItemCount(); ++I)
            if (!SelectedOnly || List->topLevelItem(I)->isSelected())
                Result.append(List->topLevelItem(I)->text(0));
        return Result;
    }
    // Replaces the selection, adding the rows one at a time. Each name must match exactly one row,
    // which also catches a file listed twice.
    void Select(const QStringList &Wanted)
    {
        List()->clearSelection();
        for (const QString &Name : Wanted) {
            const auto Found = List()->findItems(Name, Qt::MatchExactly);
            ASSERT_EQ(Found.size(), 1) << Name.toStdString();
            Found.first()->setSelected(true);
        }
    }
    // Runs the event loop until no preview load is pending. It returns at once when nothing is
    // loading, so the selection has to be changed before it is called.
    bool Previewed() const
    {
        return QTest::qWaitFor([] { return fSelectFiles->PendingLoads() == 0; }, 10000);
    }

    QTemporaryDir Dir;
    TTemporaryUserFolders User;
    // The message hook appends here, and as a fixture member the list outlives the windows, which
    // TearDown destroys first.
    QStringList Messages;
};

TEST_F(SelectFilesTest, OpensTheSavedFolderOrHomeWhenItIsMissing)
{
    SavePicture(Source() + "/a.png", {4, 4});
    Start();
    EXPECT_EQ(fSelectFiles->Folder(), Source());
    EXPECT_EQ(Names(List()), QStringList({"a.png"}));
    // The panel's wording has no singular form.
    EXPECT_EQ(fSelectFiles->StatusBar1()->Panels()[1]->Text(), "1 files");
    fSelectFiles->close();

    // Save Default Path stores the tree's folder; a folder gone since opens home.
    const QString Other = QDir(Dir.path()).canonicalPath() + "/other";
    QDir().mkpath(Other);
    fSelectFiles->show();
    fSelectFiles->STV4()->SetSelection(Other);
    fSelectFiles->Action("SaveDefaultPath1")->trigger();
    EXPECT_EQ(Messages.value(0), "Saved default as " + Other);
    EXPECT_EQ(ReadSetting(kSettingsKey, "SourceDir", ""), Other);
    fSelectFiles->close();
    // Removed while the window is closed, so it is the next opening that finds the saved folder
    // missing.
    QDir(Other).removeRecursively();
    fSelectFiles->show();
    EXPECT_EQ(fSelectFiles->Folder(), QDir::homePath());
    EXPECT_EQ(fSelectFiles->windowTitle(), QDir::homePath());
}

TEST_F(SelectFilesTest, AutoUpdateSelectsANewFileOnceWhenItsWriterClosesIt)
{
    SavePicture(Source() + "/a.png", {4, 4});
    SavePicture(Source() + "/b.png", {4, 4});
    Start();
    QTest::mouseClick(fSelectFiles->AutoUpdate(), Qt::LeftButton);
    ASSERT_TRUE(fSelectFiles->ChangeNotify1()->Watching());
    // Switching on takes the snapshot: files already there count as known, and only later names
    // can be new.
    EXPECT_EQ(fSelectFiles->Snapshot(), QStringList({"a.png", "b.png"}));

    // Written in two steps: the file is not taken while it is still open.
    QByteArray Png;
    {
        // The picture is encoded in memory first, so that its bytes can be written to the file in
        // two portions.
        QImage Image(30, 20, QImage::Format_RGB32);
        Image.fill(Qt::red);
        QFile Out(Source() + "/new.png");
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
        QBuffer Buffer(&Png);
        Buffer.open(QIODevice::WriteOnly);
        Image.save(&Buffer, "PNG");
        // Ten bytes are the 8-byte PNG signature and 2 bytes more, far too little to be read as a
        // picture. The flush pushes them out of QFile's buffer, so the folder really holds a
        // partial file during the wait.
        Out.write(Png.left(10));
        Out.flush();
        QTest::qWait(200);
        EXPECT_TRUE(Names(List(), true).isEmpty()) << "selected while still being written";
        // The rest is written just before the scope ends; leaving it destroys the QFile, which
        // closes the file and lets Auto Update take it.
        Out.write(Png.mid(10));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(List(), true) == QStringList({"new.png"}); }, 5000))
        << Names(List(), true).join(',').toStdString();
    ASSERT_TRUE(Previewed());
    EXPECT_EQ(fSelectFiles->pnlName()->text(), "new.png");
    EXPECT_EQ(fSelectFiles->StatusBar1()->Panels()[3]->Text(), " (30 x 20)");
    EXPECT_FALSE(fSelectFiles->LedLamp1()->GetValue());

    // Growing again is no new file: the list is read again, and nothing is selected for it.
    Select({"a.png"});
    {
        QFile Out(Source() + "/new.png");
        ASSERT_TRUE(Out.open(QIODevice::Append));
        Out.write("more");
    }
    // The selection of a.png serves as a marker: it vanishes when the list is read again. The wait
    // after it leaves time for a wrong selection of new.png to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(List(), true).isEmpty(); }, 5000)) << "not read again";
    QTest::qWait(200);
    EXPECT_TRUE(Names(List(), true).isEmpty());

    // Another folder stops the watch.
    QDir().mkpath(Source() + "/sub");
    fSelectFiles->STV4()->SetSelection(Source() + "/sub");
    EXPECT_FALSE(fSelectFiles->AutoUpdate()->isChecked());
    EXPECT_FALSE(fSelectFiles->ChangeNotify1()->Watching());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

TEST_F(SelectFilesTest, MoveAndCopyRefuseExistingAndEmptyFilesAndGoOn)
{
    WriteBytes(Source() + "/clash.png", "source clash");
    WriteBytes(Main() + "/clash.png", "main clash");
    WriteBytes(Source() + "/empty.png", "");
    SavePicture(Source() + "/good.png", {6, 5});
    // Copy runs first and move second. Both must refuse the same two files with the same texts,
    // and still carry out the third.
    for (const int Tag : {2, 1}) {
        SCOPED_TRACE(Tag == 1 ? "move" : "copy");
        // The copy made in the first pass would make good.png clash in the second and add a third
        // message.
        QFile::remove(Main() + "/good.png");
        if (!QFile::exists(Source() + "/good.png"))
            SavePicture(Source() + "/good.png", {6, 5});
        Messages.clear();
        // The windows are opened once and kept for the second pass, whose file changes reach the
        // list through Refresh1.
        if (!Form1)
            Start();
        fSelectFiles->Action("Refresh1")->trigger();
        Select({"clash.png", "empty.png", "good.png"});
        fSelectFiles->Action(Tag == 1 ? "Move1" : "Copy1")->trigger();
        // One message for each refused file, in list order. The wording says "moving" even for a
        // copy.
        EXPECT_EQ(Messages,
                  QStringList({"file " + Main() +
                                   "/clash.png already exists. Select another directory "
                                   "before moving",
                               Source() + "/empty.png has a size of zero. This may be because it is "
                                          "not yet closed."}));
        EXPECT_EQ(ReadBytes(Source() + "/clash.png"), "source clash");
        EXPECT_EQ(ReadBytes(Main() + "/clash.png"), "main clash");
        EXPECT_TRUE(QFile::exists(Source() + "/empty.png"));
        EXPECT_FALSE(QFile::exists(Main() + "/empty.png"));
        EXPECT_TRUE(QFile::exists(Main() + "/good.png"));
        // Only a copy (tag 2) leaves the source file where it was.
        EXPECT_EQ(QFile::exists(Source() + "/good.png"), Tag == 2);
        // The main window lists the new file and shows it.
        EXPECT_EQ(Names(Form1->SLV1(), true), QStringList({"good.png"}));
        ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }, 10000));
        EXPECT_EQ(Form1->CurrentFile(), Main() + "/good.png");
        EXPECT_TRUE(Names(List(), true).isEmpty());
    }
}

// With a single file moved, the selection passes to a neighbour: taking b.png out of a, b, c
// selects a.png, the row before it. After the batch of several files above, nothing stays
// selected.
TEST_F(SelectFilesTest, MovingTheOnlySelectedFileSelectsTheFollowUp)
{
    for (const char *Name : {"a.png", "b.png", "c.png"})
        SavePicture(Source() + '/' + Name, {4, 4});
    Start();
    Select({"b.png"});
    ASSERT_TRUE(Previewed());
    fSelectFiles->Action("tbMove")->trigger();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    EXPECT_EQ(Names(List()), QStringList({"a.png", "c.png"}));
    EXPECT_EQ(Names(List(), true), QStringList({"a.png"}));
    EXPECT_EQ(Names(Form1->SLV1(), true), QStringList({"b.png"}));
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }, 10000));
    EXPECT_EQ(Form1->CurrentFile(), Main() + "/b.png");
    // The snapshot follows the move although Auto Update was not switched on in this test.
    EXPECT_EQ(fSelectFiles->Snapshot(), QStringList({"a.png", "c.png"}));
}

// A metafile of Width x Height pixels at 96 pixels per inch.
QByteArray PlainWMF(int Width, int Height)
{
    TWMFBuilder Builder;
    Builder.Window(Width, Height).SolidBrush(RGB(255, 0, 0)).Rectangle(0, 0, Width, Height);
    // At 96 units per inch one metafile unit is one pixel on a 96 dpi screen, so Width and Height
    // can be read as pixels.
    const std::vector<std::uint8_t> File = Builder.Placeable(Width, Height, 96);
    // This constructor copies the bytes, which is needed because the vector dies on return.
    return QByteArray(reinterpret_cast<const char *>(File.data()), qsizetype(File.size()));
}

// An icon file holding one 16-colour Side x Side picture with its mask.
QByteArray PlainIcon(int Side)
{
    // Bitmap rows are padded to 4 bytes. For a side of 48, the colours take 48 * 4 = 192 bits or
    // 24 bytes a row, and the mask 48 bits rounded up to 8 bytes.
    const int RowBytes = (Side * 4 + 31) / 32 * 4, MaskRow = (Side + 31) / 32 * 4;
    // Header, 16 palette entries of 4 bytes, colours and mask; for a side of 48 that is 40 + 64 +
    // 1152 + 384 = 1640 bytes.
    const int ImageSize = 40 + 16 * 4 + RowBytes * Side + MaskRow * Side;
    QByteArray Bytes;
    // Appends the low Size bytes of Value, lowest first, as the icon format stores its numbers.
    auto Put = [&Bytes](quint32 Value, int Size) {
        for (int I = 0; I < Size; ++I)
            Bytes.append(char(Value >> (8 * I)));
    };
    // The directory (an icon, one image) and its entry.
    Put(0, 2), Put(1, 2), Put(1, 2);
    // The side is stored in one byte, so it has to stay below 256. The last field is the offset of
    // the picture data, right after the 6-byte directory and this 16-byte entry.
    Put(Side, 1), Put(Side, 1), Put(16, 1), Put(0, 1), Put(1, 2), Put(4, 2), Put(ImageSize, 4),
        Put(6 + 16, 4);
    // The bitmap header, its height doubled for the mask, then the palette, the colours and the mask.
    Put(40, 4), Put(Side, 4), Put(Side * 2, 4), Put(1, 2), Put(4, 2);
    // The six header fields left are zero: no compression, and with no colour count given, the
    // full 16 colours of a 4-bit picture.
    for (int I = 0; I < 6; ++I)
        Put(0, 4);
    // Palette entry 1 is red, stored as blue 0, green 0, red 255; the other entries are black.
    for (int I = 0; I < 16; ++I)
        Put(0x00FF0000u * (I == 1), 4);
    // Each byte holds two 4-bit pixels, so 0x11 is colour 1 twice and the whole picture is red.
    // The zero mask that follows makes every pixel opaque.
    Bytes.append(QByteArray(RowBytes * Side, '\x11'));
    Bytes.append(QByteArray(MaskRow * Side, '\0'));
    return Bytes;
}

TEST_F(SelectFilesTest, PreviewSizesEachTypeIntoItsBox)
{
    WriteBytes(Source() + "/wide.wmf", PlainWMF(400, 200));
    WriteBytes(Source() + "/icon.ico", PlainIcon(48));
    SavePicture(Source() + "/big.png", {600, 300});
    // Sixty-four bytes of 1 form no metafile header, so loading this file must fail.
    WriteBytes(Source() + "/bad.wmf", QByteArray(64, '\x01'));
    Start();
    // The busy lamp has the main window's horizontal shape and does not blink.
    TLedLamp *Lamp = fSelectFiles->LedLamp1();
    EXPECT_EQ(Lamp->GetLEDStyle(), TLEDStyle::LEDHorizontal);
    EXPECT_EQ(Lamp->size(), LEDStyleSize(TLEDStyle::LEDHorizontal));
    EXPECT_FALSE(Lamp->GetBlink());
    const struct
    {
        const char *Name;
        QWidget *Viewer;
        // The box is 145 pixels wide and high. The 400 x 200 metafile shrinks to 145 wide and 200
        // * 145 / 400 = 72.5, cut to 72, high; the 48-pixel icon is not enlarged. For big.png the
        // viewer itself fills the box, whatever the picture's proportions.
        QSize Size;
        const char *SizePanel;
    } Cases[] = {
        {"wide.wmf", fSelectFiles->Image1(), {145, 72}, " (400 x 200)"},
        {"icon.ico", fSelectFiles->Image1(), {48, 48}, " (48 x 48)"},
        {"big.png", fSelectFiles->PGImage1(), {145, 145}, " (600 x 300)"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Select({Case.Name});
        ASSERT_TRUE(Previewed());
        EXPECT_TRUE(Case.Viewer->isVisible());
        EXPECT_EQ(Case.Viewer->size(), Case.Size);
        EXPECT_EQ(fSelectFiles->StatusBar1()->Panels()[3]->Text(), Case.SizePanel);
        EXPECT_EQ(fSelectFiles->pnlName()->text(), Case.Name);
        EXPECT_FALSE(fSelectFiles->LedLamp1()->GetValue());
    }
    EXPECT_EQ(fSelectFiles->CurrentExt(), "PNG");
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    // A metafile that cannot be read says so and leaves the box empty.
    Select({"bad.wmf"});
    ASSERT_TRUE(Previewed());
    EXPECT_EQ(Messages, QStringList({"Error reading image file"}));
    EXPECT_FALSE(fSelectFiles->Image1()->isVisible());
    EXPECT_FALSE(fSelectFiles->LedLamp1()->GetValue());
}

TEST_F(SelectFilesTest, ClipsFromTheCorpusPlayInTheBoxOrLeaveItEmpty)
{
    const QString Corpora = QString::fromStdString(CorporaDir());
    const QString Good = Corpora + "/avi/riffparse/test.avi";
    // Skipping comes before Start, so a machine without the corpus opens no window.
    if (!QFile::exists(Good))
        GTEST_SKIP() << "no avi corpus in " << CorporaDir();
    QFile::copy(Good, Source() + "/test.avi");
    QStringList Truncated;
    for (const QString &Name : QDir(Corpora + "/avi/exiftool").entryList({"*.avi"}, QDir::Files)) {
        // The prefix keeps these clips from colliding with test.avi and sorts them apart from it.
        QFile::copy(Corpora + "/avi/exiftool/" + Name, Source() + "/cut-" + Name);
        Truncated.append("cut-" + Name);
    }
    Start();
    Select({"test.avi"});
    ASSERT_TRUE(Previewed());
    EXPECT_TRUE(fSelectFiles->AVIPlay1()->isVisible());
    EXPECT_EQ(fSelectFiles->AVIPlay1()->size(), QSize(145, 109));
    EXPECT_EQ(fSelectFiles->CurrentExt(), "AVI");
    for (const QString &Name : Truncated) {
        SCOPED_TRACE(Name.toStdString());
        Select({Name});
        ASSERT_TRUE(Previewed());
        QTest::qWait(100);
        // Closed, or open and blank: no frame is drawn, and no other viewer shows.
        fSelectFiles->AVIPlay1()->grab();
        EXPECT_EQ(fSelectFiles->AVIPlay1()->DrawnFrame(), -1);
        EXPECT_FALSE(fSelectFiles->Image1()->isVisible());
        EXPECT_FALSE(fSelectFiles->PGImage1()->isVisible());
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

// A file renamed into the folder arrives complete, with no writer to close it, so the watch has to
// take a move as well as a close.
TEST_F(SelectFilesTest, AutoUpdateSelectsAFileMovedIn)
{
    SavePicture(Source() + "/a.png", {4, 4});
    // Both folders lie in the same temporary folder, so the rename is a true move within one file
    // system and not a copy followed by a delete.
    const QString Outside = QDir(Dir.path()).canonicalPath() + "/outside";
    QDir().mkpath(Outside);
    SavePicture(Outside + "/moved.png", {8, 8});
    Start();
    QTest::mouseClick(fSelectFiles->AutoUpdate(), Qt::LeftButton);
    ASSERT_TRUE(fSelectFiles->ChangeNotify1()->Watching());
    ASSERT_TRUE(QFile::rename(Outside + "/moved.png", Source() + "/moved.png"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Names(List(), true) == QStringList({"moved.png"}); }, 5000));
    ASSERT_TRUE(Previewed());
    EXPECT_EQ(fSelectFiles->pnlName()->text(), "moved.png");
}

TEST_F(SelectFilesTest, ANodeThatIsNoFolderStopsTheWatchOfTheFolderBefore)
{
    SavePicture(Source() + "/a.png", {4, 4});
    Start();
    QTest::mouseClick(fSelectFiles->AutoUpdate(), Qt::LeftButton);
    ASSERT_TRUE(fSelectFiles->ChangeNotify1()->Watching());
    // The tree's virtual nodes ("Computer", "Trash") have no folder.
    TmvSystemTreeView *Tree = fSelectFiles->STV4();
    QTreeWidgetItem *Virtual = nullptr;
    for (QTreeWidgetItemIterator It(Tree); *It && !Virtual; ++It)
        if (Tree->GetNodePath(*It).isEmpty())
            Virtual = *It;
    ASSERT_TRUE(Virtual);
    Tree->setCurrentItem(Virtual);
    // The form takes up the new node some time after it becomes current, so the test waits for the
    // folder to turn empty before it checks the watch.
    ASSERT_TRUE(QTest::qWaitFor([] { return fSelectFiles->Folder().isEmpty(); }, 2000));
    EXPECT_FALSE(fSelectFiles->AutoUpdate()->isChecked());
    EXPECT_FALSE(fSelectFiles->ChangeNotify1()->Watching());
    // A change in the folder left behind must neither refill the list nor select anything.
    SavePicture(Source() + "/b.png", {4, 4});
    QTest::qWait(300);
    EXPECT_TRUE(Names(List()).isEmpty());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

TEST_F(SelectFilesTest, ABoxDuringAMoveLosesNothingWhileTheListIsRefilled)
{
    WriteBytes(Source() + "/clash.png", "source clash");
    WriteBytes(Main() + "/clash.png", "main clash");
    SavePicture(Source() + "/good.png", {6, 5});
    SavePicture(Source() + "/z.png", {6, 5});
    Start();
    // The box runs the event loop, as a real one does; a new file arrives under Auto Update meanwhile.
    bool First = true;
    Form1->MessageBox = [&](const QString &Text) {
        Messages.append(Text);
        // The flag is cleared as it is read, so only the first box adds a file, even if another
        // should follow.
        if (std::exchange(First, false)) {
            SavePicture(Source() + "/arrived.png", {3, 3});
            QTest::qWait(400);
        }
    };
    QTest::mouseClick(fSelectFiles->AutoUpdate(), Qt::LeftButton);
    Select({"clash.png", "good.png"});
    fSelectFiles->Action("Move1")->trigger();
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(ReadBytes(Main() + "/clash.png"), "main clash");
    EXPECT_EQ(ReadBytes(Source() + "/clash.png"), "source clash");
    EXPECT_TRUE(QFile::exists(Main() + "/good.png"));
    // z.png was not selected. It must stay, although arrived.png shifted the rows while the batch
    // was waiting: a batch that went by row number could take the wrong file.
    EXPECT_TRUE(QFile::exists(Source() + "/z.png"));
    EXPECT_FALSE(QFile::exists(Main() + "/z.png"));
    EXPECT_EQ(Names(List()), QStringList({"arrived.png", "clash.png", "z.png"}));

    // The window closed while a box of a move is up: the batch goes on.
    Form1->MessageBox = [&](const QString &Text) {
        Messages.append(Text);
        // clash.png comes before z.png, so the window closes while z.png still waits for its turn;
        // finding it in the main folder shows that the batch does not depend on the window being
        // open.
        fSelectFiles->close();
        QTest::qWait(100);
    };
    fSelectFiles->show();
    Select({"clash.png", "z.png"});
    fSelectFiles->Action("Move1")->trigger();
    EXPECT_TRUE(QFile::exists(Main() + "/z.png"));
    EXPECT_EQ(ReadBytes(Main() + "/clash.png"), "main clash");
}

} // namespace
