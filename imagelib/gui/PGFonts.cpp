/*
 * Builds the default font afresh per call; the shared pointer starts null.
 */
#include "PGFonts.h"

QFont *PGDialogFont = nullptr;

QFont PGDefaultFont()
{
    QFont Font(QStringLiteral("MS Sans Serif"));
    Font.setStyleHint(QFont::SansSerif);
    // Set in pixels, not points, so logical DPI doesn't change it.
    Font.setPixelSize(8);
    Font.setWeight(QFont::Normal);
    Font.setItalic(false);
    Font.setUnderline(false);
    Font.setStrikeOut(false);
    return Font;
}
