/*
 * Paints small tool pictures with QPainter and hands them out as icons. A table pairs action
 * object names with drawing functions; EditorToolIcon looks a name up, prepares a transparent
 * square and runs the matching function on it, and DecorateEditorTool puts the result on an
 * action. The drawing functions leave pen, brush and transform changed, which does not carry over
 * because each icon gets a painter of its own.
 */
#include "tools/EditorToolIcons.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <utility>

namespace {

// The drawing functions use literal coordinates laid out for a side of 24, with 12 as the middle,
// so changing this value alone would crop or misplace the pictures.
constexpr int kSide = 24;
const QColor kInk(48, 48, 48);
const QColor kPaper(250, 250, 250);
const QColor kSky(90, 140, 210);

void DrawAutoSize(QPainter &P)
{
    P.setPen(QPen(kInk, 1.5));
    P.setBrush(kPaper);
    P.drawRect(QRectF(3.5, 3.5, 17, 17));
    // Four arrows from the middle out to the corners: the picture grows to the window.
    for (const auto &[X, Y] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
        // For X = Y = -1 the shaft runs from (10, 10) to the tip (5.5, 5.5), and the head's two
        // strokes turn back towards the middle, ending at (8.5, 5.5) and (5.5, 8.5).
        const QPointF Tip(12 + X * 6.5, 12 + Y * 6.5);
        P.drawLine(QPointF(12 + X * 2, 12 + Y * 2), Tip);
        P.drawLine(Tip, Tip - QPointF(X * 3, 0));
        P.drawLine(Tip, Tip - QPointF(0, Y * 3));
    }
}

void DrawTile(QPainter &P)
{
    P.setPen(QPen(kInk, 1));
    for (int Row = 0; Row < 2; ++Row)
        for (int Column = 0; Column < 2; ++Column) {
            // A step of 9 with a side of 8 leaves a gap of one: the columns span 3.5 to 11.5 and
            // 12.5 to 20.5.
            const QRectF Tile(3.5 + Column * 9, 3.5 + Row * 9, 8, 8);
            P.setBrush(kSky);
            P.drawRect(Tile);
            P.setBrush(kPaper);
            P.drawEllipse(Tile.center() + QPointF(-1, -1), 1.6, 1.6);
        }
}

void DrawPointer(QPainter &P)
{
    const QPointF Arrow[] = {{7, 3}, {7, 19}, {11, 15}, {14, 21}, {16.5, 20}, {13.5, 14}, {19, 14}};
    P.setPen(QPen(kInk, 1.2));
    P.setBrush(kPaper);
    P.drawPolygon(Arrow, int(std::size(Arrow)));
}

void DrawZoom(QPainter &P)
{
    // The handle goes first so that the lens, painted next, covers its inner end.
    P.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    P.setPen(QPen(kInk, 1.8));
    P.setBrush(QColor(200, 225, 250));
    P.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    P.setPen(QPen(kInk, 1.5));
    P.drawLine(QPointF(7, 10), QPointF(13, 10));
    P.drawLine(QPointF(10, 7), QPointF(10, 13));
}

void DrawSelector(QPainter &P)
{
    P.setPen(QPen(kInk, 1.2, Qt::DashLine));
    P.setBrush(Qt::NoBrush);
    P.drawRect(QRectF(3.5, 5.5, 17, 13));
    // Scissors' mark in a corner: the frame is what a crop keeps.
    P.setPen(QPen(kInk, 1.2, Qt::SolidLine));
    P.drawLine(QPointF(1.5, 3.5), QPointF(7.5, 3.5));
    P.drawLine(QPointF(3.5, 1.5), QPointF(3.5, 7.5));
}

// A three-quarter circle with its arrowhead; Clockwise mirrors it.
void DrawRotate(QPainter &P, bool Clockwise)
{
    if (Clockwise) {
        // Together the two calls map x to 24 - x, so the arrowhead's tip moves from 7.5 to 16.5.
        P.translate(kSide, 0);
        P.scale(-1, 1);
    }
    P.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    P.setBrush(Qt::NoBrush);
    const QRectF Circle(5, 5, 14, 14);
    // Qt takes arc angles in sixteenths of a degree, hence the factor 16.
    P.drawArc(Circle, 90 * 16, 270 * 16); // from the top, anticlockwise round to the right
    P.setPen(Qt::NoPen);
    P.setBrush(kInk);
    const QPointF Head[] = {{12, 1.5}, {12, 8.5}, {7.5, 5}};
    P.drawPolygon(Head, int(std::size(Head)));
}

void DrawRedEye(QPainter &P)
{
    QPainterPath Eye;
    Eye.moveTo(2, 12);
    // A quadratic curve gets only halfway to its control point: the lids reach y = 7 and y = 17,
    // just enough for the iris, which spans 7.5 to 16.5.
    Eye.quadTo(12, 2, 22, 12);
    Eye.quadTo(12, 22, 2, 12);
    P.setPen(QPen(kInk, 1.5));
    P.setBrush(kPaper);
    P.drawPath(Eye);
    P.setBrush(QColor(200, 30, 30));
    P.drawEllipse(QPointF(12, 12), 4.5, 4.5);
    P.setPen(Qt::NoPen);
    P.setBrush(Qt::white);
    P.drawEllipse(QPointF(10.5, 10.5), 1.2, 1.2);
}

void DrawScreenCapture(QPainter &P)
{
    P.setPen(QPen(kInk, 1.5));
    P.setBrush(kSky);
    P.drawRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.5, 1.5);
    P.setBrush(kInk);
    P.drawRect(QRectF(10, 17, 4, 2));
    P.drawLine(QPointF(7, 20.5), QPointF(17, 20.5));
    // The capture's frame corners on the screen.
    P.setPen(QPen(kPaper, 1.2));
    for (const auto &[X, Y] : {std::pair{6.0, 6.5}, {18.0, 6.5}, {6.0, 13.5}, {18.0, 13.5}}) {
        // The signs turn both strokes of a corner towards the middle of the screen.
        const double DX = X < 12 ? 2.5 : -2.5, DY = Y < 10 ? 2 : -2;
        P.drawLine(QPointF(X, Y), QPointF(X + DX, Y));
        P.drawLine(QPointF(X, Y), QPointF(X, Y + DY));
    }
}

struct TToolPicture
{
    // Must equal the action's object name exactly, case included; otherwise the tool gets no
    // picture.
    const char *Name;
    std::function<void(QPainter &)> Draw;
};

const TToolPicture kPictures[] = {
    {"tbAutoSize", DrawAutoSize},
    {"tbTile", DrawTile},
    {"tbPointer", DrawPointer},
    {"tbZoom", DrawZoom},
    {"tbSelector", DrawSelector},
    {"tbRotateLeft", [](QPainter &P) { DrawRotate(P, false); }},
    {"tbRotateRight", [](QPainter &P) { DrawRotate(P, true); }},
    {"tbRedEye", DrawRedEye},
    {"tbScreenCapture", DrawScreenCapture},
};

} // namespace

QIcon EditorToolIcon(const QString &ActionName)
{
    for (const TToolPicture &Picture : kPictures) {
        if (ActionName != QLatin1String(Picture.Name))
            continue;
        QPixmap Pixmap(kSide, kSide);
        // A new pixmap's contents are undefined until filled.
        Pixmap.fill(Qt::transparent);
        QPainter Painter(&Pixmap);
        Painter.setRenderHint(QPainter::Antialiasing);
        Picture.Draw(Painter);
        // Painting has to end before the pixmap is copied into the icon.
        Painter.end();
        return QIcon(Pixmap);
    }
    return {};
}

void DecorateEditorTool(QAction &Tool)
{
    // An action whose name is not in the table loses any icon it had.
    Tool.setIcon(EditorToolIcon(Tool.objectName()));
    Tool.setToolTip(Tool.text());
}
