/*
 * Finds classes and list entries by name, reads and writes properties as plain ints, and paints
 * image-list pictures and the two drop-down button faces. The property accessors for objects and
 * gadgets share one path: OrdinalProperty looks the property up and filters it by type, and on a
 * write OrdinalValue turns the int into a variant of a fitting type. DrawImageListImage builds its
 * tinted or single-colour pictures with Silhouette and Blended before drawing them. Nothing is
 * kept between calls, so a result depends on the arguments and on the palette, style or list they
 * bring.
 */
#include "tools/controls/mcCommon.h"

#include "tools/controls/ImageList.h"

#include <QApplication>
#include <QMetaObject>
#include <QMetaProperty>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <qdrawutil.h>

// Climbs from AClass through its ancestors, so a descendant matches too; a null AClass gives
// false. The names compared are those in the meta objects: a class declared without Q_OBJECT
// answers with its nearest ancestor's name, and a namespace is part of the name.
bool IsClassNamed(const QMetaObject *AClass, const QString &Name)
{
    const QString wanted = Name.toUpper();
    for (const QMetaObject *meta = AClass; meta; meta = meta->superClass())
        if (QString::fromLatin1(meta->className()).toUpper() == wanted)
            return true;
    return false;
}

bool IsInGrid(const QWidget *Control)
{
    const QWidget *parent = Control ? Control->parentWidget() : nullptr;
    return parent && IsClassNamed(parent->metaObject(), QStringLiteral("TCustomGrid"));
}

int FindNameIndex(const QString &Name, const QStringList &List)
{
    const QString wanted = Name.toUpper();
    for (int i = 0; i < List.size(); ++i) {
        const QString &entry = List[i];
        // The first "=" ends the name: "a=b=c" is found as "a", an entry without "=" is compared
        // whole, and "=x" has an empty name.
        const qsizetype eq = entry.indexOf(u'=');
        const QString name = eq < 0 ? entry : entry.left(eq);
        if (name.toUpper() == wanted)
            return i;
    }
    return -1;
}

namespace {

bool IsOrdinal(const QMetaProperty &Prop)
{
    if (!Prop.isValid())
        return false;
    // This test must come before the switch, since an enumeration's meta type has its own id and
    // would fall to the default case.
    if (Prop.isEnumType())
        return true;
    switch (Prop.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// An invalid property stands for a null name, an unknown one and a type that isn't ordinal alike,
// so callers need a single isValid test. Unlike IsClassNamed, the lookup here respects case.
QMetaProperty OrdinalProperty(const QMetaObject &Meta, const char *PropName)
{
    const int index = PropName ? Meta.indexOfProperty(PropName) : -1;
    if (index < 0)
        return {};
    const QMetaProperty prop = Meta.property(index);
    return IsOrdinal(prop) ? prop : QMetaProperty();
}

QVariant OrdinalValue(const QMetaProperty &Prop, int Value)
{
    // Any value other than 0 becomes true, so 2 and -1 both set a Boolean.
    if (Prop.metaType().id() == QMetaType::Bool)
        return QVariant(Value != 0);
    QVariant v(Value);
    // An enumeration takes its value as an int; other integer types are converted to their own.
    if (!Prop.isEnumType())
        v.convert(Prop.metaType());
    return v;
}

} // namespace

int GetOrdPropByName(const QObject *Instance, const char *PropName)
{
    if (!Instance)
        return 0;
    const QMetaProperty prop = OrdinalProperty(*Instance->metaObject(), PropName);
    return prop.isValid() ? prop.read(Instance).toInt() : 0;
}

void SetOrdPropByName(QObject *Instance, const char *PropName, int Value)
{
    if (!Instance)
        return;
    const QMetaProperty prop = OrdinalProperty(*Instance->metaObject(), PropName);
    if (prop.isValid() && prop.isWritable())
        prop.write(Instance, OrdinalValue(prop, Value));
}

// Gadget is untyped, so nothing checks that it points to an instance of the class Meta describes;
// the caller must pass a matching pair, here and when writing.
int GetOrdPropByName(const QMetaObject &Meta, const void *Gadget, const char *PropName)
{
    if (!Gadget)
        return 0;
    const QMetaProperty prop = OrdinalProperty(Meta, PropName);
    return prop.isValid() ? prop.readOnGadget(Gadget).toInt() : 0;
}

void SetOrdPropByName(const QMetaObject &Meta, void *Gadget, const char *PropName, int Value)
{
    if (!Gadget)
        return;
    const QMetaProperty prop = OrdinalProperty(Meta, PropName);
    if (prop.isValid() && prop.isWritable())
        prop.writeOnGadget(Gadget, OrdinalValue(prop, Value));
}

// Names are added to what List already holds; a caller who wants a fresh list clears it first.
void GetBooleanPropNames(const QMetaObject &Meta, QStringList &List)
{
    for (int i = 0; i < Meta.propertyCount(); ++i) {
        const QMetaProperty prop = Meta.property(i);
        if (prop.metaType().id() == QMetaType::Bool)
            List.append(QString::fromLatin1(prop.name()));
    }
}

void GetBooleanPropNames(const QObject *Instance, QStringList &List)
{
    if (Instance)
        GetBooleanPropNames(*Instance->metaObject(), List);
}

namespace {

// The image's shape in one colour: every pixel at least half covered, as the native mask took it.
QImage Silhouette(const QImage &Image, const QColor &Color)
{
    QImage out(Image.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the loop below writes just the covered pixels.
    out.fill(Qt::transparent);
    const QImage src = Image.convertToFormat(QImage::Format_ARGB32);
    // With full alpha the premultiplied and plain forms of a colour are equal, so the pixel can be
    // stored as it is.
    const QRgb pixel = Color.rgb() | 0xFF000000u;
    for (int y = 0; y < src.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            if (qAlpha(in[x]) >= 128)
                line[x] = pixel;
    }
    return out;
}

QImage Blended(const QImage &Image, const QColor &Color, int Percent)
{
    QImage out = Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceAtop keeps the picture's own alpha, so the tint leaves transparent parts clear. At 25
    // percent, an opaque channel of 200 blended with 0 becomes 150.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.setOpacity(Percent / 100.0);
    p.fillRect(out.rect(), Color);
    return out;
}

} // namespace

void DrawImageListImage(const TImageList *List, QPainter &Canvas, int X, int Y, int Index,
                        TDrawingStyle DrawStyle, bool Enabled, const QPalette &Palette)
{
    if (!List || Index < 0 || Index >= List->Count())
        return;
    const QImage image = List->Image(Index);
    if (!Enabled) {
        Canvas.drawImage(X + 1, Y + 1, Silhouette(image, Palette.color(QPalette::Light)));
        Canvas.drawImage(X, Y, Silhouette(image, Palette.color(QPalette::Dark)));
        return;
    }
    // An invalid blend colour in the list selects the palette's highlight. An invalid background
    // colour makes dsNormal draw just as dsTransparent does.
    const QColor blend =
        List->BlendColor().isValid() ? List->BlendColor() : Palette.color(QPalette::Highlight);
    switch (DrawStyle) {
    case TDrawingStyle::dsFocus:
        Canvas.drawImage(X, Y, Blended(image, blend, 25));
        break;
    case TDrawingStyle::dsSelected:
        Canvas.drawImage(X, Y, Blended(image, blend, 50));
        break;
    case TDrawingStyle::dsNormal:
        if (List->BkColor().isValid())
            Canvas.fillRect(QRect(X, Y, List->Width(), List->Height()), List->BkColor());
        Canvas.drawImage(X, Y, image);
        break;
    case TDrawingStyle::dsTransparent:
        Canvas.drawImage(X, Y, image);
        break;
    }
}

void DrawComboButton(QPainter &Canvas, const QRect &Rect, TButtonState ButtonState, bool PaintCopy,
                     bool Enabled, const QWidget *Widget)
{
    const QStyle *style = Widget ? Widget->style() : QApplication::style();
    // Any state but bsUp counts as pressed here, bsExclusive included, whereas DrawEllipsisButton
    // tests for bsDown alone.
    const bool pushed = Enabled && ButtonState != TButtonState::bsUp && !PaintCopy;
    QStyleOption opt;
    if (Widget)
        opt.initFrom(Widget);
    // initFrom filled in the widget's whole rectangle and its current state, such as focus or
    // hover; both are replaced so that the face follows the arguments. The palette and layout
    // direction it set remain.
    opt.rect = Rect;
    opt.state = QStyle::State_None;
    if (Enabled)
        opt.state |= QStyle::State_Enabled;
    opt.state |= pushed ? QStyle::State_Sunken : QStyle::State_Raised;
    style->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &Canvas, Widget);
    // The arrow sits in the middle of the face and follows a press by one pixel, as a pushed
    // button's face does.
    QStyleOption arrow = opt;
    // A quarter of the shorter side, at least 2: a 17 x 20 face gets an inset of 4 and a 9 x 12
    // arrow.
    const int inset = IntMax(2, IntMin(Rect.width(), Rect.height()) / 4);
    arrow.rect = Rect.adjusted(inset, inset, -inset, -inset);
    if (pushed)
        arrow.rect.translate(1, 1);
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &Canvas, Widget);
}

void DrawEllipsisButton(QPainter &Canvas, const QRect &Rect, TButtonState ButtonState, bool PaintCopy,
                        const QPalette &Palette)
{
    const bool down = ButtonState == TButtonState::bsDown && !PaintCopy;
    if (down)
        qDrawPlainRect(&Canvas, Rect, Palette.color(QPalette::Dark), 1, &Palette.brush(QPalette::Button));
    else
        qDrawWinButton(&Canvas, Rect, Palette, false, &Palette.brush(QPalette::Button));
    // Dots and the gaps between them are equally wide. For a width of 17, s is 2 and the dots
    // start 3, 7 and 11 pixels from the left edge; the minimum of 1 keeps them visible on faces
    // narrower than 7.
    const int s = IntMax(1, (Rect.width() + 1) / 8);
    int x = Rect.left() + Rect.width() / 2 - 1;
    int y = Rect.top() + (Rect.height() + 1) / 2 - 1;
    if (ButtonState == TButtonState::bsDown) {
        ++x;
        ++y;
    }
    for (const int dx : {-2 * s, 0, 2 * s})
        Canvas.fillRect(QRect(x + dx, y, s, s), Qt::black);
}
