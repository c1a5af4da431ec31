// The animated GIF control loading a 200-frame 500 x 500 animation from a file, beside Qt's own
// reader reading every frame of the same file; and the main window's selection of a GIF, from the
// selection to the first paint of the pane, with a probe of how long events wait meanwhile on the
// user-interface thread.

#include "bench/BenchMainWindow.h"
#include "bench/WidgetBenchMain.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"
#include "platform/settings/Settings.h"
#include "viewer/controls/GIFPlayer.h"
#include "viewer/controls/GIFWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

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

QTemporaryDir &Scratch()
{
    static QTemporaryDir Dir;
    return Dir;
}

// A GIF of a Width x Height logical screen with one frame at (0, 0) of FrameWidth x FrameHeight,
// whose data is a single pixel and the end code: a few dozen bytes.
QString TinyGIF(const QString &Name, int Width, int Height, int FrameWidth, int FrameHeight)
{
    std::string Bytes = "GIF89a";
    auto Put16 = [&](int V) {
        Bytes += char(V & 0xFF);
        Bytes += char(V >> 8);
    };
    Put16(Width);
    Put16(Height);
    Bytes += std::string("\x81\0\0"
                         "\0\0\0"
                         "\xFF\0\0"
                         "\0\xFF\0"
                         "\0\0\xFF",
                         15);
    Bytes += '\x2C';
    Put16(0);
    Put16(0);
    Put16(FrameWidth);
    Put16(FrameHeight);
    // No local table; codes clear, 1, end of 3 bits each.
    Bytes += std::string("\0\x02\x02\x4C\x01\0\x3B", 7);
    const QString Path = Scratch().filePath(Name);
    std::ofstream(QFile::encodeName(Path).toStdString(), std::ios::binary) << Bytes;
    return Path;
}

// A field of the process's status in kilobytes: "VmRSS" (resident now) or "VmHWM" (the peak).
long StatusKilobytes(const std::string &Field)
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind(Field + ":", 0) == 0)
            return std::stol(Line.substr(Field.size() + 1));
    return 0;
}

// Starts the peak of resident memory afresh from what is resident now; false where the system
// does not allow it.
bool ResetResidentPeak()
{
    std::ofstream ClearRefs("/proc/self/clear_refs");
    ClearRefs << "5";
    ClearRefs.flush();
    return bool(ClearRefs);
}

// Selecting a GIF in the main window (pane 1000 x 800): the load on the loader thread, the control
// taking the decoded file and the first paint of the pane. LongestEventWaitMs is the longest time an
// event waited on the user-interface thread meanwhile (a probe timer of 5 ms measures it); the goal is
// under 100 ms. SelectionPeakMB is the most a selection raised the process's resident memory above
// what it held before (the GIF shown before stays until the new one has come, as in the program);
// ResidentMB is the process's memory once the GIF is shown. Argument: 0 a 41-byte file of an
// 11000 x 11000 screen holding one pixel, 1 one 10000 x 10000 frame of a pixel's data, 2 the
// 200-frame animation.
void BM_SelectGIFInMainWindow(benchmark::State &State)
{
    QString File;
    switch (State.range(0)) {
    case 0:
        File = TinyGIF("screen.gif", 11000, 11000, 1, 1);
        break;
    case 1:
        File = TinyGIF("frame.gif", 10000, 10000, 10000, 10000);
        break;
    default:
        File = FileName;
    }
    WriteSetting(kSettingsKey, "Directory", QFileInfo(File).absolutePath());
    TForm1 Form;
    if (!ShowWithPaneSize(Form, 1000, 800)) {
        State.SkipWithError("the preview pane cannot be given its size");
        return;
    }
    QElapsedTimer Clock;
    qint64 LastProbe = 0, LongestWait = 0;
    QTimer Probe;
    Probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Probe, &QTimer::timeout, [&] {
        const qint64 Now = Clock.elapsed();
        LongestWait = std::max(LongestWait, Now - LastProbe);
        LastProbe = Now;
    });
    long SelectionPeak = 0;
    bool PeakKnown = true;
    for (auto _ : State) {
        const long Before = StatusKilobytes("VmRSS");
        PeakKnown = ResetResidentPeak() && PeakKnown;
        Clock.start();
        LastProbe = 0;
        Probe.start(5);
        Form.ShowImageFile(File);
        if (!Pump([&] { return Form.PendingLoads() == 0; })) {
            State.SkipWithError("the load did not come back");
            return;
        }
        (void)Form.RightMain()->grab();
        QCoreApplication::processEvents();
        LongestWait = std::max(LongestWait, Clock.elapsed() - LastProbe);
        Probe.stop();
        SelectionPeak = std::max(SelectionPeak, StatusKilobytes("VmHWM") - Before);
    }
    if (!Form.GIFPlayer1()->isVisible() || Form.GIFPlayer1()->IsEmpty())
        State.SkipWithError("the GIF is not shown");
    State.counters["LongestEventWaitMs"] = double(LongestWait);
    if (PeakKnown)
        State.counters["SelectionPeakMB"] = double(SelectionPeak) / 1024;
    State.counters["ResidentMB"] = double(StatusKilobytes("VmRSS")) / 1024;
}
BENCHMARK(BM_SelectGIFInMainWindow)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        // Nothing of the user's own settings is read or written.
        SetUserFolders(Scratch().path() + "/config", Scratch().path() + "/data");
        RegisterStandardFileFormats();
        WriteAnimation();
    });
}
