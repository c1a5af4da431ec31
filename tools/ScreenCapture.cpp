#include "tools/ScreenCapture.h"

#include "imagelib/core/OptimalPalette.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/gui/PixelGraphicImage.h"
#include "platform/screen/ScreenInfo.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

std::unique_ptr<TPixelGraphic> CaptureScreen()
{
    QScreen *Screen = QGuiApplication::primaryScreen();
    if (!Screen)
        return nullptr;
    // Window 0 is the whole desktop; on Wayland, and on platforms without a desktop to read, the
    // grab comes back null or empty.
    const QImage Shot = Screen->grabWindow(0).toImage();
    if (Shot.isNull() || Shot.width() == 0 || Shot.height() == 0)
        return nullptr;
    auto Full = std::make_unique<TPixelGraphic>();
    QImageToPixelGraphic(Shot.convertToFormat(QImage::Format_RGB888), *Full);
    const int Depth = ScreenInfo().ColorDepth();
    if (Depth != 4 && Depth != 8)
        return Full;
    auto Picture = std::make_unique<TPixelGraphic>();
    Picture->SetSize(Full->GetWidth(), Full->GetHeight(), Depth == 4 ? pgbc4 : pgbc8);
    if (Depth == 4)
        Picture->SetPaletteIdent(pSys16);
    else
        // An X screen has no system palette to read back; the screen's own colours, with the 16
        // system colours kept, stand in for it.
        BuildOptimalPalette(*Picture, *Full, 256, true);
    Picture->StretchFrom(*Full);
    return Picture;
}
