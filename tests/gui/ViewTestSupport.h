#pragma once
// Helpers for the picture view's tests: pictures of known colours, a shown view without a border,
// a screen of a chosen depth, and mouse events sent to the paint box.

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/gui/PGImage.h"
#include "platform/screen/ScreenInfo.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <memory>

// A screen of the given depth with the style's real scroll bars, so the view's expectations
// about its client area hold.
class TTestScreen
{
public:
    explicit TTestScreen(int Depth) : FInfo(Depth, TQtScreenInfo().HorzScrollBarHeight()), FOverride(FInfo) {}

private:
    TFakeScreenInfo FInfo;
    TScreenInfoOverride FOverride;
};

inline std::unique_ptr<TPixelGraphic> MakePicture(int Width, int Height,
                                                  std::function<TColor(int, int)> Color)
{
    auto Graphic = std::make_unique<TPixelGraphic>();
    Graphic->SetSize(Width, Height, pgbc24);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Graphic->SetPixelColor(X, Y, Color(X, Y));
    return Graphic;
}

inline std::unique_ptr<TPixelGraphic> MakeSolid(int Width, int Height, TColor Color)
{
    return MakePicture(Width, Height, [Color](int, int) { return Color; });
}

// Every pixel its own colour, so a mirrored or shifted drawing shows.
inline TColor PatternColor(int X, int Y)
{
    return RGB(20 * X + 5, 20 * Y + 5, 128);
}

inline TColor GrabbedColor(const QImage &Image, int X, int Y)
{
    const QRgb P = Image.pixel(X, Y);
    return RGB(qRed(P), qGreen(P), qBlue(P));
}

// A view of Width x Height without a border, shown (offscreen) and laid out.
inline std::unique_ptr<TPGImage> MakeShownView(int Width, int Height)
{
    auto View = std::make_unique<TPGImage>();
    View->setFrameShape(QFrame::NoFrame);
    View->resize(Width, Height);
    View->show();
    (void)QTest::qWaitForWindowExposed(View.get());
    return View;
}

inline QImage GrabViewport(TPGImage &View)
{
    return View.viewport()->grab().toImage();
}

inline void SendMouse(QWidget *Target, QEvent::Type Type, QPoint Pos, Qt::MouseButton Button = Qt::LeftButton,
                      Qt::MouseButtons Buttons = Qt::LeftButton)
{
    QMouseEvent Event(Type, QPointF(Pos), QPointF(Target->mapToGlobal(Pos)), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(Target, &Event);
}

inline void Press(QWidget *Target, QPoint Pos, Qt::MouseButton Button = Qt::LeftButton)
{
    SendMouse(Target, QEvent::MouseButtonPress, Pos, Button, Button);
}

inline void MoveTo(QWidget *Target, QPoint Pos, Qt::MouseButtons Buttons = Qt::LeftButton)
{
    SendMouse(Target, QEvent::MouseMove, Pos, Qt::NoButton, Buttons);
}

inline void Release(QWidget *Target, QPoint Pos, Qt::MouseButton Button = Qt::LeftButton)
{
    SendMouse(Target, QEvent::MouseButtonRelease, Pos, Button, Qt::NoButton);
}
