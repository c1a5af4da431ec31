#pragma once
// The library's fonts: the default font of the open and save dialogs' information text, and the
// font the filter dialogs use when one is set.

#include <QFont>

// "MS Sans Serif", 8 pixels high, normal weight, upright, neither underlined nor struck out; where
// that face is missing Qt falls back to a sans-serif face.
QFont PGDefaultFont();

// The filter dialogs' font; nullptr (their own font) unless the program sets one. The caller
// keeps ownership.
extern QFont *PGDialogFont;
