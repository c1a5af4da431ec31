// The animated GIF control: its decoder on files written by the GIF writer and on bytes made here,
// composition with disposals and transparency, the animation driven tick by tick, and the
// corpora's GIF files against Qt's own reader.

#include "viewer/controls/GIFPlayer.h"
#include "common/GIFLiteralLZW.h"
#include "common/TestFiles.h"
#include "tools/controls/WindowClosing.h"
#include "viewer/controls/GIFFrameTesting.h"
#include "viewer/controls/GIFWriter.h"

#include "common/HandlerTable.h"
#include "corpora/Manifest.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Stream.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kClear = qRgba(0, 0, 0, 0);

QImage Filled(int Width, int Height, QRgb Color)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Color);
    return Image;
}

TBytes Written(std::vector<TFrameInfo> Frames, int LoopCount = 0, bool SharedPalette = true)
{
    GIFFrameList List;
    List.Frames = std::move(Frames);
    List.LoopCount = std::uint16_t(LoopCount);
    List.SharedPalette = SharedPalette;
    TMemoryStream Stream;
    EXPECT_TRUE(WriteGIFStream(List, Stream));
    return Stream.Data();
}

// The writer puts the loop block into every file of several frames; a file without it plays once.
TBytes WithoutLoopBlock(TBytes Bytes)
{
    const TBytes Block = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const auto At = std::search(Bytes.begin(), Bytes.end(), Block.begin(), Block.end());
    EXPECT_NE(At, Bytes.end());
    Bytes.erase(At, At + 19);
    return Bytes;
}

void Put16(TBytes &Bytes, int Value)
{
    Bytes.push_back(std::uint8_t(Value));
    Bytes.push_back(std::uint8_t(Value >> 8));
}

// A GIF made byte by byte: a global table of four colours (black, red, green, blue).
struct THandGIF
{
    TBytes Bytes;

    THandGIF(int Width, int Height)
    {
        const std::string Header = "GIF89a";
        Bytes.assign(Header.begin(), Header.end());
        Put16(Bytes, Width);
        Put16(Bytes, Height);
        Bytes.insert(Bytes.end(), {0x81, 0, 0});
        Bytes.insert(Bytes.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    }
    THandGIF &Control(int Disposal, int DelayHundredths, int TransparentIndex = -1)
    {
        Bytes.insert(Bytes.end(), {0x21, 0xF9, 4});
        Bytes.push_back(std::uint8_t(Disposal << 2 | (TransparentIndex >= 0 ? 1 : 0)));
        Put16(Bytes, DelayHundredths);
        Bytes.push_back(std::uint8_t(std::max(TransparentIndex, 0)));
        Bytes.push_back(0);
        return *this;
    }
    THandGIF &Descriptor(int Left, int Top, int Width, int Height, bool Interlaced = false)
    {
        Bytes.push_back(0x2C);
        Put16(Bytes, Left);
        Put16(Bytes, Top);
        Put16(Bytes, Width);
        Put16(Bytes, Height);
        Bytes.push_back(Interlaced ? 0x40 : 0);
        return *this;
    }
    THandGIF &Image(int Left, int Top, int Width, int Height, const std::vector<int> &Pixels, int MinSize = 2,
                    bool Interlaced = false)
    {
        Descriptor(Left, Top, Width, Height, Interlaced);
        const TBytes Data = LiteralLZW(Pixels, MinSize);
        Bytes.insert(Bytes.end(), Data.begin(), Data.end());
        return *this;
    }
    // A frame of one colour index.
    THandGIF &Solid(int Left, int Top, int Width, int Height, int Index)
    {
        return Image(Left, Top, Width, Height, std::vector<int>(std::size_t(Width * Height), Index));
    }
    THandGIF &Raw(const TBytes &More)
    {
        Bytes.insert(Bytes.end(), More.begin(), More.end());
        return *this;
    }
    TBytes Done() const
    {
        TBytes Result = Bytes;
        Result.push_back(0x3B);
        return Result;
    }
};

bool Load(TGIFPlayer &Player, const TBytes &Bytes)
{
    TMemoryStream Stream(Bytes);
    return Player.LoadFromStream(Stream);
}

// The first pixel where Actual differs from Expected, as text; empty when they agree.
std::string Difference(const QImage &Actual, const QImage &Expected, bool OpaqueOnly = false)
{
    if (Actual.size() != Expected.size())
        return "size " + std::to_string(Actual.width()) + "x" + std::to_string(Actual.height()) +
               " instead of " + std::to_string(Expected.width()) + "x" + std::to_string(Expected.height());
    for (int Y = 0; Y < Actual.height(); ++Y)
        for (int X = 0; X < Actual.width(); ++X) {
            const QRgb A = Actual.pixel(X, Y), E = Expected.pixel(X, Y);
            if (OpaqueOnly && qAlpha(E) == 0)
                continue;
            if (A != E)
                return "at " + std::to_string(X) + "," + std::to_string(Y) + ": " +
                       QString::number(A, 16).toStdString() + " instead of " +
                       QString::number(E, 16).toStdString();
        }
    return {};
}

// A picture of Width x Height with the given rows of colours.
QImage Pixels(int Width, int Height, const std::vector<QRgb> &Colors)
{
    QImage Image(Width, Height, QImage::Format_ARGB32);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Image.setPixel(X, Y, Colors[std::size_t(Y * Width + X)]);
    return Image;
}

// A shown player in a parent, as the windows host it: animation steps paint at once.
struct TShownPlayer
{
    QWidget Parent;
    TGIFPlayer *Player = new TGIFPlayer(&Parent);
    TShownPlayer()
    {
        Parent.resize(200, 200);
        Parent.show();
    }
};

// Runs the animation tick by tick, as the timer would, until it stops or MaxTicks pass; returns the
// ticks that ran.
int TickUntilStopped(TGIFPlayer &Player, int MaxTicks)
{
    int Ticks = 0;
    while (Player.AnimationTimer() && Ticks < MaxTicks) {
        Player.AnimationTimer()->Timer();
        ++Ticks;
    }
    return Ticks;
}

} // namespace

TEST(GIFPlayer, DecodesWhatTheWriterWrote)
{
    QImage Pattern(5, 9, QImage::Format_RGB32);
    for (int Y = 0; Y < Pattern.height(); ++Y)
        for (int X = 0; X < Pattern.width(); ++X)
            Pattern.setPixel(X, Y, qRgb(X * 50, Y * 25, (X + Y) * 10));
    TFrameInfo Interlaced = FrameOf(Pattern, 0, 0, 70);
    Interlaced.Interlaced = true;
    TFrameInfo Second = FrameOf(Filled(2, 3, kBlue), 3, 6, 130, 3);
    Second.Comment = "second";
    const TBytes Bytes = Written({Interlaced, Second}, 5, false);

    TShownPlayer Shown;
    TGIFPlayer &Player = *Shown.Player;
    ASSERT_TRUE(Load(Player, Bytes));
    EXPECT_EQ(Player.Version(), TGIFVersion::gvGIF89a);
    EXPECT_EQ(Player.FrameCount(), 2);
    EXPECT_TRUE(Player.IsAnimated());
    EXPECT_EQ(Player.LoopCount(), 5);
    EXPECT_EQ(Player.GIFWidth(), 5);
    EXPECT_EQ(Player.GIFHeight(), 9);
    EXPECT_TRUE(Player.Frame(1).Interlaced);
    EXPECT_EQ(Player.Frame(1).Delay, 70);
    EXPECT_EQ(Player.Frame(2).Delay, 130);
    EXPECT_EQ(Player.Frame(2).Disposal, 3);
    EXPECT_EQ(Player.Frame(2).Left, 3);
    EXPECT_EQ(Player.Frame(2).Top, 6);
    EXPECT_EQ(Player.Frame(2).Comment, "second");
    EXPECT_EQ(Difference(Player.Composite(), Pattern.convertToFormat(QImage::Format_ARGB32)), "");
    EXPECT_EQ(Difference(Player.FirstFrameBitmap(), Pattern), "");

    Player.SetCurrentFrame(2);
    QImage Expected = Pattern.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 6; Y < 9; ++Y)
        for (int X = 3; X < 5; ++X)
            Expected.setPixel(X, Y, kBlue);
    EXPECT_EQ(Difference(Player.Composite(), Expected), "");
}

TEST(GIFPlayer, InterlacedFramesOfEveryHeightGetAllTheirRows)
{
    for (int Height = 1; Height <= 17; ++Height) {
        std::vector<int> Rows;
        // The rows in the order an interlaced file stores them, each row its own colour index.
        for (int Pass = 0; Pass < 4; ++Pass) {
            static constexpr int Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
            for (int Y = Start[Pass]; Y < Height; Y += Step[Pass])
                Rows.insert(Rows.end(), 2, Y % 4);
        }
        TGIFPlayer Player;
        ASSERT_TRUE(Load(Player, THandGIF(2, Height).Image(0, 0, 2, Height, Rows, 2, true).Done()));
        const QRgb Colors[4] = {kBlack, kRed, kGreen, kBlue};
        for (int Y = 0; Y < Height; ++Y)
            EXPECT_EQ(Player.Composite().pixel(1, Y), Colors[Y % 4]) << "row " << Y << " of " << Height;
    }
}

// Frame 1 fills the screen red; the later frames show each disposal method on the composed pixels.
TEST(GIFPlayer, DisposalsActOnTheComposedPicture)
{
    const TBytes Bytes = THandGIF(3, 2)
                             .Control(1, 0)
                             .Solid(0, 0, 3, 2, 1)
                             .Control(3, 0)
                             .Solid(1, 0, 2, 1, 2) // green over the top right, then restored
                             .Control(2, 0)
                             .Solid(0, 1, 1, 1, 3) // blue at the bottom left, then background
                             .Control(0, 0)
                             .Solid(2, 1, 1, 1, 3)
                             .Done();
    TShownPlayer Shown;
    TGIFPlayer &Player = *Shown.Player;
    ASSERT_TRUE(Load(Player, Bytes));
    const QRgb R = kRed, G = kGreen, B = kBlue, K = kBlack;
    EXPECT_EQ(Difference(Player.Composite(), Pixels(3, 2, {R, R, R, R, R, R})), "");
    Player.SetAnimate(true);
    Player.SetLoop(true);
    ASSERT_NE(Player.AnimationTimer(), nullptr);
    const std::vector<std::vector<QRgb>> Steps = {
        {R, R, R, R, R, R}, // the first tick leaves frame 1 shown
        {R, G, G, R, R, R}, // frame 2
        {R, R, R, B, R, R}, // frame 2 restored what it covered, frame 3 drawn
        {R, R, R, K, R, B}, // frame 3 cleared to black, frame 4 drawn
        {R, R, R, R, R, R}, // frame 4 keeps, frame 1 covers everything again
        {R, G, G, R, R, R},
    };
    for (std::size_t Step = 0; Step < Steps.size(); ++Step) {
        Player.AnimationTimer()->Timer();
        EXPECT_EQ(Difference(Player.Composite(), Pixels(3, 2, Steps[Step])), "") << "step " << Step;
    }
}

TEST(GIFPlayer, TransparentPixelsLeaveWhatLiesBelow)
{
    // Frame 2 is transparent at index 0; disposal 2 of a transparent picture clears to transparent.
    const TBytes Bytes = THandGIF(2, 2)
                             .Control(2, 0, 0)
                             .Image(0, 0, 2, 2, {0, 1, 2, 0})
                             .Control(1, 0, 0)
                             .Image(0, 0, 2, 2, {3, 0, 0, 0})
                             .Done();
    TShownPlayer Shown;
    TGIFPlayer &Player = *Shown.Player;
    ASSERT_TRUE(Load(Player, Bytes));
    EXPECT_EQ(Difference(Player.Composite(), Pixels(2, 2, {kClear, kRed, kGreen, kClear})), "");
    EXPECT_EQ(Difference(Player.FirstFrameBitmap(), Pixels(2, 2, {kBlack, kRed, kGreen, kBlack})), "")
        << "the first frame's bitmap has no transparency";
    Player.SetCurrentFrame(2);
    EXPECT_EQ(Difference(Player.Composite(), Pixels(2, 2, {kBlue, kClear, kClear, kClear})), "");
}

// A frame whose data ends early keeps what it drew: an opaque frame's missing pixels take index 0,
// a transparent frame's are transparent. A frame the file's end cuts off is dropped, and the frames
// complete before it stay.
TEST(GIFPlayer, FrameDataEndingEarlyKeepsWhatWasDecodedAndACutFrameIsDropped)
{
    for (const bool Transparent : {false, true}) {
        THandGIF Hand(4, 1);
        if (Transparent)
            Hand.Control(0, 0, 3);
        const TBytes Bytes = Hand.Image(0, 0, 4, 1, {1}).Bytes;
        TGIFPlayer Player;
        ASSERT_TRUE(Load(Player, Bytes)) << Transparent;
        ASSERT_EQ(Player.FrameCount(), 1);
        const QRgb Missing = Transparent ? kClear : kBlack;
        EXPECT_EQ(Difference(Player.Composite(), Pixels(4, 1, {kRed, Missing, Missing, Missing})), "")
            << "transparent " << Transparent;
    }

    THandGIF Hand(4, 1);
    TBytes Bytes = Hand.Image(0, 0, 4, 1, {1, 1, 1, 1}).Image(0, 0, 4, 1, {2, 2, 2, 2}).Bytes;
    // Keep the second frame's minimum code size, block length and first byte.
    Bytes.resize(Bytes.size() - LiteralLZW({2, 2, 2, 2}, 2).size() + 3);
    TGIFPlayer Player;
    ASSERT_TRUE(Load(Player, Bytes));
    EXPECT_EQ(Player.FrameCount(), 1);
    EXPECT_EQ(Difference(Player.Composite(), Pixels(4, 1, {kRed, kRed, kRed, kRed})), "");
}

// Damaged files: what must be refused, and what keeps the frames read before the damage.
TEST(GIFPlayer, DamagedFilesKeepTheFramesBeforeTheDamage)
{
    const TBytes Two = THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Solid(0, 0, 2, 2, 2).Done();
    const TBytes FirstFrameEnd = THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Bytes;
    auto Cut = [](TBytes Bytes, std::size_t Size) {
        Bytes.resize(std::min(Size, Bytes.size()));
        return Bytes;
    };
    auto WithBadCodeSize = [](int MinSize) {
        THandGIF Hand(2, 1);
        Hand.Descriptor(0, 0, 2, 1).Raw({std::uint8_t(MinSize), 2, 0xFF, 0xFF, 0});
        return Hand.Solid(0, 0, 2, 1, 3).Done();
    };
    struct TCase
    {
        const char *Name;
        TBytes Bytes;
        bool Loaded;
        int Frames;
    };
    const std::vector<TCase> Cases = {
        {"empty", {}, false, 0},
        {"no signature", {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, false, 0},
        {"cut in the screen descriptor", Cut(Two, 9), false, 0},
        {"cut in the global table", Cut(Two, 20), false, 0},
        {"zero-width frame", THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Descriptor(0, 0, 0, 2).Raw({2, 0}).Done(),
         false, 0},
        {"zero-height frame", THandGIF(2, 2).Descriptor(0, 0, 2, 0).Raw({2, 0}).Done(), false, 0},
        {"cut in the second descriptor", Cut(Two, FirstFrameEnd.size() + 5), true, 1},
        {"cut before the second frame's data", Cut(Two, FirstFrameEnd.size() + 10), true, 1},
        {"cut in a graphic control extension",
         Cut(THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Control(0, 5).Done(), FirstFrameEnd.size() + 4), true, 1},
        {"frame wider than 16384",
         THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Solid(0, 0, 16385, 1, 2).Solid(0, 0, 1, 1, 2).Done(), true, 1},
        {"frame higher than 16384",
         THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Descriptor(0, 0, 1, 16385).Raw({2, 0}).Done(), true, 1},
        {"frame past the memory budget",
         THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Descriptor(60000, 60000, 16, 16).Raw({2, 0}).Done(), true, 1},
        {"screen past the memory budget", THandGIF(65535, 65535).Solid(0, 0, 1, 1, 1).Done(), false, 0},
        {"large screen without frames", THandGIF(11000, 11000).Done(), false, 0},
        {"minimum code size 12", WithBadCodeSize(12), true, 2},
        {"minimum code size 15", WithBadCodeSize(15), true, 2},
        {"codes past the table", THandGIF(3, 1).Descriptor(0, 0, 3, 1).Raw({2, 2, 0xFF, 0xFF, 0}).Done(),
         true, 1},
    };
    for (const TCase &Case : Cases) {
        TGIFPlayer Player;
        EXPECT_EQ(Load(Player, Case.Bytes), Case.Loaded) << Case.Name;
        EXPECT_EQ(Player.FrameCount(), Case.Frames) << Case.Name;
        EXPECT_EQ(Player.IsEmpty(), !Case.Loaded) << Case.Name;
        if (!Case.Loaded) {
            EXPECT_TRUE(Player.Composite().isNull()) << Case.Name;
        }
    }
}

TEST(GIFPlayer, CodeSizesPastTheTableLeaveTheFrameUndecoded)
{
    for (const int MinSize : {12, 13, 15}) {
        THandGIF Hand(2, 1);
        Hand.Descriptor(0, 0, 2, 1).Raw({std::uint8_t(MinSize), 4, 0xFF, 0xFF, 0xFF, 0xFF, 0});
        TGIFPlayer Player;
        ASSERT_TRUE(Load(Player, Hand.Done())) << MinSize;
        EXPECT_EQ(Difference(Player.Composite(), Pixels(2, 1, {kBlack, kBlack})), "") << MinSize;
    }
}

TEST(GIFPlayer, IndicesPastTheFilesTableAreBlack)
{
    // A two-entry global table, pixels with indices 1 and 200.
    TBytes Bytes = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 1, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 255};
    THandGIF Hand(0, 0);
    Hand.Bytes = Bytes;
    TGIFPlayer Player;
    ASSERT_TRUE(Load(Player, Hand.Image(0, 0, 2, 1, {1, 200}, 8).Done()));
    EXPECT_EQ(Player.Version(), TGIFVersion::gvGIF87a);
    EXPECT_EQ(Difference(Player.Composite(), Pixels(2, 1, {kBlue, kBlack})), "");
}

// The composite covers the frames' area only: a logical screen far larger than its frames costs
// nothing, and a frame too large to compose whole is composed on every Step-th pixel.
TEST(GIFPlayer, WhatIsComposedIsSizedByTheFramesNotTheScreen)
{
    {
        QWidget Parent;
        auto *Player = new TGIFPlayer(&Parent);
        ASSERT_TRUE(Load(*Player, THandGIF(11000, 11000).Solid(0, 0, 200, 200, 1).Done()));
        EXPECT_EQ(Player->GIFWidth(), 11000);
        EXPECT_EQ(Player->KeptComposite().size(), QSize(200, 200));
        // Shown stretched, the frame keeps its place in the screen, the rest is black.
        Player->SetStretch(true);
        Player->resize(110, 110);
        const QImage Shot = Player->grab().toImage();
        EXPECT_EQ(Shot.pixel(0, 0), kRed);
        EXPECT_EQ(Shot.pixel(5, 5), kBlack);
        EXPECT_EQ(Shot.pixel(109, 109), kBlack);
    }
    {
        // One frame of 10000 x 10000 whose data ends at once: the rest of the frame is one colour, so
        // the composite keeps no more than the megapixel always allowed, not what the frame's size
        // would.
        TGIFPlayer Player;
        ASSERT_TRUE(Load(
            Player, THandGIF(10000, 10000).Descriptor(0, 0, 10000, 10000).Raw({2, 2, 0x44, 0x01, 0}).Done()));
        EXPECT_EQ(Player.KeptComposite().size(), QSize(1000, 1000));
        EXPECT_EQ(Player.KeptComposite().pixel(0, 0), kBlack);
    }
    {
        // Two small frames at opposite corners of 2000 x 2000: every second pixel is kept.
        TGIFPlayer Player;
        ASSERT_TRUE(
            Load(Player, THandGIF(2000, 2000).Solid(0, 0, 2, 2, 1).Solid(1998, 1998, 2, 2, 3).Done()));
        EXPECT_EQ(Player.KeptComposite().size(), QSize(1000, 1000));
        Player.SetCurrentFrame(2);
        const QImage Screen = Player.Composite();
        ASSERT_EQ(Screen.size(), QSize(2000, 2000));
        EXPECT_EQ(Screen.pixel(0, 0), kRed);
        EXPECT_EQ(Screen.pixel(1000, 1000), kBlack);
        EXPECT_EQ(Screen.pixel(1999, 1999), kBlue);
    }
}

// The decoder composes frame 1 on the thread that decodes (the pane's loader thread); the control
// shows that composite without composing again on the user-interface thread.
TEST(GIFPlayer, FrameOneIsComposedByTheDecodingThread)
{
    const TBytes Bytes = THandGIF(3, 2).Solid(0, 0, 3, 2, 2).Solid(1, 0, 1, 1, 1).Done();
    TGIFFile File;
    bool Decoded = false;
    std::thread Loader([&] { Decoded = DecodeGIFFile(Bytes, File); });
    Loader.join();
    ASSERT_TRUE(Decoded);
    ASSERT_FALSE(File.Composite.isNull());
    const qint64 Key = File.Composite.cacheKey();
    TGIFPlayer Player;
    ASSERT_TRUE(Player.LoadDecoded(
        QByteArray(reinterpret_cast<const char *>(Bytes.data()), qsizetype(Bytes.size())), std::move(File)));
    EXPECT_EQ(Player.KeptComposite().cacheKey(), Key);
    EXPECT_EQ(Difference(Player.Composite(), Pixels(3, 2, {kGreen, kGreen, kGreen, kGreen, kGreen, kGreen})),
              "");
    // A file without frames is refused by both ways in, and nothing is kept.
    TGIFFile Empty;
    EXPECT_FALSE(DecodeGIFFile(THandGIF(11000, 11000).Done(), Empty));
    EXPECT_TRUE(Empty.Composite.isNull());
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("without-frames.gif");
    const TBytes NoFrames = THandGIF(11000, 11000).Done();
    QFile Out(Path);
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(reinterpret_cast<const char *>(NoFrames.data()), qsizetype(NoFrames.size()));
    Out.close();
    EXPECT_FALSE(Player.LoadFromFile(Path));
    EXPECT_TRUE(Player.IsEmpty());
    EXPECT_TRUE(Player.KeptComposite().isNull());
}

TEST(GIFPlayer, The257thImageIsNotRead)
{
    THandGIF Hand(1, 1);
    for (int i = 0; i < 257; ++i)
        Hand.Solid(0, 0, 1, 1, i == 256 ? 3 : 1);
    TGIFPlayer Player;
    ASSERT_TRUE(Load(Player, Hand.Done()));
    EXPECT_EQ(Player.FrameCount(), 256);
    Player.SetFirstImageOnly(true);
    ASSERT_TRUE(Load(Player, Hand.Done()));
    EXPECT_EQ(Player.FrameCount(), 1);
}

TEST(GIFPlayer, AMissingFileKeepsThePictureAndAnUnreadableOneRaises)
{
    QTemporaryDir Dir;
    TGIFPlayer Player;
    const TBytes Bytes = Written({FrameOf(Filled(3, 2, kGreen))});
    const QString Name = Dir.filePath("picture.gif");
    WriteBytes(Name, Bytes);
    ASSERT_TRUE(Player.LoadFromFile(Name));
    EXPECT_FALSE(Player.LoadFromFile(Dir.filePath("missing.gif")));
    EXPECT_FALSE(Player.IsEmpty());
    EXPECT_EQ(Player.GIFWidth(), 3);
    // A folder or a device is no file to read: the picture stays, as for a missing file.
    for (const QString &NotAFile : {Dir.path(), QStringLiteral("/dev/null")}) {
        EXPECT_FALSE(Player.LoadFromFile(NotAFile)) << NotAFile.toStdString();
        EXPECT_FALSE(Player.IsEmpty()) << NotAFile.toStdString();
        EXPECT_EQ(Player.GIFWidth(), 3) << NotAFile.toStdString();
    }
    ASSERT_TRUE(QFile::setPermissions(Name, QFileDevice::Permissions()));
    // Unless the test runs with the right to read any file.
    if (!QFile(Name).open(QIODevice::ReadOnly)) {
        EXPECT_THROW(Player.LoadFromFile(Name), EStreamError) << "a file that exists but cannot be read";
    }
}

TEST(GIFPlayer, AnAbandonedLoadLeavesTheControlEmpty)
{
    TGIFPlayer Player;
    ASSERT_TRUE(Load(Player, THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Done()));
    int Calls = 0;
    QObject::connect(&Player, &TGIFPlayer::Progress, [&](int Processed, int Size, int, bool &Keep) {
        EXPECT_LE(Processed, Size);
        Keep = ++Calls < 2;
    });
    EXPECT_FALSE(Load(Player, THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Solid(0, 0, 2, 2, 2).Done()));
    EXPECT_TRUE(Player.IsEmpty());
    EXPECT_TRUE(Player.FirstFrameBitmap().isNull());
}

// How often the animation plays: the file's loop count, or endlessly with Loop on.
TEST(GIFPlayer, LoopCountsDecideHowOftenTheAnimationPlays)
{
    const std::vector<TFrameInfo> Frames = {FrameOf(Filled(2, 2, kRed)), FrameOf(Filled(2, 2, kGreen)),
                                            FrameOf(Filled(2, 2, kBlue))};
    struct TCase
    {
        const char *Name;
        TBytes Bytes;
        bool Loop;
        int Wraps; // -1: still running after many ticks
    };
    const std::vector<TCase> Cases = {
        {"no loop block plays once", WithoutLoopBlock(Written(Frames)), false, 1},
        {"loop count 2 plays twice", Written(Frames, 2), false, 2},
        {"loop count 0 plays endlessly", Written(Frames, 0), false, -1},
        {"Loop on ignores the count", Written(Frames, 2), true, -1},
    };
    for (const TCase &Case : Cases) {
        TShownPlayer Shown;
        TGIFPlayer &Player = *Shown.Player;
        Player.SetLoop(Case.Loop);
        ASSERT_TRUE(Load(Player, Case.Bytes)) << Case.Name;
        QSignalSpy Wraps(&Player, &TGIFPlayer::WrapAnimation);
        Player.SetAnimate(true);
        const int Ticks = TickUntilStopped(Player, 100);
        if (Case.Wraps < 0) {
            EXPECT_EQ(Ticks, 100) << Case.Name;
            continue;
        }
        EXPECT_EQ(Wraps.count(), Case.Wraps) << Case.Name;
        EXPECT_EQ(Ticks, 3 * Case.Wraps) << Case.Name;
        EXPECT_EQ(Player.Composite().pixel(0, 0), kBlue) << Case.Name << ": stops on the last frame";
        // Loop switched on after the counted animation stopped plays again from frame 1.
        Player.SetLoop(true);
        ASSERT_NE(Player.AnimationTimer(), nullptr) << Case.Name;
        Player.AnimationTimer()->Timer();
        EXPECT_EQ(Player.Composite().pixel(0, 0), kRed) << Case.Name;
    }
}

// Frame times: delays below 50 ms count as 50 ms, and Speed scales them.
TEST(GIFPlayer, FrameTimesFollowDelaysAndSpeed)
{
    const TBytes Bytes =
        Written({FrameOf(Filled(1, 1, kRed), 0, 0, 0), FrameOf(Filled(1, 1, kGreen), 0, 0, 120)});
    struct TCase
    {
        int Speed;
        unsigned First, Second;
    };
    for (const TCase &Case : {TCase{100, 50, 120}, TCase{200, 25, 60}, TCase{50, 100, 240}}) {
        TShownPlayer Shown;
        TGIFPlayer &Player = *Shown.Player;
        Player.SetLoop(true);
        ASSERT_TRUE(Load(Player, Bytes));
        Player.SetSpeed(Case.Speed);
        Player.SetAnimate(true);
        ASSERT_NE(Player.AnimationTimer(), nullptr);
        EXPECT_EQ(Player.AnimationTimer()->GetInterval(), Case.First) << "speed " << Case.Speed;
        Player.AnimationTimer()->Timer();
        // The time taken by the step comes off; it is a few milliseconds at most.
        EXPECT_LE(Player.AnimationTimer()->GetInterval(), Case.First) << "speed " << Case.Speed;
        EXPECT_GE(Player.AnimationTimer()->GetInterval() + 10, Case.First) << "speed " << Case.Speed;
        Player.AnimationTimer()->Timer();
        EXPECT_LE(Player.AnimationTimer()->GetInterval(), Case.Second) << "speed " << Case.Speed;
        EXPECT_GE(Player.AnimationTimer()->GetInterval() + 10, Case.Second) << "speed " << Case.Speed;
    }
}

TEST(GIFPlayer, TheAnimationRunsOnItsOwnTimer)
{
    for (const bool Threaded : {false, true}) {
        TShownPlayer Shown;
        TGIFPlayer &Player = *Shown.Player;
        Player.SetThreaded(Threaded);
        Player.SetSpeed(1000); // 5 ms a frame
        ASSERT_TRUE(Load(Player, Written({FrameOf(Filled(1, 1, kRed)), FrameOf(Filled(1, 1, kGreen))}, 3)));
        QSignalSpy Wraps(&Player, &TGIFPlayer::WrapAnimation);
        Player.SetAnimate(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Player.AnimationTimer() == nullptr; }, 5000)) << Threaded;
        EXPECT_EQ(Wraps.count(), 3) << Threaded;
        EXPECT_EQ(Player.Composite().pixel(0, 0), kGreen) << Threaded;
    }
}

TEST(GIFPlayer, SwitchingTheAnimationOffShowsFrameOneAgain)
{
    TShownPlayer Shown;
    TGIFPlayer &Player = *Shown.Player;
    ASSERT_TRUE(Load(Player, Written({FrameOf(Filled(2, 2, kRed)), FrameOf(Filled(1, 1, kGreen), 1, 1)})));
    Player.SetAnimate(true);
    Player.AnimationTimer()->Timer();
    Player.AnimationTimer()->Timer();
    EXPECT_EQ(Player.Composite().pixel(1, 1), kGreen);
    Player.SetAnimate(false);
    EXPECT_EQ(Player.AnimationTimer(), nullptr);
    EXPECT_EQ(Player.GetCurrentFrame(), 1);
    EXPECT_EQ(Difference(Player.Composite(), Pixels(2, 2, {kRed, kRed, kRed, kRed})), "");
}

TEST(GIFPlayer, DestinationRectangles)
{
    struct TCase
    {
        const char *Name;
        TGIFLayout Layout;
        QSize Client, Picture;
        QRect Expected;
    };
    auto Layout = [](bool Stretch, bool Ratio, bool BigOnly, bool Tile, bool Center) {
        return TGIFLayout{Stretch, Ratio, BigOnly, Tile, Center};
    };
    const std::vector<TCase> Cases = {
        {"no picture", Layout(true, false, false, false, false), {50, 50}, {0, 0}, {}},
        {"plain", Layout(false, false, false, false, false), {50, 40}, {20, 10}, {0, 0, 20, 10}},
        {"centred", Layout(false, false, false, false, true), {50, 40}, {20, 10}, {15, 15, 20, 10}},
        {"stretched", Layout(true, false, false, false, false), {50, 40}, {20, 10}, {0, 0, 50, 40}},
        {"ratio, margins to the nearest even",
         Layout(false, true, false, false, false),
         {50, 40},
         {20, 10},
         {0, 8, 50, 24}},
        {"big only, small picture",
         Layout(true, false, true, false, false),
         {50, 40},
         {20, 10},
         {0, 0, 20, 10}},
        {"big only, small picture centred",
         Layout(true, false, true, false, true),
         {50, 40},
         {20, 10},
         {15, 15, 20, 10}},
        {"big only, wide picture",
         Layout(true, false, true, false, false),
         {50, 40},
         {80, 10},
         {0, 0, 50, 40}},
        {"big only, ratio", Layout(false, true, true, false, false), {50, 40}, {100, 20}, {0, 15, 50, 10}},
        {"tiled", Layout(false, false, false, true, false), {50, 40}, {20, 10}, {0, 0, 50, 40}},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(GIFDestRect(Case.Layout, Case.Client, Case.Picture), Case.Expected) << Case.Name;
}

TEST(GIFPlayer, PaintsTheComposedFrame)
{
    TShownPlayer Shown;
    TGIFPlayer &Player = *Shown.Player;
    QPalette White = Shown.Parent.palette();
    White.setColor(QPalette::Window, Qt::white);
    Shown.Parent.setPalette(White);
    Shown.Parent.setAutoFillBackground(true);
    Player.SetStretch(true);
    Player.SetStretchBigOnly(true);
    Player.SetCenter(true);
    Player.resize(10, 10);
    // Transparent at index 0: the parent shows through.
    ASSERT_TRUE(Load(Player, THandGIF(2, 2).Control(0, 0, 0).Image(0, 0, 2, 2, {1, 0, 0, 2}).Done()));
    const QImage Shot = Shown.Parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Shot.pixel(4, 4), kRed);
    EXPECT_EQ(Shot.pixel(5, 5), kGreen);
    EXPECT_EQ(Shot.pixel(5, 4), kWhite);
    EXPECT_EQ(Shot.pixel(0, 0), kWhite) << "a small picture stays at its size";
}

TEST(GIFPlayer, CopiesAndStoredData)
{
    TGIFPlayer Source;
    ASSERT_TRUE(Load(Source, Written({FrameOf(Filled(3, 2, kRed)), FrameOf(Filled(3, 2, kBlue))})));
    TGIFPlayer Copy;
    Copy.Assign(&Source);
    EXPECT_EQ(Copy.FrameCount(), 2);
    QImage Bitmap;
    Copy.AssignTo(Bitmap);
    EXPECT_EQ(Difference(Bitmap, Filled(3, 2, kRed)), "");

    TMemoryStream Stored;
    Source.WriteDataProperty(Stored);
    Stored.SetPosition(0);
    TGIFPlayer Restored;
    Restored.ReadDataProperty(Stored);
    EXPECT_EQ(Restored.FrameCount(), 2);

    Copy.Assign(nullptr);
    EXPECT_TRUE(Copy.IsEmpty());
    TMemoryStream Nothing;
    Copy.WriteDataProperty(Nothing);
    EXPECT_EQ(Nothing.Size(), 0);
    // A stored size past the data is refused before anything is allocated.
    TMemoryStream Damaged(TBytes{0xFF, 0xFF, 0xFF, 0x7F, 'G', 'I', 'F'});
    EXPECT_THROW(Restored.ReadDataProperty(Damaged), EReadError);
}

TEST(GIFPlayer, CorpusFilesLoadAsTheirLabelsSay)
{
    const std::vector<CorpusEntry> Entries = CorpusEntries("gif");
    if (Entries.empty())
        GTEST_SKIP() << "no gif corpus in " << CorporaDir();
    int Compared = 0;
    for (const CorpusEntry &Entry : Entries) {
        if (!IsTestInput(Entry))
            continue;
        const QString Path = QString::fromStdString(CorporaDir() + "/" + Entry.Path);
        TGIFPlayer Player;
        const bool Loaded = Player.LoadFromFile(Path);
        if (Entry.Expectation == "reject") {
            EXPECT_FALSE(Loaded) << Entry.Path;
            continue;
        }
        if (Entry.Expectation != "valid")
            continue;
        ASSERT_TRUE(Loaded) << Entry.Path;
        ASSERT_GE(Player.FrameCount(), 1) << Entry.Path;
        // Qt paints the first frame on the logical screen as we do; its transparent pixels carry no
        // colour, and it fills the screen outside the frame with the file's background colour where
        // the control has black, so only Qt's opaque pixels inside frame 1 compare.
        QImageReader Reader(Path);
        const QImage Reference = Reader.read().convertToFormat(QImage::Format_ARGB32);
        if (Reference.size() != Player.Composite().size())
            continue;
        const TGIFFrame &First = Player.Frame(1);
        const QRect Area(First.Left, First.Top, First.Width, First.Height);
        EXPECT_EQ(Difference(Player.Composite()
                                 .copy(Area)
                                 .convertToFormat(QImage::Format_RGB32)
                                 .convertToFormat(QImage::Format_ARGB32),
                             Reference.copy(Area), true),
                  "")
            << Entry.Path;
        ++Compared;
    }
    EXPECT_GT(Compared, 20);
}

// The player frees its timer when it goes; a worker between ticks, or with a tick on its way, must
// not reach the freed player.
TEST(GIFPlayer, DestroyedWhileItsThreadedTimerTicks)
{
    const TBytes Bytes = Written({FrameOf(Filled(4, 4, kRed)), FrameOf(Filled(4, 4, kGreen))});
    for (const int Wait : {0, 1, 3, 7, 15, 30}) {
        auto Shown = std::make_unique<TShownPlayer>();
        TGIFPlayer &Player = *Shown->Player;
        Player.SetThreaded(true);
        Player.SetSpeed(5000); // a tick each millisecond
        ASSERT_TRUE(Load(Player, Bytes));
        Player.SetAnimate(true);
        QTest::qWait(Wait);
        // Ticks handed on while this thread sleeps are still queued when the player goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Shown.reset();
        QCoreApplication::processEvents();
    }
}

namespace {

// A handler of Progress that acts on the control being loaded, once.
TEST(GIFPlayer, AProgressHandlerMayClearOrReloadTheControlItLoads)
{
    QTemporaryDir Dir;
    const TBytes Other = THandGIF(5, 4).Solid(0, 0, 5, 4, 2).Done();
    const QString OtherName = Dir.filePath("other.gif");
    WriteBytes(OtherName, Other);
    const TBytes Loaded =
        THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Solid(0, 0, 2, 2, 3).Solid(0, 0, 2, 2, 2).Done();
    const struct
    {
        const char *Name;
        std::function<void(TGIFPlayer &)> Act;
        bool EmptyAfter;
        int WidthAfter;
    } Cases[] = {
        {"clear", [](TGIFPlayer &P) { P.Clear(); }, true, 0},
        {"load a file", [&OtherName](TGIFPlayer &P) { P.LoadFromFile(OtherName); }, false, 5},
        {"load the same bytes", [&Loaded](TGIFPlayer &P) { Load(P, Loaded); }, false, 2},
        {"assign a copy",
         [](TGIFPlayer &P) {
             TGIFPlayer Source;
             Load(Source, THandGIF(7, 1).Solid(0, 0, 7, 1, 1).Done());
             P.Assign(&Source);
         },
         false, 7},
    };
    for (const auto &Case : Cases) {
        TGIFPlayer Player;
        ASSERT_TRUE(Load(Player, THandGIF(9, 9).Solid(0, 0, 9, 9, 3).Done()));
        int Calls = 0;
        QObject::connect(&Player, &TGIFPlayer::Progress, [&](int, int, int, bool &) {
            // The second call comes between frames, with the decoder half-way through the file.
            if (++Calls == 2)
                Case.Act(Player);
        });
        EXPECT_FALSE(Load(Player, Loaded)) << Case.Name << ": the handler's load or clear stands";
        EXPECT_EQ(Player.IsEmpty(), Case.EmptyAfter) << Case.Name;
        EXPECT_EQ(Player.GIFWidth(), Case.WidthAfter) << Case.Name;
        if (!Case.EmptyAfter) {
            EXPECT_FALSE(Player.FirstFrameBitmap().isNull()) << Case.Name;
        }
    }
}

TEST(GIFPlayer, ProgressPercentagesRoundToTheNearest)
{
    const struct
    {
        std::int64_t Processed, Size;
        int Percentage;
    } Cases[] = {{0, 40, 0},  {19, 40, 48}, {1, 3, 33},    {2, 3, 67},
                 {1, 200, 1}, {1, 201, 0},  {40, 40, 100}, {5, 0, 0}};
    for (const auto &Case : Cases)
        EXPECT_EQ(GIFProgressPercentage(Case.Processed, Case.Size), Case.Percentage)
            << Case.Processed << " of " << Case.Size;
    // Through the control: every report is rounded, and this file has one that truncating would
    // put a percent lower.
    TGIFPlayer Player;
    std::vector<std::array<int, 3>> Reports;
    QObject::connect(&Player, &TGIFPlayer::Progress,
                     [&Reports](int Processed, int Size, int Percent, bool &) {
                         Reports.push_back({Processed, Size, Percent});
                     });
    ASSERT_TRUE(
        Load(Player, THandGIF(2, 2).Solid(0, 0, 2, 2, 1).Raw({0x21, 0xFE, 3, 'a', 'b', 'c', 0}).Done()));
    ASSERT_FALSE(Reports.empty());
    bool RoundsUp = false;
    for (const auto &[Processed, Size, Percent] : Reports) {
        EXPECT_EQ(Percent, (std::int64_t(Processed) * 200 + Size) / (std::int64_t(Size) * 2)) << Processed;
        RoundsUp = RoundsUp || Percent != Processed * 100 / Size;
    }
    EXPECT_TRUE(RoundsUp);
}

TEST(GIFPlayer, AResizeThatUncoversTheControlLetsTheParentPaintTheMargins)
{
    TShownPlayer Shown;
    TGIFPlayer &Player = *Shown.Player;
    QPalette White = Shown.Parent.palette();
    White.setColor(QPalette::Window, Qt::white);
    Shown.Parent.setPalette(White);
    Shown.Parent.setAutoFillBackground(true);
    Player.SetCenter(true);
    Player.resize(4, 4);
    ASSERT_TRUE(Load(Player, THandGIF(4, 4).Solid(0, 0, 4, 4, 1).Done()));
    EXPECT_TRUE(Player.testAttribute(Qt::WA_OpaquePaintEvent));
    // As the pane's loader does after a load: the control grows past its picture.
    Player.resize(12, 12);
    EXPECT_FALSE(Player.testAttribute(Qt::WA_OpaquePaintEvent)) << "before the first paint at the new size";
    const QImage Shot = Shown.Parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Shot.pixel(6, 6), kRed);
    EXPECT_EQ(Shot.pixel(1, 1), kWhite);
    Player.resize(4, 4);
    EXPECT_TRUE(Player.testAttribute(Qt::WA_OpaquePaintEvent));
}

// Each event, reached by a load or by the animation's own timer, with a body that clears the control,
// stops its animation, lets its window go while a box runs, or deletes it.
TEST(GIFPlayer, HandlersMayClearStopOrDestroyThePlayer)
{
    enum class TBody { Clear, Stop, Destroy, Delete };
    const TBytes Bytes =
        Written({FrameOf(Filled(4, 4, kRed)), FrameOf(Filled(4, 4, kGreen)), FrameOf(Filled(4, 4, kBlue))});
    QPointer<QWidget> Window;
    QPointer<TGIFPlayer> Player;
    // Loads and ticks before the case's own raise nothing.
    bool Armed = false;
    const auto Loading = [&] {
        Armed = true;
        Load(*Player, Bytes);
    };
    const auto Playing = [&] {
        ASSERT_TRUE(Load(*Player, Bytes));
        Armed = true;
        Player->SetSpeed(1000); // 5 ms a frame
        Player->SetAnimate(true);
    };
    const auto Connect = [](void (TGIFPlayer::*Signal)()) {
        return [Signal](TGIFPlayer *P, const std::function<void()> &Run) {
            QObject::connect(P, Signal, P, Run);
        };
    };
    const struct
    {
        const char *Name;
        std::function<void(TGIFPlayer *, const std::function<void()> &)> Hook;
        std::function<void()> Act;
    } Handlers[] = {
        {"Changing on a load", Connect(&TGIFPlayer::Changing), Loading},
        {"Change on a load", Connect(&TGIFPlayer::Change), Loading},
        {"Progress on a load",
         [](TGIFPlayer *P, const std::function<void()> &Run) {
             QObject::connect(P, &TGIFPlayer::Progress, P, [Run](int, int, int, bool &) { Run(); });
         },
         Loading},
        {"Changing on a tick", Connect(&TGIFPlayer::Changing), Playing},
        {"Change on a tick", Connect(&TGIFPlayer::Change), Playing},
        {"WrapAnimation", Connect(&TGIFPlayer::WrapAnimation), Playing},
    };
    const HandlerTable::TBody<TBody> Bodies[] = {{TBody::Clear, "clears it"},
                                                 {TBody::Stop, "stops the animation"},
                                                 {TBody::Destroy, "lets the window go"},
                                                 {TBody::Delete, "deletes it"}};
    HandlerTable::ForEach(Handlers, Bodies, [&](const auto &Handler, const auto &Body) {
        Window = new QWidget;
        Window->resize(100, 100);
        Player = new TGIFPlayer(Window);
        Window->show();
        int Ran = 0;
        Armed = false;
        Handler.Hook(Player, [&, B = Body.Kind] {
            if (!Armed || Ran++)
                return;
            switch (B) {
            case TBody::Clear:
                Player->Clear();
                break;
            case TBody::Stop:
                Player->SetAnimate(false);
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return Ran > 0; }, 60000));
        QTest::qWait(30);
        if (HandlerTable::ControlGone(Body.Kind == TBody::Destroy || Body.Kind == TBody::Delete, Player,
                                      Window))
            return;
        ASSERT_FALSE(Player.isNull());
        if (Body.Kind == TBody::Clear) {
            EXPECT_TRUE(Player->IsEmpty());
            EXPECT_EQ(Player->AnimationTimer(), nullptr);
        } else if (Body.Kind == TBody::Stop) {
            EXPECT_EQ(Player->AnimationTimer(), nullptr);
        }
        // The player still loads and plays to the end of its loops.
        Player->SetAnimate(false);
        ASSERT_TRUE(Load(*Player, Written({FrameOf(Filled(4, 4, kRed)), FrameOf(Filled(4, 4, kGreen))}, 1)));
        EXPECT_FALSE(Player->IsEmpty());
        Player->SetSpeed(1000);
        Player->SetAnimate(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Player->AnimationTimer() == nullptr; }, 60000));
        EXPECT_EQ(Player->Composite().pixel(0, 0), kGreen);
        delete Window.data();
    });
}

} // namespace
