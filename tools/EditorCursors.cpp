#include "tools/EditorCursors.h"

#include <QPainter>
#include <QPixmap>

const QCursor &MagnifierCursor()
{
    static const QCursor Cursor = [] {
        QPixmap Glass(32, 32);
        Glass.fill(Qt::transparent);
        QPainter Painter(&Glass);
        Painter.setRenderHint(QPainter::Antialiasing);
        // A white edge round the black shape keeps it visible over dark and light pictures alike.
        for (const auto &[Color, Width] :
             {std::pair{QColor(Qt::white), 5.0}, std::pair{QColor(Qt::black), 2.5}}) {
            Painter.setPen(QPen(Color, Width, Qt::SolidLine, Qt::RoundCap));
            Painter.drawEllipse(QPointF(12, 12), 8, 8);
            Painter.drawLine(QPointF(18, 18), QPointF(28, 28));
        }
        Painter.end();
        return QCursor(Glass, 12, 12);
    }();
    return Cursor;
}
