#pragma once
// Small helpers the drop-down combo and the tree views share: class tests by name, property access
// by name, a name lookup in a "name=value" list, rectangle arithmetic, and the painting of
// image-list images and of the two drop-down button faces.

// IntMin and IntMax come from the picture library's core types.
#include "imagelib/core/Types.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QMetaObject;
class QObject;
class QPainter;
class QPalette;
class QWidget;
class TImageList;

// The state a speed button paints itself in.
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// How an image-list image is drawn: blended a quarter (focus) or half (selected) with the list's
// blend colour, on the list's background colour (normal), or on what lies under it (transparent).
enum class TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };

// The tree views once asked the native controls library which features it had. Our controls have
// all of them, so the version is fixed: 6.0, major in the high 16 bits, minor in the low ones.
constexpr int kComCtlVersion = 0x00060000;
inline int GetComCtlVersion()
{
    return kComCtlVersion;
}

// True when the class or one of its ancestors is named Name, without regard to case.
bool IsClassNamed(const QMetaObject *AClass, const QString &Name);
// True when Control sits directly in a grid (a class named TCustomGrid or derived from one).
bool IsInGrid(const QWidget *Control);

// The first index of List whose name part (before "=") equals Name without regard to case; -1
// when there is none.
int FindNameIndex(const QString &Name, const QStringList &List);

constexpr int IfThenInt(bool Condition, int A, int B)
{
    return Condition ? A : B;
}
constexpr QPoint MakePoint(int X, int Y)
{
    return QPoint(X, Y);
}
// QRect's right and bottom are inclusive; these are the sizes the native rectangles' differences gave.
constexpr int RectWidth(const QRect &Rect)
{
    return Rect.width();
}
constexpr int RectHeight(const QRect &Rect)
{
    return Rect.height();
}

// Ordinal properties (integers, enumerations, Booleans) read and written by name through the meta
// object. An absent or non-ordinal property reads 0 and ignores writes. The gadget forms serve value
// classes declared with Q_GADGET.
int GetOrdPropByName(const QObject *Instance, const char *PropName);
void SetOrdPropByName(QObject *Instance, const char *PropName, int Value);
int GetOrdPropByName(const QMetaObject &Meta, const void *Gadget, const char *PropName);
void SetOrdPropByName(const QMetaObject &Meta, void *Gadget, const char *PropName, int Value);
// Appends the names of the class's Boolean properties, ancestors' first, in declaration order.
void GetBooleanPropNames(const QMetaObject &Meta, QStringList &List);
void GetBooleanPropNames(const QObject *Instance, QStringList &List);

// Draws image Index of List with its top-left at (X, Y). A disabled image is drawn embossed: its
// shape in the palette's light colour one pixel down and right, then in its dark colour on top.
// Nothing is drawn without a list or for an index outside it.
void DrawImageListImage(const TImageList *List, QPainter &Canvas, int X, int Y, int Index,
                        TDrawingStyle DrawStyle, bool Enabled, const QPalette &Palette);

// The combo box's arrow button face, through the widget's style (the application's without one).
// A pressed button is shown pressed only while enabled and not painting a copy for a grid cell.
void DrawComboButton(QPainter &Canvas, const QRect &Rect, TButtonState ButtonState, bool PaintCopy,
                     bool Enabled, const QWidget *Widget = nullptr);
// The ellipsis button face: a raised edge (flat while pressed) with three black dots across its middle,
// which move one pixel down and right while pressed.
void DrawEllipsisButton(QPainter &Canvas, const QRect &Rect, TButtonState ButtonState, bool PaintCopy,
                        const QPalette &Palette);
