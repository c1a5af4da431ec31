#include "ScreenInfo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<const TScreenInfo *> Installed = nullptr;

// The desktop's logical dots per inch, as the user-interface thread last saw them; 0 before it has.
// Qt keeps its screens on that thread and changes them there, so a loading thread reads this copy
// and never the screen itself.
std::atomic<int> SeenLogicalDpi = 0;
// What desktops assume when they know nothing better (no display at all).
constexpr int kDefaultLogicalDpi = 96;

void NoteLogicalDpi(qreal Dpi)
{
    SeenLogicalDpi = std::max(1, int(std::lround(Dpi)));
}

void NoteScreenDpi(const QScreen *Screen)
{
    if (Screen)
        NoteLogicalDpi((Screen->logicalDotsPerInchX() + Screen->logicalDotsPerInchY()) / 2);
}

void FollowPrimaryScreen(QScreen *Screen)
{
    static QMetaObject::Connection Followed;
    QObject::disconnect(Followed);
    NoteScreenDpi(Screen);
    if (Screen)
        Followed = QObject::connect(Screen, &QScreen::logicalDotsPerInchChanged, Screen, &NoteLogicalDpi);
}

// Runs on the user-interface thread as the application starts: takes the screen's value then and
// whenever the primary screen or its value changes, before any loading thread can ask.
void WatchScreenDpi()
{
    auto *App = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!App)
        return;
    FollowPrimaryScreen(QGuiApplication::primaryScreen());
    QObject::connect(App, &QGuiApplication::primaryScreenChanged, App, &FollowPrimaryScreen);
}
Q_COREAPP_STARTUP_FUNCTION(WatchScreenDpi)

bool OnUserInterfaceThread()
{
    const QCoreApplication *App = QCoreApplication::instance();
    return App && QThread::currentThread() == App->thread();
}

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
    // Any thread may ask (the preview pane's loader sizes metafiles by it); only the user-interface
    // thread looks at the screen, and only when it has not seen it yet.
    if (SeenLogicalDpi == 0 && OnUserInterfaceThread())
        NoteScreenDpi(QGuiApplication::primaryScreen());
    const int Dpi = SeenLogicalDpi;
    return Dpi > 0 ? Dpi : kDefaultLogicalDpi;
}

const TScreenInfo &ScreenInfo()
{
    static const TQtScreenInfo QtScreen;
    const TScreenInfo *Info = Installed;
    return Info ? *Info : QtScreen;
}

TScreenInfoOverride::TScreenInfoOverride(const TScreenInfo &Info) : FPrevious(Installed)
{
    Installed = &Info;
}

TScreenInfoOverride::~TScreenInfoOverride()
{
    Installed = FPrevious;
}
