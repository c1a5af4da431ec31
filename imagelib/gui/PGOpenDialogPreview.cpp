/*
 * Builds the preview picture on a worker thread and works out the geometry and text of the
 * dialog's panels. The thread's run calls Build, which loads the picture and, where needed,
 * shrinks it and then reduces its colours; both later steps go through Replace, which draws the
 * current picture into a new one. During these steps a progress callback posts clock events to the
 * window and hands a stop request back to the step under way. The free functions at the end use no
 * thread state.
 */
#include "PGOpenDialogPreview.h"

#include "imagelib/core/LangStr.h"
#include "imagelib/core/OptimalPalette.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>

// The thread ------------------------------------------------------------------------------------

TCreateOpenSaveDialogPaintPGThread::TCreateOpenSaveDialogPaintPGThread(
    bool Idle, QObject *Window, std::uint64_t Generation, std::string FileName,
    const TOpenDialogPreviewSettings &Settings)
    : FIdle(Idle), FWindow(Window), FGeneration(Generation), FFileName(std::move(FileName)),
      FSettings(Settings)
{
}

TCreateOpenSaveDialogPaintPGThread::~TCreateOpenSaveDialogPaintPGThread()
{
    // The request comes first, else the wait would last until the whole preview is built. The wait
    // must end before the members go, since the running thread still reads them.
    requestInterruption();
    wait();
}

void TCreateOpenSaveDialogPaintPGThread::run()
{
    if (FIdle)
        return;
    std::unique_ptr<TPixelGraphic> Preview = Build();
    // From the moment it is posted the picture is the dialog's; a dialog gone meanwhile has its
    // queued events, and with them the picture, freed by Qt.
    if (Preview && !Stopped())
        QCoreApplication::postEvent(FWindow, new TOpenDialogPictureEvent(FGeneration, std::move(Preview)));
}

void TCreateOpenSaveDialogPaintPGThread::HookProgress(TPixelGraphic &Graphic)
{
    // The callback holds a pointer to this thread object, so a picture that outlives the thread
    // must have it removed, as Build does before it returns one.
    Graphic.SetOnProgress(
        [this](TPixelGraphic *, int Step, int Max, bool &Abort) { Progress(Step, Max, Abort); });
}

void TCreateOpenSaveDialogPaintPGThread::Progress(int Step, int Max, bool &Abort)
{
    if (Max > 0) {
        // The product is taken in 64 bits: from Step 21474837 on, Step times 100 no longer fits an
        // int.
        const int Percent = int(std::int64_t(Step) * 100 / Max);
        const std::int64_t Tick = TickCount();
        // At most one post per 100 ms tick, but every new sixteenth of the range is posted too.
        if (Percent != FLastPercent && (Tick / 100 != FLastTick / 100 || Percent / 16 != FLastPercentDiv16)) {
            // These change at a post and not at each call, so progress is measured from the last
            // posted value. Going from 15 to 16 percent posts even within one tick, as the
            // sixteenth changes from 0 to 1.
            FLastPercent = Percent;
            FLastPercentDiv16 = Percent / 16;
            FLastTick = Tick;
            if (FWindow)
                QCoreApplication::postEvent(
                    FWindow, new TOpenDialogClockEvent(FGeneration, FStage * 16 + FSubStage, Percent));
        }
    }
    // Set at each call, also when nothing is posted or Max is 0, so a stop is passed on at the
    // next progress report.
    Abort = Stopped();
}

void TCreateOpenSaveDialogPaintPGThread::Replace(std::unique_ptr<TPixelGraphic> &G,
                                                 std::unique_ptr<TPixelGraphic> S)
{
    // Advanced before the stretch so that its clock events carry the new step. S must already have
    // its size, format and palette; the old picture is freed after it has been drawn. Without
    // scaling, the colour reduction is step 2, not 3.
    ++FStage;
    HookProgress(*S);
    S->StretchFrom(*G);
    G = std::move(S);
}

void TCreateOpenSaveDialogPaintPGThread::Load(std::unique_ptr<TPixelGraphic> &G)
{
    G = std::make_unique<TPixelGraphic>();
    // Hooked before the load, which does all its work in one call.
    HookProgress(*G);
    G->SetReadWarningAction(pgwaIgnore);
    G->SetPreviewLoad(true);
    G->LoadFromFileIndex(FFileName, 0);
}

std::unique_ptr<TPixelGraphic> TCreateOpenSaveDialogPaintPGThread::Build()
{
    FStage = 1;
    FSubStage = 0;
    FLastPercent = 0;
    FLastPercentDiv16 = 0;
    FLastTick = TickCount();
    // Only plain files: opening a pipe or a device could block the thread, and with it every
    // later selection, which waits for it.
    std::error_code Error;
    // With an error code this test answers false for a missing file and does not throw, which
    // matters because it stands outside the try block.
    if (!std::filesystem::is_regular_file(FFileName, Error))
        return nullptr;
    try {
        std::unique_ptr<TPixelGraphic> G;
        Load(G);
        // An empty picture is turned away here, before its height is used as a divisor below.
        if (G->GetWidth() <= 0 || G->GetHeight() <= 0)
            return nullptr;
        const int MW = std::max(FSettings.MaxWidth, 1), MH = std::max(FSettings.MaxHeight, 1);
        if (!Stopped() && (G->GetWidth() > MW || G->GetHeight() > MH)) {
            const int W = G->GetWidth(), H = G->GetHeight();
            // One side takes the panel's full size and the other follows from the shape: 400x200
            // in 100x100 gives A = 2 and 100x50. The lower clamp keeps a very flat picture
            // visible: 1000x2 would get the height trunc(0.2) = 0 and gets 1.
            const double A = double(W) / H;
            int SW = MW, SH = MH;
            if (double(MW) / MH >= A)
                SW = int(std::clamp(std::trunc(A * MH), 1.0, double(W)));
            else
                SH = int(std::clamp(std::trunc(MW / A), 1.0, double(H)));
            auto S = std::make_unique<TPixelGraphic>();
            S->SetSize(SW, SH, pgbc24);
            S->SetStretchMode(FSettings.StretchMode);
            Replace(G, std::move(S));
        }
        const int D = FSettings.ScreenDepth;
        if (!Stopped() && D <= 8) {
            auto S = std::make_unique<TPixelGraphic>();
            if (D < 8) {
                S->SetSize(G->GetWidth(), G->GetHeight(), pgbc4);
                S->SetPaletteIdent(pSys16);
            } else {
                S->SetSize(G->GetWidth(), G->GetHeight(), pgbc8);
                // A picture scaled above is 24-bit by now, whatever its file held, so the setting
                // for 8-bit graphics applies to pictures that needed no scaling.
                const bool G24 = G->GetBitCount() == pgbc24;
                const TPaletteIdent Wanted =
                    G24 ? FSettings.Palette8BitSys24BitGraphic : FSettings.Palette8BitSys8BitGraphic;
                if (Wanted == pOptimized252Sys16)
                    BuildOptimalPalette(*S, *G, 252, true);
                else if (G24 || Wanted != pSource)
                    S->SetPaletteIdent(Wanted);
                else
                    S->CopyPaletteFrom(*G);
            }
            Replace(G, std::move(S));
        }
        if (Stopped())
            return nullptr;
        // The picture outlives this thread object: nothing of it may call back here.
        G->SetOnProgress({});
        return G;
    } catch (...) {
        // A file that fails to load, scale or reduce simply has no preview.
        return nullptr;
    }
}

// Panel calculations ----------------------------------------------------------------------------

QRect OpenDialogPreviewRect(const QRect &Client, int PW, int PH)
{
    // The right and bottom edges are exclusive here, unlike QRect's own right() and bottom(),
    // which lie one less. In a 104x104 client at the origin, a 200x100 picture becomes 100x50 at
    // (2, 27).
    const int L = Client.left(), T = Client.top();
    const int R = L + Client.width(), B = T + Client.height();
    const int AW = R - L - 4, AH = B - T - 4;
    int W = PW, H = PH;
    if ((PW > AW || PH > AH) && PW > 0 && PH > 0 && AW > 0 && AH > 0) {
        const double PA = double(PW) / PH;
        if (double(AW) / AH >= PA) {
            H = AH;
            W = int(std::trunc(AH * PA));
        } else {
            W = AW;
            H = int(std::trunc(AW / PA));
        }
    }
    return QRect((L + R - W) / 2, (T + B - H) / 2, W, H);
}

QStringList OpenDialogInfoLines(const TGraphicInfo &Info)
{
    QStringList Lines;
    for (const std::string *Text : {&Info.Description, &Info.Details, &Info.Remarks})
        if (!Text->empty())
            Lines << QString::fromStdString(*Text);
    // The size line is added even when all three texts above are empty, so the list has at least
    // one line.
    QString Size = QStringLiteral("%1x%2x%3 %4 %5")
                       .arg(Info.Width)
                       .arg(Info.Height)
                       .arg(QString::fromStdString(Info.ColorText))
                       .arg(Info.BitCount)
                       .arg(QString::fromStdString(GetLangStr(24)));
    if (Info.ImageCount > 1)
        Size += QStringLiteral(", %1").arg(Info.ImageCount);
    Lines << Size;
    return Lines;
}

std::pair<QPoint, QPoint> OpenDialogClockHands(int Stage, int Percent)
{
    // A step is one full turn of the minute hand and a twelfth of a turn of the hour hand, with
    // Stage counted from 1. Stage 2 at 50 percent puts the hour hand at 45 degrees, (11, 3), and
    // the minute hand straight down at (7, 14). The cosine is subtracted because y grows
    // downwards.
    const double A1 = Percent * std::numbers::pi * 0.02;
    const double A2 = ((Stage - 1) * 2 * std::numbers::pi + A1) / 12;
    const QPoint Hour(7 + int(std::lround(std::sin(A2) * 6)), 7 - int(std::lround(std::cos(A2) * 6)));
    const QPoint Minute(7 + int(std::lround(std::sin(A1) * 7)), 7 - int(std::lround(std::cos(A1) * 7)));
    return {Hour, Minute};
}
