// The picture view around warning boxes: a reader's or a writer's box runs the event loop, in
// which a finished display copy, a reduced copy or the host may replace the picture. Nothing the
// view holds may be freed under the load or the save, and nothing of the previous picture may
// come back.
#include "ViewTestSupport.h"
#include "common/EventLoopPrompter.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/DisplayCopy.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

// Counts the finished display copies delivered to a view, taken or refused.
class TReadyCounter : public QObject
{
public:
    explicit TReadyCounter(QObject &View) { View.installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == TDisplayCopyReadyEvent::EventType())
            ++Count;
        return false;
    }
    int Count = 0;
};

// A PNG of the picture with an ancillary chunk whose checksum is wrong, so its reader warns.
void WritePngThatWarns(TPixelGraphic &Graphic, const QString &Path)
{
    Graphic.SaveToFile(Path.toStdString());
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadWrite));
    QByteArray Data = File.readAll();
    const QByteArray Chunk =
        QByteArray::fromHex("00000003") + "tEXt" + QByteArray("a\0b", 3) + QByteArray::fromHex("00000000");
    Data.insert(8 + 25, Chunk); // after the signature and the header chunk
    File.seek(0);
    File.write(Data);
}

// A view on a palette screen that reduces its pictures on load, whose thread has finished the
// copy of a red picture and posted it, still undelivered. The view's name is that of a file loaded
// before the red picture was set.
std::unique_ptr<TPGImage> ViewWithAPostedReduction(const std::string &LoadedBefore = {})
{
    auto View = MakeShownView(100, 100);
    View->SetShowHourGlass(false);
    View->SetReduceOnLoad(true);
    if (!LoadedBefore.empty())
        View->LoadFromFile(LoadedBefore);
    View->SetPixelGraphic(MakeSolid(64, 48, kRed));
    (void)GrabViewport(*View);
    // A copy of this size takes milliseconds; no event is delivered meanwhile.
    QThread::msleep(300);
    return View;
}

TEST(PGImageBoxes, ALateCopyOfThePreviousPictureIsRefusedDuringTheNextLoad)
{
    RegisterStandardFileFormats();
    const TTestScreen Screen(8);
    QTemporaryDir Dir;
    const QString Next = Dir.filePath("next.png");
    WritePngThatWarns(*MakeSolid(32, 16, kBlue), Next);

    auto View = ViewWithAPostedReduction();
    TReadyCounter Ready(*View);
    QSignalSpy Changes(View.get(), &TPGImage::OnPixelGraphicChange);
    const TPixelGraphic *ShownDuringBox = nullptr;
    int ChangesDuringBox = -1;
    TEventLoopPrompter Prompter(
        true, [&] { return Ready.Count > 0; },
        [&] {
            ShownDuringBox = View->PeekPixelGraphic();
            ChangesDuringBox = int(Changes.count());
        });
    View->LoadFromFile(Next.toStdString());
    ASSERT_EQ(Prompter.Captions, std::vector<std::string>{"PNG Warning"});
    ASSERT_TRUE(Prompter.UntilHeld) << "the old copy was delivered while the box was up";
    EXPECT_EQ(ShownDuringBox, nullptr) << "the old reduced picture came back";
    EXPECT_EQ(ChangesDuringBox, 0);

    // The new picture is shown, and reduced in its turn.
    EXPECT_EQ(View->GetPictureWidth(), 32);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            (void)GrabViewport(*View);
            return View->PeekPixelGraphic()->GetBitCount() == pgbc8;
        },
        20000));
    EXPECT_EQ(View->PeekPixelGraphic()->GetWidth(), 32);
    const TColor Reduced = View->PeekPixelGraphic()->GetPixelColor(3, 3);
    EXPECT_TRUE(GetRValue(Reduced) < 16 && GetBValue(Reduced) > 240) << std::hex << Reduced;
}

// The writer cannot store true colour in a grey map and asks; while it asks the picture being
// saved is replaced. The file still holds that picture, and the view's name follows what it shows.
TEST(PGImageBoxes, APictureReplacedWhileItsSaveAsksIsStillSavedWhole)
{
    RegisterStandardFileFormats();
    const TTestScreen Screen(8);
    QTemporaryDir Dir;
    const std::string Expected = Dir.filePath("expected.pgm").toStdString();
    {
        auto Red = MakeSolid(64, 48, kRed);
        Red->SetSaveColorResWarningAction(pgwaIgnore);
        Red->SaveToFile(Expected);
    }
    const std::string Before = Dir.filePath("before.bmp").toStdString();
    const std::string Other = Dir.filePath("other.bmp").toStdString();
    MakeSolid(8, 8, kBlue)->SaveToFile(Before);
    MakeSolid(8, 8, kBlue)->SaveToFile(Other);

    struct TCase
    {
        const char *What;
        std::function<void(TPGImage &)> WhileShown;
        std::string NameAfter; // empty: the name of the saved file
    } const Cases[] = {
        {"its reduced copy arrives", [](TPGImage &) {}, ""},
        {"the host sets another picture",
         [](TPGImage &View) { View.SetPixelGraphic(MakeSolid(8, 8, kBlue)); }, Before},
        {"the host loads another file", [&](TPGImage &View) { View.LoadFromFile(Other); }, Other},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.What);
        auto View = ViewWithAPostedReduction(Before);
        TReadyCounter Ready(*View);
        TEventLoopPrompter Prompter(
            true, [&] { return Ready.Count > 0; }, [&] { Case.WhileShown(*View); });
        const std::string Saved = Dir.filePath("saved.pgm").toStdString();
        View->SaveToFile(Saved);
        EXPECT_TRUE(Prompter.UntilHeld);
        EXPECT_EQ(Prompter.Texts.size(), 1u);
        QFile Written(QString::fromStdString(Saved)), Reference(QString::fromStdString(Expected));
        ASSERT_TRUE(Written.open(QIODevice::ReadOnly) && Reference.open(QIODevice::ReadOnly));
        EXPECT_EQ(Written.readAll(), Reference.readAll());
        EXPECT_EQ(View->FileName(), Case.NameAfter.empty() ? Saved : Case.NameAfter);
    }
}

// While a load or a save asks, a timer of the host closes the view's window, which deletes the view
// inside the box's own event loop. The load or save ends without touching the view, and the
// picture's progress after the box reaches nobody (asan tells).
TEST(PGImageBoxes, AViewClosedWhileItsLoadOrSaveAsksIsLeftAlone)
{
    RegisterStandardFileFormats();
    const TTestScreen Screen(24);
    QTemporaryDir Dir;
    const QString Warns = Dir.filePath("warns.png");
    WritePngThatWarns(*MakeSolid(32, 16, kBlue), Warns);
    const std::string Saved = Dir.filePath("saved.pgm").toStdString();

    struct TCase
    {
        const char *What;
        std::function<void(TPGImage &)> Run;
    } const Cases[] = {
        {"a reader's warning", [&](TPGImage &View) { View.LoadFromFile(Warns.toStdString()); }},
        {"a writer's colour resolution", [&](TPGImage &View) { View.SaveToFile(Saved); }},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.What);
        const QPointer<TPGImage> View = MakeShownView(100, 100).release();
        View->SetPixelGraphic(MakeSolid(64, 48, kRed));
        TEventLoopPrompter Prompter(
            true, [] { return true; },
            [&] {
                QEventLoop Box;
                QTimer::singleShot(0, View, [&] { View->deleteLater(); });
                QTimer::singleShot(100, &Box, &QEventLoop::quit);
                Box.exec();
            });
        Case.Run(*View);
        EXPECT_EQ(Prompter.Texts.size(), 1u);
        EXPECT_TRUE(View.isNull()) << "the view was closed during the box";
        delete View.data();
    }
}

} // namespace
