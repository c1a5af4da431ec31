#include "ScreenInfo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

const TScreenInfo *Installed = nullptr;

int ScrollBarExtent()
{
    const QStyle *Style = QApplication::style();
    return Style ? Style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

} // namespace

int TQtScreenInfo::ColorDepth() const
{
    const QScreen *Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->depth() : 24;
}

double TQtScreenInfo::DisplayGamma() const
{
    // Qt reports no transfer curve for a screen; the desktops we run on drive theirs as sRGB, whose
    // curve is close to a gamma of 2.2.
    return 2.2;
}

int TQtScreenInfo::HorzScrollBarHeight() const
{
    return ScrollBarExtent();
}

int TQtScreenInfo::VertScrollBarWidth() const
{
    return ScrollBarExtent();
}

int TQtScreenInfo::LogicalDpi() const
{
    // Without a screen (no display at all) the value desktops assume when they know nothing better.
    const QScreen *Screen = QGuiApplication::primaryScreen();
    if (!Screen)
        return 96;
    return std::max(1, qRound((Screen->logicalDotsPerInchX() + Screen->logicalDotsPerInchY()) / 2));
}

const TScreenInfo &ScreenInfo()
{
    static const TQtScreenInfo QtScreen;
    return Installed ? *Installed : QtScreen;
}

TScreenInfoOverride::TScreenInfoOverride(const TScreenInfo &Info) : FPrevious(Installed)
{
    Installed = &Info;
}

TScreenInfoOverride::~TScreenInfoOverride()
{
    Installed = FPrevious;
}
