// The AVI player on clips the test writes through FFmpeg's muxer and on the corpora's clips, with its
// sound going to a recording wave-out device and its frames stepped by the test.
#include "viewer/controls/AviPlay.h"
#include "common/AviClips.h"
#include "common/HandlerTable.h"
#include "common/TestFiles.h"
#include "corpora/Manifest.h"
#include "platform/audio/WaveOut.h"
#include "platform/av/AviFile.h"
#include "tools/controls/WindowClosing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <memory>

namespace {

// What the recording devices heard: each opening's format and bytes in order, and how many closed.
struct TRecording
{
    QList<TWaveFormat> Formats;
    QList<QByteArray> Sounds;
    int Closed = 0;
    int Resets = 0;
};

class TRecordingWaveOut : public TWaveOut
{
public:
    explicit TRecordingWaveOut(std::shared_ptr<TRecording> Recording) : FRecording(std::move(Recording)) {}
    ~TRecordingWaveOut() override { ++FRecording->Closed; }
    bool Open(const TWaveFormat &Format) override
    {
        FRecording->Formats.append(Format);
        FRecording->Sounds.append(QByteArray());
        return true;
    }
    void Write(const QByteArray &Buffer) override
    {
        FRecording->Sounds.last() += Buffer;
        // Taken at once, and said so from the event loop, as the real device does.
        QMetaObject::invokeMethod(this, &TWaveOut::Done, Qt::QueuedConnection);
    }
    void Pause() override {}
    void Restart() override {}
    void Reset() override { ++FRecording->Resets; }

private:
    std::shared_ptr<TRecording> FRecording;
};

class AviPlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetWaveOutFactory([this] { return std::make_unique<TRecordingWaveOut>(Recording); });
    }
    void TearDown() override { SetWaveOutFactory({}); }

    QString Write(const QString &Name, const TTestClip &Clip)
    {
        const QString Path = Dir.path() + '/' + Name;
        EXPECT_TRUE(WriteTestClip(Path, Clip)) << Name.toStdString();
        return Path;
    }
    // Ticks until the player stops, at most Limit times; the number of ticks it took.
    static int TicksToStop(TAVIPlay &Player, int Limit)
    {
        int Ticks = 0;
        while (Player.GetActive() && Ticks < Limit) {
            Player.TimerTick();
            ++Ticks;
        }
        return Ticks;
    }
    // Waits until the worker has answered for the current frame (or the clip is closed), then paints.
    // Only the worker's results are delivered meanwhile, not the player's own timer: the test steps
    // the clip itself.
    static void Paint(TAVIPlay &Player)
    {
        QElapsedTimer Clock;
        Clock.start();
        while (Player.IsOpen() && !Player.CurrentFrameSettled() && Clock.elapsed() < 120000) {
            QCoreApplication::sendPostedEvents(&Player, QEvent::MetaCall);
            QThread::msleep(1);
        }
        EXPECT_TRUE(!Player.IsOpen() || Player.CurrentFrameSettled());
        Player.grab();
    }
    static std::int16_t FirstSample(const QByteArray &Sound)
    {
        std::int16_t Value = -1;
        if (Sound.size() >= 2)
            std::memcpy(&Value, Sound.constData(), 2);
        return Value;
    }

    std::shared_ptr<TRecording> Recording = std::make_shared<TRecording>();
    QTemporaryDir Dir;
};

TEST(AviPlayLayout, FrameIntervalsRoundToTheNearestMillisecond)
{
    const struct
    {
        int Scale, Rate, Interval;
    } Cases[] = {{1, 15, 67}, {1, 25, 40}, {1001, 30000, 33}, {1, 3000, 1},
                 {0, 25, 1},  {1, 0, 1},   {2, 1, 2000}};
    for (const auto &C : Cases)
        EXPECT_EQ(AviFrameInterval(C.Scale, C.Rate), C.Interval) << C.Scale << '/' << C.Rate;
}

TEST(AviPlayLayout, FramesAreCentredOrPlacedAtTheCorner)
{
    const struct
    {
        const char *What;
        QSize Control, Frame;
        bool Stretch, Center;
        int X, Y, W, H;
    } Cases[] = {
        {"centred", {100, 50}, {40, 20}, false, true, 30, 15, 40, 20},
        {"not centred", {100, 50}, {40, 20}, false, false, 0, 0, 40, 20},
        {"stretched", {100, 50}, {40, 20}, true, true, 0, 0, 40, 20},
        {"larger than the control, truncated toward zero", {10, 10}, {15, 13}, false, true, -2, -1, 15, 13},
        {"no clip: the control's size", {100, 50}, {}, false, true, 0, 0, 100, 50},
    };
    for (const auto &C : Cases) {
        const TAviLayout L = AviLayout(C.Control, C.Frame, C.Stretch, C.Center);
        EXPECT_EQ(QRect(L.X, L.Y, L.DrawWidth, L.DrawHeight), QRect(C.X, C.Y, C.W, C.H)) << C.What;
    }
}

TEST_F(AviPlayTest, OpeningTakesTheClipsSizeAndRangeAndTheTimerItsRate)
{
    const QString Path = Write("clip.avi", {.Frames = 5, .Rate = 15});
    TAVIPlay Player;
    EXPECT_EQ(Player.size(), QSize(100, 50));
    QSignalSpy Opened(&Player, &TAVIPlay::Opened);
    Player.SetFileName(Path);
    ASSERT_TRUE(Player.IsOpen());
    EXPECT_EQ(Opened.count(), 1);
    EXPECT_EQ(Player.size(), QSize(8, 4)) << "AutoSize is on by default";
    EXPECT_EQ(Player.GetStartFrame(), 0);
    EXPECT_EQ(Player.GetStopFrame(), 4);
    // Clamped to the clip's frames while it is open.
    Player.SetStartFrame(99);
    Player.SetStopFrame(-3);
    EXPECT_EQ(Player.GetStartFrame(), 4);
    EXPECT_EQ(Player.GetStopFrame(), 0);
    Player.SetActive(true);
    EXPECT_EQ(Player.FrameInterval(), 67);
    EXPECT_TRUE(Player.FrameTimer().isActive());
    EXPECT_EQ(Player.FrameTimer().interval(), 67);
    EXPECT_EQ(Player.FrameTimer().timerType(), Qt::PreciseTimer);
    // A new name closes the clip, opens the next and plays on.
    QSignalSpy Closed(&Player, &TAVIPlay::Closed);
    Player.SetFileName(Write("clip25.avi", {.Width = 12, .Frames = 3, .Rate = 25}));
    EXPECT_EQ(Closed.count(), 1);
    EXPECT_TRUE(Player.GetActive());
    EXPECT_EQ(Player.FrameInterval(), 40);
    EXPECT_EQ(Player.size(), QSize(12, 4));
    // A closed player keeps what it is given, and cannot be started.
    Player.SetFileName(Dir.path() + "/missing.avi");
    EXPECT_FALSE(Player.IsOpen());
    EXPECT_FALSE(Player.GetActive());
    Player.SetStartFrame(99);
    EXPECT_EQ(Player.GetStartFrame(), 99);
}

TEST_F(AviPlayTest, RepetitionsPlayTheRangeThatOftenAndStopWithOnStop)
{
    const QString Path = Write("clip.avi", {.Frames = 4});
    const struct
    {
        int Repetitions;
        int Ticks; // until it stops; -1: still playing after many passes
    } Cases[] = {{0, -1}, {-1, -1}, {1, 4}, {2, 8}};
    for (const auto &C : Cases) {
        TAVIPlay Player;
        Player.SetFileName(Path);
        Player.SetRepetitions(C.Repetitions);
        QSignalSpy Started(&Player, &TAVIPlay::Started);
        QSignalSpy Stopped(&Player, &TAVIPlay::Stopped);
        Player.SetActive(true);
        EXPECT_EQ(Started.count(), 1);
        EXPECT_EQ(Stopped.count(), 0) << "starting a player that did not play raises no OnStop";
        QList<int> Frames;
        int Ticks = 0;
        while (Player.GetActive() && Ticks < 100) {
            Frames.append(Player.CurrentFrame());
            Player.TimerTick();
            ++Ticks;
        }
        if (C.Ticks < 0) {
            EXPECT_TRUE(Player.GetActive()) << C.Repetitions;
            EXPECT_EQ(Stopped.count(), 0);
            EXPECT_EQ(Frames.mid(0, 9), QList<int>({0, 1, 2, 3, 0, 1, 2, 3, 0}));
            continue;
        }
        EXPECT_EQ(Ticks, C.Ticks) << C.Repetitions;
        EXPECT_EQ(Stopped.count(), 1) << C.Repetitions;
        EXPECT_FALSE(Player.FrameTimer().isActive());
        EXPECT_EQ(Player.CurrentFrame(), 3);
    }
}

TEST_F(AviPlayTest, FramesAreDrawnCentredStretchedOrOverTheParent)
{
    const QString Path = Write("clip.avi", {.Frames = 3});
    QWidget Parent;
    Parent.resize(60, 40);
    Parent.setAutoFillBackground(true);
    QPalette Green;
    Green.setColor(QPalette::Window, Qt::green);
    Parent.setPalette(Green);
    auto *Player = new TAVIPlay(&Parent);
    Player->SetAutoSize(false);
    Player->setGeometry(10, 10, 20, 10);
    Player->SetColor(Qt::black);
    Player->SetTransparent(false);
    Player->SetFileName(Path);
    ASSERT_TRUE(Player->IsOpen());
    EXPECT_EQ(Player->size(), QSize(20, 10)) << "no AutoSize";
    Player->SetStartFrame(2);
    Player->SetActive(true);
    auto Shot = [&] {
        Paint(*Player);
        return Parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };

    // Centred: the 8 x 4 frame at (6, 3) of the control, black around it.
    QImage Image = Shot();
    EXPECT_EQ(Player->DrawnFrame(), 2);
    EXPECT_EQ(Image.pixel(10 + 6, 10 + 3), ClipFrameColour(2));
    EXPECT_EQ(Image.pixel(10 + 13, 10 + 6), kClipKeyColour);
    EXPECT_EQ(Image.pixel(10 + 5, 10 + 3), qRgb(0, 0, 0));
    EXPECT_EQ(Image.pixel(10 + 14, 10 + 6), qRgb(0, 0, 0));
    // Not centred: at the corner.
    Player->SetCenter(false);
    Image = Shot();
    EXPECT_EQ(Image.pixel(10, 10), ClipFrameColour(2));
    EXPECT_EQ(Image.pixel(10 + 8, 10), qRgb(0, 0, 0));
    // Stretched: over the whole control.
    Player->SetStretch(true);
    Image = Shot();
    EXPECT_EQ(Image.pixel(10, 10), ClipFrameColour(2));
    EXPECT_EQ(Image.pixel(10 + 19, 10), ClipFrameColour(2));
    EXPECT_EQ(Image.pixel(10 + 19, 10 + 9), kClipKeyColour);
    // Transparent: the key colour, the frame's bottom half, lets the parent through.
    Player->SetTransparent(true);
    Image = Shot();
    EXPECT_EQ(Image.pixel(10 + 5, 10 + 1), ClipFrameColour(2));
    EXPECT_EQ(Image.pixel(10 + 5, 10 + 8), qRgb(0, 255, 0));
    // A closed opaque player is all colour; a closed transparent one shows the parent.
    Player->SetFileName({});
    Image = Shot();
    EXPECT_EQ(Image.pixel(10 + 5, 10 + 1), qRgb(0, 255, 0));
    Player->SetTransparent(false);
    Image = Shot();
    EXPECT_EQ(Image.pixel(10 + 5, 10 + 1), qRgb(0, 0, 0));
    EXPECT_EQ(Player->DrawnFrame(), -1);
}

TEST_F(AviPlayTest, SoundFollowsThePlayedRangeAndThePlaySoundSwitch)
{
    // 5 frames at 25 a second, 8000 samples a second: 320 samples a frame.
    const QString Path = Write("sound.avi", {.Frames = 5, .SampleRate = 8000});
    TAVIPlay Player;
    Player.SetFileName(Path);
    Player.SetRepetitions(1);
    Player.SetActive(true);
    ASSERT_EQ(Recording->Formats.size(), 1);
    EXPECT_EQ(Recording->Formats[0].SampleRate, 8000);
    EXPECT_EQ(Recording->Formats[0].Channels, 1);
    // The whole range's sound, the last frame's with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Recording->Sounds[0].size() == 5 * 320 * 2; }));
    EXPECT_EQ(FirstSample(Recording->Sounds[0]), 0);

    Player.TimerTick();
    Player.TimerTick();
    Player.SetPlaySound(false);
    EXPECT_EQ(Recording->Closed, 1) << "switching the sound off stops it at once";
    Player.TimerTick();
    EXPECT_EQ(Recording->Formats.size(), 1);
    Player.SetPlaySound(true);
    ASSERT_EQ(Recording->Formats.size(), 2);
    QTest::qWait(20);
    EXPECT_EQ(FirstSample(Recording->Sounds[1]), 3 * 320) << "on again, it plays on from the current frame";
    EXPECT_EQ(Recording->Sounds[1].size(), 2 * 320 * 2);
    // Stopping closes the device.
    EXPECT_EQ(TicksToStop(Player, 10), 2);
    EXPECT_EQ(Recording->Closed, 2);
    // A clip without sound opens no device.
    Player.SetFileName(Write("silent.avi", {.Frames = 2}));
    Player.SetActive(true);
    EXPECT_EQ(Recording->Formats.size(), 2);
}

TEST_F(AviPlayTest, ALoopStartsTheSoundAgainWithTheFrames)
{
    TAVIPlay Player;
    Player.SetFileName(Write("sound.avi", {.Frames = 3, .SampleRate = 8000}));
    Player.SetStartFrame(1);
    Player.SetActive(true);
    EXPECT_EQ(TicksToStop(Player, 2), 2); // frames 1, 2, then back to 1
    EXPECT_EQ(Player.CurrentFrame(), 1);
    ASSERT_EQ(Recording->Formats.size(), 2);
    QTest::qWait(20);
    EXPECT_EQ(FirstSample(Recording->Sounds[1]), 320);
    EXPECT_EQ(Recording->Sounds[1].size(), 2 * 320 * 2);
}

// Frame numbers are not cut to 16 bits: a clip past 65,535 frames plays to its end.
TEST_F(AviPlayTest, AClipOfSeventyThousandFramesReachesItsEnd)
{
    const QString Path = Write("long.avi", {.Width = 4, .Height = 2, .Frames = 70000});
    TAVIPlay Player;
    Player.SetFileName(Path);
    ASSERT_TRUE(Player.IsOpen());
    EXPECT_EQ(Player.FrameCount(), 70000);
    EXPECT_EQ(Player.GetStopFrame(), 69999);
    Player.SetStartFrame(65530);
    EXPECT_EQ(Player.GetStartFrame(), 65530);
    Player.SetRepetitions(1);
    QSignalSpy Stopped(&Player, &TAVIPlay::Stopped);
    Player.SetActive(true);
    EXPECT_EQ(TicksToStop(Player, 10000), 69999 - 65530 + 1);
    EXPECT_EQ(Stopped.count(), 1);
    EXPECT_EQ(Player.CurrentFrame(), 69999);
    Paint(Player);
    EXPECT_EQ(Player.DrawnFrame(), 69999);
    // What the player shows, not a fetch of our own: the clip is its worker's to read.
    EXPECT_EQ(ClipFrameOfColour(Player.grab().toImage().pixel(0, 0)), 69999);
    // The whole clip from its first frame.
    Player.SetStartFrame(0);
    Player.SetActive(true);
    EXPECT_EQ(TicksToStop(Player, 80000), 70000);
}

// A change of mode shows the frame ready at once in the new mode, before the worker has made it
// again: the key colour never covers the parent, and the parent never shows through an opaque frame.
TEST_F(AviPlayTest, AChangeOfTransparencyShowsTheReadyFrameInTheNewModeAtOnce)
{
    QWidget Parent;
    Parent.resize(30, 20);
    Parent.setAutoFillBackground(true);
    QPalette Green;
    Green.setColor(QPalette::Window, Qt::green);
    Parent.setPalette(Green);
    auto *Player = new TAVIPlay(&Parent);
    Player->move(10, 10);
    Player->SetTransparent(false);
    // A minute a frame, and not playing: the frame shown stays frame 0.
    Player->SetFileName(Write("clip.avi", {.Frames = 3, .Scale = 60, .Rate = 1}));
    ASSERT_TRUE(Player->IsOpen());
    auto Key = [&] { return Parent.grab().toImage().pixel(10 + 4, 10 + 3) | 0xFF000000u; };
    auto Top = [&] { return Parent.grab().toImage().pixel(10 + 4, 10) | 0xFF000000u; };
    Paint(*Player);
    EXPECT_EQ(Key(), kClipKeyColour);
    // Nothing the worker sends is delivered between the change and the paints below.
    Player->SetTransparent(true);
    EXPECT_EQ(Key(), qRgb(0, 255, 0)) << "transparent at once";
    EXPECT_EQ(Top(), ClipFrameColour(0));
    // The worker's keyed frame, then opaque again.
    Paint(*Player);
    EXPECT_EQ(Key(), qRgb(0, 255, 0));
    Player->SetTransparent(false);
    EXPECT_EQ(Key(), kClipKeyColour) << "opaque at once";
    EXPECT_EQ(Top(), ClipFrameColour(0));
}

// Closing does not wait for a fetch whose read the system does not give back (a source that stopped
// sending): the worker ends by itself once the read returns, and closes the clip then.
TEST_F(AviPlayTest, CloseReturnsWhileAFetchWaitsForAReadThatDoesNotComeBack)
{
    // 64 x 32 frames: chunks of 8 bytes and 6144 of pixels. A minute a frame: no tick moves the clip.
    const QByteArray Whole =
        ReadBytes(Write("whole.avi", {.Width = 64, .Height = 32, .Frames = 20, .Scale = 60, .Rate = 1}));
    const qsizetype Frames = Whole.indexOf("movi");
    ASSERT_GT(Frames, 0);
    const QString Path = Dir.path() + "/stalled.avi";
    // The headers, frame 0 and half of frame 1, then nothing.
    TSlowPipe Source(Path, Whole, Frames + 4 + (8 + 6144) + (8 + 3072), std::chrono::milliseconds(0));
    TAVIPlay Player;
    Player.SetFileName(Path);
    ASSERT_TRUE(Player.IsOpen());
    Paint(Player);
    EXPECT_EQ(Player.DrawnFrame(), 0);
    // The worker has taken everything and waits in the read of frame 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Source.Drained(); }, 120000));
    QTest::qWait(100);
    Player.Close();
    EXPECT_FALSE(Source.Released()) << "Close waited for the read";
    Source.Release();
    auto PipeOpen = [&] {
        const QString Target = QFileInfo(Path).canonicalFilePath();
        for (const QFileInfo &Fd :
             QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (Fd.symLinkTarget() == Target)
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !PipeOpen(); }, 120000))
        << "the worker ended and closed the clip";
}

// A source that stops sending for good (a pipe whose writer hangs) must not keep a thread and the
// file for each clip closed on it: the worker's read gives up once the clip is closed.
TEST_F(AviPlayTest, ClipsClosedWhileTheirReadsStallLeaveNoThreadOrFileOpen)
{
    const QByteArray Whole =
        ReadBytes(Write("whole.avi", {.Width = 64, .Height = 32, .Frames = 20, .Scale = 60, .Rate = 1}));
    const qsizetype Frames = Whole.indexOf("movi");
    ASSERT_GT(Frames, 0);
    auto Entries = [](const QString &Folder) {
        return QDir(Folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    };
    const qsizetype Threads = Entries("/proc/self/task").size();
    QStringList Pipes;
    std::vector<std::unique_ptr<TSlowPipe>> Sources;
    for (int Cycle = 0; Cycle < 3; ++Cycle) {
        Pipes << Dir.path() + QString("/stalled%1.avi").arg(Cycle);
        // The headers, frame 0 and half of frame 1, then nothing, and the writer never goes.
        Sources.push_back(std::make_unique<TSlowPipe>(
            Pipes.last(), Whole, Frames + 4 + (8 + 6144) + (8 + 3072), std::chrono::milliseconds(0)));
        TAVIPlay Player;
        Player.SetFileName(Pipes.last());
        ASSERT_TRUE(Player.IsOpen());
        Paint(Player);
        EXPECT_EQ(Player.DrawnFrame(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Sources.back()->Drained(); }, 120000));
        QTest::qWait(100);
    }
    auto Left = [&] {
        int Open = 0;
        for (const QFileInfo &Fd : Entries("/proc/self/fd"))
            for (const QString &Pipe : Pipes)
                if (Fd.symLinkTarget() == QFileInfo(Pipe).canonicalFilePath())
                    ++Open;
        return Open;
    };
    // Each feed keeps its own thread and its end of its pipe.
    const qsizetype Feeds = qsizetype(Sources.size());
    auto Settled = [&] { return Left() == Feeds && Entries("/proc/self/task").size() <= Threads + Feeds; };
    EXPECT_TRUE(QTest::qWaitFor(Settled, 60000))
        << Left() - Feeds << " pipes still read, " << Entries("/proc/self/task").size() - Threads - Feeds
        << " threads more";
    for (const auto &Source : Sources)
        EXPECT_FALSE(Source->Released()) << "the writer let go";
}

// Each failed frame reads the file on the window's thread: a clip whose frames keep failing stops and
// says so, while repaints of one failed frame and a clip that recovers play on.
TEST_F(AviPlayTest, AClipWhoseFramesKeepFailingStops)
{
    TAVIPlay Player;
    // Ten minutes a frame: the test's own ticks move the clip on, never the player's timer, however
    // long the event loop below takes on a loaded machine.
    Player.SetFileName(Write("cut.avi", {.Frames = 40, .Scale = 600, .Rate = 1, .CutFrom = 3}));
    ASSERT_TRUE(Player.IsOpen());
    QSignalSpy Failed(&Player, &TAVIPlay::FramesFailed);
    QSignalSpy Stopped(&Player, &TAVIPlay::Stopped);
    Player.SetActive(true);
    ASSERT_EQ(Player.FrameInterval(), 600000);
    auto Step = [&] {
        Player.TimerTick();
        Paint(Player);
        QCoreApplication::processEvents();
    };
    Step();
    Step();
    EXPECT_EQ(Player.DrawnFrame(), 2);
    Step();
    EXPECT_EQ(Player.DrawnFrame(), -1);
    for (int Repaint = 0; Repaint < 5; ++Repaint)
        Player.grab();
    Step();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Player.GetActive()) << "two failed frames and repaints of them";
    EXPECT_EQ(Failed.count(), 0);
    for (int Tick = 0; Tick < 10 && Player.GetActive(); ++Tick)
        Step();
    EXPECT_FALSE(Player.GetActive());
    EXPECT_EQ(Player.CurrentFrame(), 5);
    EXPECT_EQ(Failed.count(), 1);
    EXPECT_EQ(Stopped.count(), 1);
    // Played again, the good frames show once more.
    Player.SetActive(true);
    Paint(Player);
    EXPECT_EQ(Player.DrawnFrame(), 0);
}

// Frames are decoded and scaled to the view by the worker, one frame ahead of the one shown: the
// tick that reaches a frame fetched ahead shows it at once, and a paint shows only a frame that is
// ready, never waiting for one.
TEST_F(AviPlayTest, FramesAreFetchedAheadAndScaledOffTheWindowsThread)
{
    QWidget Parent;
    auto *Player = new TAVIPlay(&Parent);
    Player->SetAutoSize(false);
    Player->SetStretch(true);
    Player->SetTransparent(false);
    Player->resize(48, 24);
    // A minute a frame: only the test's ticks move the clip on.
    Player->SetFileName(Write("clip.avi", {.Frames = 10, .Scale = 60, .Rate = 1}));
    ASSERT_TRUE(Player->IsOpen());
    Player->SetActive(true);
    Player->grab();
    EXPECT_TRUE(Player->DrawnFrame() == -1 || Player->DrawnFrame() == 0) << "no paint waits for a frame";
    for (int Frame = 1; Frame < 4; ++Frame) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Player->AheadFrame() == Frame; }, 120000)) << Frame;
        Player->TimerTick();
        EXPECT_EQ(Player->ReadyFrame(), Frame) << "ready as the tick reaches it";
        const QImage Shot = Player->grab().toImage();
        EXPECT_EQ(Player->DrawnFrame(), Frame);
        // Scaled to the view by the worker: the frame's colour over the top half of the control.
        EXPECT_EQ(Shot.pixel(24, 3) | 0xFF000000u, ClipFrameColour(Frame));
        EXPECT_EQ(Shot.pixel(47, 20) | 0xFF000000u, kClipKeyColour);
    }
}

// What the worker of a clip posted before another clip was opened, in the same turn of the event
// loop, is not taken for the new clip's frames or its playable range.
TEST_F(AviPlayTest, ResultsOfTheClipBeforeAreDroppedWhenAnotherOpensAtOnce)
{
    TAVIPlay Player;
    Player.SetFileName(Write("cut.avi", {.Frames = 10, .Scale = 60, .Rate = 1, .CutFrom = 1}));
    ASSERT_TRUE(Player.IsOpen());
    // The first clip's worker posts its frames and its short range meanwhile; nothing delivers them.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Player.SetFileName(Write("whole.avi", {.Frames = 10, .Scale = 60, .Rate = 1}));
    ASSERT_TRUE(Player.IsOpen());
    Paint(Player);
    EXPECT_EQ(Player.PlayableFrames(), 10);
    EXPECT_EQ(Player.DrawnFrame(), 0);
}

// A clip cut short plays to the last frame its data holds and ends its range there, that frame
// shown: it neither goes blank nor counts as a damaged clip.
TEST_F(AviPlayTest, AClipCutShortEndsItsRangeOnItsLastFrame)
{
    // A minute a frame: only the test's ticks move the clip on.
    const QByteArray Whole =
        ReadBytes(Write("whole.avi", {.Width = 64, .Height = 32, .Frames = 40, .Scale = 60, .Rate = 1}));
    const qsizetype Frames = Whole.indexOf("movi");
    ASSERT_GT(Frames, 0);
    const QString Cut = Dir.path() + "/cut.avi";
    WriteBytes(Cut, Whole.left(Frames + (Whole.size() - Frames) / 2));
    TAVIPlay Player;
    Player.SetFileName(Cut);
    ASSERT_TRUE(Player.IsOpen());
    EXPECT_EQ(Player.FrameCount(), 40);
    QSignalSpy Failed(&Player, &TAVIPlay::FramesFailed);
    QSignalSpy Stopped(&Player, &TAVIPlay::Stopped);
    Player.SetRepetitions(2);
    Player.SetActive(true);
    QList<int> Drawn;
    for (int Tick = 0; Tick < 100 && Player.GetActive(); ++Tick) {
        // The frame after this one has come, or the clip knows it ends here.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return Player.AheadFrame() == Player.CurrentFrame() + 1 ||
                       Player.PlayableFrames() <= Player.CurrentFrame() + 1;
            },
            120000));
        Paint(Player);
        Drawn.append(Player.DrawnFrame());
        QCoreApplication::processEvents();
        Player.TimerTick();
    }
    EXPECT_FALSE(Player.GetActive());
    EXPECT_EQ(Stopped.count(), 1);
    EXPECT_EQ(Failed.count(), 0);
    const int Last = Player.PlayableFrames() - 1;
    EXPECT_GT(Last, 10);
    EXPECT_LT(Last, 30);
    EXPECT_FALSE(Drawn.contains(-1)) << "no blank frame";
    EXPECT_TRUE(Drawn.contains(Last));
    EXPECT_EQ(Drawn.last(), Last) << "the range ends on the last frame";
    Paint(Player);
    EXPECT_EQ(Player.DrawnFrame(), Last) << "and keeps it shown";
}

TEST_F(AviPlayTest, CorporaClipsPlayOrStayBlank)
{
    const std::vector<CorpusEntry> Entries = CorpusEntries("avi");
    if (Entries.empty())
        GTEST_SKIP() << "the AVI corpora are absent";
    for (const CorpusEntry &Entry : Entries) {
        if (!IsTestInput(Entry))
            continue;
        TAVIPlay Player;
        Player.SetFileName(QString::fromStdString(CorporaDir() + '/' + Entry.Path));
        Player.SetRepetitions(1);
        const int Before = Recording->Formats.size();
        Player.SetActive(true);
        if (Entry.Path != "avi/riffparse/test.avi") {
            // Closed, or open and blank: nothing is shown, nothing breaks.
            TicksToStop(Player, 50);
            Player.grab();
            EXPECT_EQ(Player.DrawnFrame(), -1) << Entry.Path;
            continue;
        }
        ASSERT_TRUE(Player.IsOpen());
        EXPECT_EQ(Player.FrameInterval(), 50);
        // Its sound, 16 kHz mono, goes out whole while the first frame shows: the clip holds 15360
        // samples, a little less than its 20 frames' second.
        ASSERT_EQ(Recording->Formats.size(), Before + 1);
        EXPECT_EQ(Recording->Formats.last().SampleRate, 16000);
        EXPECT_EQ(Recording->Formats.last().Channels, 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Recording->Sounds.last().size() == 15360 * 2; }, 10000))
            << Recording->Sounds.last().size();
        QList<int> Drawn;
        do {
            Paint(Player);
            Drawn.append(Player.DrawnFrame());
            Player.TimerTick();
        } while (Player.GetActive() && Drawn.size() < 40);
        QList<int> Expected;
        for (int Frame = 0; Frame < 20; ++Frame)
            Expected.append(Frame);
        EXPECT_EQ(Drawn, Expected);
    }
}

// Each event, reached by opening, closing, playing to the end or a clip whose frames fail, with a
// body that closes the clip, stops playing, lets the window go while a box runs, or deletes the
// player: the player does what the handler asked and goes on from there.
TEST_F(AviPlayTest, HandlersMayCloseStopOrDestroyThePlayer)
{
    enum class TBody { Close, Stop, Destroy, Delete };
    // Ten minutes a frame: only the test's own ticks move the clips on.
    const QString Clip = Write("clip.avi", {.Frames = 4, .Scale = 600, .Rate = 1});
    const QString Cut = Write("cut.avi", {.Frames = 40, .Scale = 600, .Rate = 1, .CutFrom = 3});
    QPointer<QWidget> Window;
    QPointer<TAVIPlay> Player;
    bool Armed = false;
    const auto Step = [&] {
        Player->TimerTick();
        if (Player)
            Paint(*Player);
        QCoreApplication::processEvents();
    };
    const struct
    {
        const char *Name;
        void (TAVIPlay::*Signal)();
        std::function<void()> Act;
    } Handlers[] = {
        {"Opened", &TAVIPlay::Opened,
         [&] {
             Armed = true;
             Player->SetFileName(Clip);
         }},
        {"Closed", &TAVIPlay::Closed,
         [&] {
             Player->SetFileName(Clip);
             Armed = true;
             Player->Close();
         }},
        {"Started", &TAVIPlay::Started,
         [&] {
             Player->SetFileName(Clip);
             Armed = true;
             Player->SetActive(true);
         }},
        {"Stopped at the end of the range", &TAVIPlay::Stopped,
         [&] {
             Player->SetFileName(Clip);
             Player->SetRepetitions(1);
             Player->SetActive(true);
             Armed = true;
             for (int Tick = 0; Tick < 10 && Player && Player->GetActive(); ++Tick)
                 Player->TimerTick();
         }},
        {"FramesFailed", &TAVIPlay::FramesFailed,
         [&] {
             Player->SetFileName(Cut);
             Player->SetActive(true);
             Armed = true;
             for (int Tick = 0; Tick < 20 && Player && Player->GetActive(); ++Tick)
                 Step();
         }},
    };
    const HandlerTable::TBody<TBody> Bodies[] = {{TBody::Close, "closes the clip"},
                                                 {TBody::Stop, "stops"},
                                                 {TBody::Destroy, "lets the window go"},
                                                 {TBody::Delete, "deletes the player"}};
    HandlerTable::ForEach(Handlers, Bodies, [&](const auto &Handler, const auto &Body) {
        Window = new QWidget;
        Window->resize(100, 100);
        Player = new TAVIPlay(Window);
        Window->show();
        Armed = false;
        int Ran = 0;
        QObject::connect(Player, Handler.Signal, Player, [&, B = Body.Kind] {
            if (!Armed || Ran++)
                return;
            switch (B) {
            case TBody::Close:
                Player->Close();
                break;
            case TBody::Stop:
                Player->Stop();
                break;
            case TBody::Destroy:
                RunBoxWhileClosing(Window);
                break;
            case TBody::Delete:
                delete Player.data();
                break;
            }
        });
        Handler.Act();
        EXPECT_EQ(Ran, 1);
        QCoreApplication::processEvents();
        if (HandlerTable::ControlGone(Body.Kind == TBody::Destroy || Body.Kind == TBody::Delete, Player,
                                      Window))
            return;
        ASSERT_FALSE(Player.isNull());
        EXPECT_FALSE(Player->GetActive()) << "a player told to stop or close does not play";
        EXPECT_FALSE(Player->FrameTimer().isActive());
        if (Body.Kind == TBody::Close)
            EXPECT_FALSE(Player->IsOpen());
        // The player still opens and plays its range once to its end.
        Player->Close();
        Player->Open();
        ASSERT_TRUE(Player->IsOpen());
        Player->SetRepetitions(1);
        Player->SetActive(true);
        EXPECT_GT(TicksToStop(*Player, 100), 0);
        EXPECT_FALSE(Player->GetActive());
        delete Window.data();
    });
}

} // namespace
