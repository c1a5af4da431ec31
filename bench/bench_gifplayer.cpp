// The animated GIF control loading a 200-frame 500 x 500 animation from a file, beside Qt's own
// reader reading every frame of the same file.

#include "bench/WidgetBenchMain.h"
#include "imagelib/core/Stream.h"
#include "viewer/controls/GIFPlayer.h"
#include "viewer/controls/GIFWriter.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int kFrames = 200;
constexpr int kSide = 500;

std::unique_ptr<QTemporaryDir> Folder;
QString FileName;

// Frames of 256 colours in bands that move from frame to frame, as a real animation's would.
void WriteAnimation()
{
    // Another animation may be given to compare on, e.g. one of short LZW strings.
    if (qEnvironmentVariableIsSet("MORVANE_BENCH_GIF")) {
        FileName = qEnvironmentVariable("MORVANE_BENCH_GIF");
        return;
    }
    Folder = std::make_unique<QTemporaryDir>();
    FileName = Folder->filePath("animation.gif");
    GIFFrameList List;
    List.SharedPalette = true;
    for (int F = 0; F < kFrames; ++F) {
        QImage Image(kSide, kSide, QImage::Format_RGB32);
        for (int Y = 0; Y < kSide; ++Y) {
            auto *Line = reinterpret_cast<QRgb *>(Image.scanLine(Y));
            for (int X = 0; X < kSide; ++X) {
                const int K = ((X + F) / 4 + (Y / 8) * 7 + ((X * Y) >> 9)) & 0xFF;
                Line[X] = qRgb(K, (K * 37) & 0xFF, 255 - K);
            }
        }
        TFrameInfo Frame;
        Frame.Bitmap = Image;
        Frame.Delay = 40;
        List.Frames.push_back(Frame);
    }
    TFileStream Stream(QFile::encodeName(FileName).toStdString(), TFileMode::fmCreate);
    if (!WriteGIFStream(List, Stream))
        std::abort();
}

void BM_GIFPlayerLoadFromFile(benchmark::State &State)
{
    for (auto _ : State) {
        TGIFPlayer Player;
        if (!Player.LoadFromFile(FileName) || Player.FrameCount() != kFrames)
            State.SkipWithError("the animation did not load whole");
        benchmark::DoNotOptimize(Player.Composite().constBits());
    }
}
BENCHMARK(BM_GIFPlayerLoadFromFile)->Unit(benchmark::kMillisecond);

void BM_QtReadEveryFrame(benchmark::State &State)
{
    for (auto _ : State) {
        QImageReader Reader(FileName);
        int Count = 0;
        while (Reader.canRead()) {
            const QImage Frame = Reader.read();
            if (Frame.isNull())
                break;
            benchmark::DoNotOptimize(Frame.constBits());
            ++Count;
        }
        if (Count != kFrames)
            State.SkipWithError("Qt read a different number of frames");
    }
}
BENCHMARK(BM_QtReadEveryFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, WriteAnimation);
}
