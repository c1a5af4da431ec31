// The AVI layer on clips the test writes through FFmpeg's muxer, on damaged copies of them and on the
// corpora's clips: frames by number, sound by sample, and the conversions between them.
#include "platform/av/AviFile.h"
#include "common/AviClips.h"
#include "common/TestFiles.h"
#include "corpora/Manifest.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

class AviFileTest : public ::testing::Test
{
protected:
    QString Write(const QString &Name, const TTestClip &Clip)
    {
        const QString Path = Dir.path() + '/' + Name;
        EXPECT_TRUE(WriteTestClip(Path, Clip)) << Name.toStdString();
        return Path;
    }
    QTemporaryDir Dir;
};

int FrameNumberShown(const QImage &Frame)
{
    return ClipFrameOfColour(Frame.pixel(0, 0));
}

std::int16_t SampleAt(const QByteArray &Sound, int Index, int Channels = 1)
{
    std::int16_t Value;
    std::memcpy(&Value, Sound.constData() + Index * 2 * Channels, 2);
    return Value;
}

TEST_F(AviFileTest, FramesComeByNumberInAnyOrder)
{
    auto File = TAviFile::Open(Write("clip.avi", {.Frames = 90, .Rate = 15}));
    ASSERT_TRUE(File);
    EXPECT_EQ(File->Video().FrameCount, 90);
    EXPECT_EQ(QSize(File->Video().Width, File->Video().Height), QSize(8, 4));
    EXPECT_EQ(File->Video().Scale, 1);
    EXPECT_EQ(File->Video().Rate, 15);
    EXPECT_FALSE(File->HasAudio());
    EXPECT_TRUE(File->ReadAudio(0, 100).isEmpty());
    // Forward by one, a jump forward past the decoding window, back, the same frame again.
    for (const int Index : {0, 1, 2, 80, 3, 3, 89, 0}) {
        const QImage Frame = File->GetFrame(Index);
        ASSERT_FALSE(Frame.isNull()) << Index;
        EXPECT_EQ(FrameNumberShown(Frame), Index);
        EXPECT_EQ(Frame.pixel(7, 0), ClipFrameColour(Index)) << Index;
        EXPECT_EQ(Frame.pixel(0, 3), kClipKeyColour) << "the bottom row of frame " << Index;
    }
    for (const int Outside : {-1, 90, INT_MAX})
        EXPECT_TRUE(File->GetFrame(Outside).isNull()) << Outside;
}

TEST_F(AviFileTest, SoundComesBySampleInStepWithTheFrames)
{
    auto File =
        TAviFile::Open(Write("sound.avi", {.Frames = 10, .Rate = 25, .SampleRate = 8000, .Channels = 2}));
    ASSERT_TRUE(File);
    ASSERT_TRUE(File->HasAudio());
    EXPECT_EQ(File->Audio().SampleRate, 8000);
    EXPECT_EQ(File->Audio().Channels, 2);
    EXPECT_EQ(File->VideoFrameToTime(3), 120);
    EXPECT_EQ(File->AudioTimeToSample(120), 960);
    // A seek, a read that goes on from there, a read across a chunk boundary, one back at the start.
    for (const std::int64_t Start : {960, 1060, 300, 0}) {
        const QByteArray Sound = File->ReadAudio(Start, 100);
        ASSERT_EQ(Sound.size(), 100 * 4) << Start;
        for (int I = 0; I < 100; ++I) {
            ASSERT_EQ(SampleAt(Sound, I, 2), ClipSampleValue(Start + I)) << "sample " << Start + I;
            ASSERT_EQ(SampleAt(Sound.mid(2), I, 2), ClipSampleValue(Start + I)) << "right channel";
        }
    }
    // 10 frames at 25 a second hold 3200 samples: a read past them gives what there is.
    EXPECT_EQ(File->ReadAudio(3150, 100).size(), 50 * 4);
    EXPECT_TRUE(File->ReadAudio(3200, 100).isEmpty());
}

TEST_F(AviFileTest, FilesThatAreNoPlayableClipStayClosed)
{
    const QString Clip = Write("good.avi", {.Frames = 3});
    QFile::copy(Clip, Dir.path() + "/copy.avi");
    const struct
    {
        const char *Name;
        QByteArray Bytes;
    } Cases[] = {{"empty.avi", {}},
                 {"text.avi", "just some text, no RIFF"},
                 {"header.avi", QByteArray("RIFF\x10\0\0\0AVI LIST", 16)}};
    for (const auto &C : Cases) {
        const QString Path = Dir.path() + '/' + C.Name;
        WriteBytes(Path, C.Bytes);
        EXPECT_FALSE(TAviFile::Open(Path)) << C.Name;
    }
    EXPECT_FALSE(TAviFile::Open(Dir.path() + "/missing.avi"));
    EXPECT_TRUE(TAviFile::Open(Dir.path() + "/copy.avi"));
}

// Frames are numbered in the order the decoder shows them, as the ffmpeg program numbers the frames
// it writes out: played in order and reached by any jump, frame i is the one that shows i, also in a
// clip whose B-frames are stored after the frame they come before.
TEST_F(AviFileTest, FramesAreNumberedInTheOrderTheyAreShown)
{
    const struct
    {
        const char *Name;
        TEncodedClip Clip;
    } Cases[] = {
        {"mpeg4 with B-frames", {.Codec = AV_CODEC_ID_MPEG4, .Frames = 200, .KeyInterval = 50, .BFrames = 2}},
        {"mpeg4", {.Codec = AV_CODEC_ID_MPEG4, .Frames = 120, .KeyInterval = 12}},
        {"mjpeg", {.Codec = AV_CODEC_ID_MJPEG, .Frames = 60}}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString Path = Dir.path() + "/encoded.avi";
        ASSERT_TRUE(WriteEncodedClip(Path, Case.Clip));
        auto File = TAviFile::Open(Path);
        ASSERT_TRUE(File);
        ASSERT_EQ(File->Video().FrameCount, Case.Clip.Frames);
        std::vector<int> Shown;
        for (int Index = 0; Index < Case.Clip.Frames; ++Index)
            Shown.push_back(EncodedFrameNumber(File->GetFrame(Index)));
        std::vector<int> Expected(std::size_t(Case.Clip.Frames));
        std::iota(Expected.begin(), Expected.end(), 0);
        EXPECT_EQ(Shown, Expected) << "played in order";
        const int Last = Case.Clip.Frames - 1;
        for (const int Index : {49, 51, 0, Last, 100 % Case.Clip.Frames, 48, 50, 10, Last - 1, 1})
            EXPECT_EQ(EncodedFrameNumber(File->GetFrame(Index)), Index) << "a jump to " << Index;
    }
    const auto Raw = TAviFile::Open(Write("raw.avi", {.Frames = 60}));
    ASSERT_TRUE(Raw);
    for (const int Index : {0, 1, 49, 51, 59, 48})
        EXPECT_EQ(ClipFrameOfColour(Raw->GetFrame(Index).pixel(0, 0)), Index);
}

// A file cut short ends with the last frame it holds: asked for a frame past it, the clip hands out
// that last frame and says how many frames it plays. Frames that are there but fail to decode do not
// end it (below).
TEST_F(AviFileTest, AClipCutShortEndsWithItsLastFrame)
{
    for (const bool Encoded : {false, true}) {
        SCOPED_TRACE(Encoded ? "mpeg4 with B-frames" : "uncompressed");
        const QString Whole = Dir.path() + "/whole.avi";
        if (Encoded)
            ASSERT_TRUE(WriteEncodedClip(Whole, {.Frames = 100, .KeyInterval = 25, .BFrames = 2}));
        else
            ASSERT_TRUE(WriteTestClip(Whole, {.Width = 64, .Height = 32, .Frames = 100}));
        // Cut in the middle of the frames' data, the headers before it whole.
        const QByteArray Bytes = ReadBytes(Whole);
        const qsizetype Frames = Bytes.indexOf("movi");
        ASSERT_GT(Frames, 0);
        const QString Cut = Dir.path() + "/cut.avi";
        WriteBytes(Cut, Bytes.left(Frames + (Bytes.size() - Frames) / 2));
        auto File = TAviFile::Open(Cut);
        ASSERT_TRUE(File);
        EXPECT_EQ(File->Video().FrameCount, 100) << "as the header says";
        auto Number = [&](const QImage &Frame) {
            return Encoded ? EncodedFrameNumber(Frame) : ClipFrameOfColour(Frame.pixel(0, 0));
        };
        // Frames come in order to the cut; a B-frame lost in it is shown by the next frame held.
        int Index = 0;
        while (Index < 100 && File->PlayableFrames() == 100) {
            const QImage Frame = File->GetFrame(Index);
            ASSERT_FALSE(Frame.isNull()) << Index;
            if (File->PlayableFrames() == 100)
                EXPECT_GE(Number(Frame), Index);
            ++Index;
        }
        const int Playable = File->PlayableFrames();
        EXPECT_GT(Playable, 30);
        EXPECT_LT(Playable, 100);
        EXPECT_FALSE(File->GetFrame(Playable - 1).isNull());
        EXPECT_TRUE(File->GetFrame(Playable).isNull()) << "past the last frame the data holds";
    }
}

// A read that fails in the middle of the data (here one given up at the deadline, its source too slow)
// fails that frame, and is not taken for the end of the clip: the clip keeps its frames.
TEST_F(AviFileTest, AReadThatFailsIsNoEndOfTheClip)
{
    // 8 x 4 frames: chunks of 8 bytes and 96 of pixels.
    const QByteArray Whole = ReadBytes(Write("whole.avi", {.Frames = 20}));
    const qsizetype Frames = Whole.indexOf("movi");
    ASSERT_GT(Frames, 0);
    // The headers and ten frames at once, then a byte every half second: the fetch of frame 10 gives
    // up inside the chunk's 8-byte header, where the reader sees no more data.
    TSlowPipe Source(Dir.path() + "/slow.avi", Whole, Frames + 4 + 10 * (8 + 96),
                     std::chrono::milliseconds(500));
    auto File = TAviFile::Open(Dir.path() + "/slow.avi");
    ASSERT_TRUE(File);
    for (int Index = 0; Index < 10; ++Index)
        EXPECT_EQ(FrameNumberShown(File->GetFrame(Index)), Index);
    EXPECT_TRUE(File->GetFrame(10).isNull());
    EXPECT_EQ(File->PlayableFrames(), 20);
}

// Data that comes slowly (a slow share, a machine busy elsewhere): a fetch that waits longer than its
// limit of work, but not past its limit of waiting, still gets its frame.
TEST_F(AviFileTest, AFetchWhoseDataComesSlowlyStillGetsItsFrame)
{
    const QByteArray Whole = ReadBytes(Write("whole.avi", {.Frames = 12}));
    const qsizetype Frames = Whole.indexOf("movi");
    ASSERT_GT(Frames, 0);
    // Ten frames at once, then a byte every 30 ms: frame 10's 104 bytes take about three seconds.
    TSlowPipe Source(Dir.path() + "/slow.avi", Whole, Frames + 4 + 10 * (8 + 96), std::chrono::milliseconds(30));
    auto File = TAviFile::Open(Dir.path() + "/slow.avi");
    ASSERT_TRUE(File);
    for (int Index = 0; Index < 10; ++Index)
        EXPECT_EQ(FrameNumberShown(File->GetFrame(Index)), Index);
    EXPECT_EQ(FrameNumberShown(File->GetFrame(10)), 10);
}

// A frame that cannot be decoded fails, and asking for it again fails at once; the good frames still
// come after it.
TEST_F(AviFileTest, FailedFramesFailAgainAndLeaveTheGoodOnes)
{
    auto Clip = TAviFile::Open(Write("cut.avi", {.Frames = 8, .CutFrom = 4}));
    ASSERT_TRUE(Clip);
    EXPECT_TRUE(Clip->GetFrame(5).isNull());
    EXPECT_TRUE(Clip->GetFrame(5).isNull());
    const QImage Good = Clip->GetFrame(2);
    ASSERT_FALSE(Good.isNull());
    EXPECT_EQ(Good.pixel(0, 0), ClipFrameColour(2));
    EXPECT_TRUE(Clip->GetFrame(6).isNull());
    EXPECT_EQ(Clip->GetFrame(3).pixel(0, 0), ClipFrameColour(3));
}

// Every cut of a clip with sound, and copies with bytes overwritten through the headers and the data:
// each opens or not, and every frame and all its sound are asked for; nothing may crash or hang.
TEST_F(AviFileTest, DamagedClipsNeverCrashOrHang)
{
    const QByteArray Whole = ReadBytes(Write("whole.avi", {.Frames = 6, .SampleRate = 8000}));
    ASSERT_NE(Whole, kMissingFile);
    QList<QByteArray> Damaged;
    for (qsizetype Cut = 0; Cut < Whole.size(); Cut += std::max<qsizetype>(1, Whole.size() / 61))
        Damaged.append(Whole.left(Cut));
    // Densely through the headers, sparsely through the data.
    for (qsizetype At = 8; At + 4 <= Whole.size(); At += At < 2048 ? 29 : 251) {
        QByteArray Copy = Whole;
        Copy.replace(At, 4, "\xff\xff\xff\x7f");
        Damaged.append(Copy);
    }
    const QString Path = Dir.path() + "/damaged.avi";
    for (const QByteArray &Bytes : std::as_const(Damaged)) {
        WriteBytes(Path, Bytes);
        auto Clip = TAviFile::Open(Path);
        if (!Clip)
            continue;
        for (int Frame = 0; Frame < std::min(Clip->Video().FrameCount, 8); ++Frame)
            Clip->GetFrame(Frame);
        Clip->ReadAudio(0, 4000);
        Clip->ReadAudio(100, 10);
    }
}

TEST_F(AviFileTest, CorporaClipsPlayOrStayClosed)
{
    const std::vector<CorpusEntry> Entries = CorpusEntries("avi");
    if (Entries.empty())
        GTEST_SKIP() << "the AVI corpora are absent";
    for (const CorpusEntry &Entry : Entries) {
        if (!IsTestInput(Entry))
            continue;
        const QString Path = QString::fromStdString(CorporaDir() + '/' + Entry.Path);
        auto Clip = TAviFile::Open(Path);
        if (Entry.Path == "avi/riffparse/test.avi") {
            ASSERT_TRUE(Clip);
            EXPECT_EQ(Clip->Video().FrameCount, 20);
            EXPECT_EQ(QSize(Clip->Video().Width, Clip->Video().Height), QSize(32, 24));
            for (int Frame = 0; Frame < 20; ++Frame)
                EXPECT_FALSE(Clip->GetFrame(Frame).isNull()) << Frame;
            ASSERT_TRUE(Clip->HasAudio());
            EXPECT_EQ(Clip->Audio().SampleRate, 16000);
            EXPECT_EQ(Clip->Audio().Channels, 1);
            EXPECT_EQ(Clip->ReadAudio(0, 1000).size(), 2000);
            continue;
        }
        if (Entry.Expectation == "valid")
            ADD_FAILURE() << Entry.Path << " is labelled valid and has no expectation here";
        // An audio-only clip has nothing to play; the header-only samples may open, and show nothing.
        if (Entry.Path == "avi/riffparse/mp3.avi") {
            EXPECT_FALSE(Clip) << Entry.Path;
        }
        if (Clip) {
            for (int Frame = 0; Frame < std::min(Clip->Video().FrameCount, 50); ++Frame)
                Clip->GetFrame(Frame);
            Clip->ReadAudio(0, 10000);
        }
    }
}

} // namespace
