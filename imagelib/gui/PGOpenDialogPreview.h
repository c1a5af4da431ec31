#pragma once
// The picture file dialogs' preview: a thread that loads the selected file, scales it down to the
// preview panel and reduces it to the screen's colours, and the plain calculations of the panels.
// The thread reports only by events posted to the dialog; each event owns what it carries and
// names the preview (generation) it belongs to, so the dialog frees a preview of an earlier
// selection unseen, and events still queued for a dialog that is gone are freed by Qt.

#include "GenerationEvents.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/PixelGraphic.h"

#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <memory>
#include <string>

// Posted with the finished preview picture when the thread was not stopped.
using TOpenDialogPictureEvent = TGenerationPictureEvent<struct TOpenDialogTag>;
// Posted as the preview goes on: Stage x 16 (the step: load, scale, reduce), Percent of the step.
using TOpenDialogClockEvent = TGenerationProgressEvent<struct TOpenDialogTag>;

struct TOpenDialogPreviewSettings
{
    int MaxWidth = 1; // the preview panel's free area
    int MaxHeight = 1;
    TStretchMode StretchMode = smPrecise;
    TPaletteIdent Palette8BitSys24BitGraphic = pOptimized252Sys16;
    TPaletteIdent Palette8BitSys8BitGraphic = pOptimized252Sys16;
    int ScreenDepth = 24; // read on the user-interface thread when the preview starts
};

class TCreateOpenSaveDialogPaintPGThread : public QThread
{
public:
    // An idle thread does nothing when started.
    TCreateOpenSaveDialogPaintPGThread(bool Idle, QObject *Window, std::uint64_t Generation,
                                       std::string FileName, const TOpenDialogPreviewSettings &Settings);
    // Stops the preview and waits for it; a stopped preview frees its own picture.
    ~TCreateOpenSaveDialogPaintPGThread() override;

    // The work, on the thread or on the caller's for a test: the preview picture, or none when the
    // file is missing, cannot be read or the thread was stopped. Never throws.
    std::unique_ptr<TPixelGraphic> Build();

protected:
    void run() override;

private:
    void Load(std::unique_ptr<TPixelGraphic> &G);
    void Replace(std::unique_ptr<TPixelGraphic> &G, std::unique_ptr<TPixelGraphic> S);
    void HookProgress(TPixelGraphic &Graphic);
    void Progress(int Step, int Max, bool &Abort);
    bool Stopped() const { return isInterruptionRequested(); }

    const bool FIdle;
    QObject *const FWindow;
    const std::uint64_t FGeneration;
    const std::string FFileName;
    const TOpenDialogPreviewSettings FSettings;
    int FStage = 1;
    int FSubStage = 0;
    int FLastPercent = 0;
    int FLastPercentDiv16 = 0;
    std::int64_t FLastTick = 0;
};

// Where a PictureWidth x PictureHeight preview lies in the panel's client rectangle: at its own size
// when it fits inside the 2-pixel border, else fitted keeping its shape; centred either way.
QRect OpenDialogPreviewRect(const QRect &Client, int PictureWidth, int PictureHeight);

// The information panel's lines: description, details, remarks and the size line
// ("640x480x256 8 bit", ", 3" added for three images), each only when not empty.
QStringList OpenDialogInfoLines(const TGraphicInfo &Info);

// The progress clock's hands from the centre (7, 7) of its 15 x 15 face: hour hand first.
std::pair<QPoint, QPoint> OpenDialogClockHands(int Stage, int Percent);
