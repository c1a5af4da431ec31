/*
 * Draws a button with a colour bar and an arrow, and keeps its colour, palette position and custom
 * colours in step. A click ends in ButtonClicked, which either steps through the palette or opens
 * a popup that works on copies of the button's colours. The popup answers through two callbacks:
 * one carries the chosen colour into SetColor, the other copies the custom colours back and lets
 * go of the popup. Custom colours are read from the settings when a key is set, or else at the
 * first show or drop-down, and written back on destruction.
 */
#include "ColorButton.h"

#include "platform/settings/Settings.h"

#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>

namespace {

// The width of the arrow part at the right: a click left of it cycles the colours.
constexpr int kArrowPartWidth = 13;

// The 7 x 5 drop-down arrow, and its greyed form with a light offset copy under it.
QImage ArrowImage(bool Disabled, const QPalette &Colors)
{
    QImage Image(7, 5, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    // Each row loses a pixel at both ends: columns 0 to 6, 1 to 5, 2 to 4, then 3 alone. The
    // bounds test clips the offset copy, whose first row would otherwise reach column 7 of a
    // 7-pixel image.
    const auto Triangle = [&Image](int Offset, QRgb Rgb) {
        for (int Row = 0; Row < 4; ++Row)
            for (int X = Row; X <= 6 - Row; ++X)
                if (X + Offset < 7 && Row + Offset < 5)
                    Image.setPixel(X + Offset, Row + Offset, Rgb);
    };
    // The light copy goes first, so that the grey triangle covers it where they overlap and only
    // its lower right edge shows.
    if (Disabled) {
        Triangle(1, Colors.color(QPalette::Light).rgb());
        Triangle(0, Colors.color(QPalette::Disabled, QPalette::ButtonText).rgb());
    } else {
        Triangle(0, Colors.color(QPalette::ButtonText).rgb());
    }
    return Image;
}

// A colour stored by an older or a hand-edited file may not be one; such entries read as white.
TColor ParseStoredColor(const QString &Entry)
{
    QString Text = Entry.trimmed();
    bool Ok = false;
    uint Value = 0;
    if (Text.startsWith('$'))
        Value = Text.mid(1).toUInt(&Ok, 16);
    else
        Value = Text.toUInt(&Ok, 10);
    // Ok is false for empty or malformed text. "$000000FF" and "255" both give 255; "$01000000"
    // parses but exceeds 0xFFFFFF, so it reads as white.
    return Ok && Value <= 0xFFFFFF ? TColor(Value) : RGB(255, 255, 255);
}

// The first linear index of Color in Grid, 0 when it is not there.
int IndexOfColor(const TColorArrayClass &Grid, TColor Color)
{
    for (int Index = 1; Index <= Grid.Count(); ++Index)
        if (Grid.ColorAt(Index) == Color)
            return Index;
    return 0;
}

} // namespace

TmvColorButton::TmvColorButton(QWidget *Parent)
    : QPushButton(Parent), FOtherBtnCaption(tr("&Other")), FOtherColor(ButtonFaceColor()),
      FPaletteColors(DefaultPaletteColors()), FCustomColors(DefaultCustomColors())
{
    resize(45, 22);
    // Makes Qt repaint the button when the mouse enters or leaves, which paintEvent needs to
    // switch a flat button's bevel.
    setAttribute(Qt::WA_Hover);
    connect(this, &QPushButton::clicked, this, &TmvColorButton::ButtonClicked);
    // FColor starts as 0, black, which the default palette holds in column 2 of row 1, so the
    // index starts at 2.
    FPaletteIndex = IndexOfColor(FPaletteColors, FColor);
}

TmvColorButton::~TmvColorButton()
{
    // The palette is a child of this button and its destructor calls OnClosed. Clearing the
    // callbacks and deleting it here keeps them from running on a button whose members are already
    // gone.
    if (Palette) {
        Palette->OnClosed = nullptr;
        Palette->OnColorChosen = nullptr;
        delete Palette;
    }
    // Colours never read are not written back: a button that was never shown would otherwise
    // replace the user's stored colours with its white defaults.
    if (CustomColorsLoaded)
        SaveCustomColors();
}

void TmvColorButton::SetStyle(int Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    update();
}

void TmvColorButton::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    // A colour outside the palette gives index 0 but leaves FOtherColor as it is. The index is set
    // before DoColorChange, so a handler sees a matching pair.
    FPaletteIndex = IndexOfColor(FPaletteColors, Value);
    update();
    DoColorChange();
}

void TmvColorButton::SetPaletteIndex(int Index)
{
    if (Index == FPaletteIndex || Index < 0 || Index > FPaletteColors.Count())
        return;
    // The index is stored as given, not searched for by colour, so a palette that holds one colour
    // twice can still be stepped past the second copy.
    FPaletteIndex = Index;
    FColor = Index == 0 ? FOtherColor : FPaletteColors.ColorAt(Index);
    update();
    DoColorChange();
}

void TmvColorButton::SetPaletteColors(const TColorArrayClass &Value)
{
    FPaletteColors.Assign(Value);
    // The current colour stays and only its position is looked up again, so no change is
    // signalled.
    FPaletteIndex = IndexOfColor(FPaletteColors, FColor);
}

void TmvColorButton::SetCustomColors(const TColorArrayClass &Value)
{
    FCustomColors.Assign(Value);
}

void TmvColorButton::ResetPalette()
{
    FPaletteColors = DefaultPaletteColors();
    FCustomColors = DefaultCustomColors();
    FOtherColor = ButtonFaceColor();
}

QString TmvColorButton::GetRegistryValueName() const
{
    if (const QWidget *Owner = parentWidget())
        return Owner->objectName() + '.' + objectName();
    return objectName();
}

bool TmvColorButton::SaveCustomColors()
{
    if (FCustomColorsKey.isEmpty())
        return true;
    QStringList Entries;
    for (const TColor Color : FCustomColors.StoredColors())
        Entries << QStringLiteral("$%1").arg(Color, 8, 16, QLatin1Char('0')).toUpper();
    const QString Name = RegistryValueName.isEmpty() ? GetRegistryValueName() : RegistryValueName;
    return WriteSetting(FCustomColorsKey + QStringLiteral("\\Colors"), Name, Entries.join(','));
}

void TmvColorButton::LoadCustomColors()
{
    // Fixes the entry name from the current object names, so these must be set before the key.
    // SaveCustomColors later writes to the same entry even if they have changed.
    RegistryValueName = GetRegistryValueName();
    CustomColorsLoaded = true;
    if (FCustomColorsKey.isEmpty())
        return;
    const QStringList Entries =
        ReadSetting(FCustomColorsKey + QStringLiteral("\\Colors"), RegistryValueName, QString()).split(',');
    std::vector<TColor> Colors;
    // The grid keeps its size: missing entries become white and surplus ones are ignored.
    for (int Index = 0; Index < FCustomColors.Count(); ++Index)
        Colors.push_back(Index < Entries.size() ? ParseStoredColor(Entries[Index]) : RGB(255, 255, 255));
    FCustomColors.SetStoredColors(Colors);
}

void TmvColorButton::SetCustomColorsKey(const QString &Value)
{
    if (Value == FCustomColorsKey)
        return;
    FCustomColorsKey = Value;
    // A host sets the key once while it sets the button up; the colours stored there apply from then.
    if (!Value.isEmpty())
        LoadCustomColors();
}

void TmvColorButton::EnsureCustomColorsLoaded()
{
    if (!CustomColorsLoaded)
        LoadCustomColors();
}

QSize TmvColorButton::sizeHint() const
{
    return {45, 22};
}

void TmvColorButton::DoColorChange()
{
    emit ColorChange();
}

void TmvColorButton::showEvent(QShowEvent *Event)
{
    EnsureCustomColorsLoaded();
    QPushButton::showEvent(Event);
}

void TmvColorButton::mouseReleaseEvent(QMouseEvent *Event)
{
    // QPushButton emits clicked from inside its release handler, so the position must be noted
    // before that call for ButtonClicked to find it.
    ClickX = Event->position().toPoint().x();
    // The click may cycle the colour, whose handler may let the button's window go.
    const QPointer<TmvColorButton> Self(this);
    QPushButton::mouseReleaseEvent(Event);
    if (Self)
        ClickX.reset();
}

void TmvColorButton::ButtonClicked()
{
    // A click from the keyboard has no noted position, so the mouse cursor decides. When cycling
    // at a width of 45, x up to 32 steps on; after the last of 20 colours the index goes to 0, the
    // Other colour, then to 1.
    const int X = ClickX ? *ClickX : mapFromGlobal(QCursor::pos()).x();
    if (FCycleColors && X <= width() - kArrowPartWidth) {
        SetPaletteIndex(FPaletteIndex >= FPaletteColors.Count() ? 0 : FPaletteIndex + 1);
        return;
    }
    DropDown();
}

void TmvColorButton::DropDown()
{
    if (Palette)
        return;
    EnsureCustomColorsLoaded();
    auto *Dropping = new TMVColorButtonPalette(this);
    Palette = Dropping;
    const QRect Area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // QRect's bottom() and right() are the last pixels inside, hence the + 1 below. With a screen
    // area ending at 1079, a 22-pixel button at y 1000 and a palette 121 high, 1022 + 121 passes
    // 1080, so the palette goes above the button, to 879.
    QPoint Position = mapToGlobal(QPoint(0, height()));
    if (Position.y() + Dropping->height() > Area.bottom() + 1)
        Position.setY(mapToGlobal(QPoint(0, 0)).y() - Dropping->height());
    if (Position.x() < Area.left())
        Position.setX(Area.left());
    else if (Position.x() + Dropping->width() > Area.right() + 1)
        Position.setX(Area.right() + 1 - Dropping->width());
    Dropping->setGeometry(QRect(Position, Dropping->size()));

    Dropping->SetShowColorHints(FShowColorHints);
    Dropping->OtherButton()->setText(FOtherBtnCaption);
    Dropping->SetOtherColor(FOtherColor);
    Dropping->PaletteColors().Assign(FPaletteColors);
    Dropping->CustomColors().Assign(FCustomColors);
    // Comes after the palette grid and the Other colour are set: it searches that grid and,
    // without a match, replaces the Other colour with the current one.
    Dropping->SetCurrentColor(FColor);
    Dropping->OnColorChosen = [this](bool IsOther, TColor Value) { PaletteColorChosen(IsOther, Value); };
    Dropping->OnClosed = [this] { PaletteClosed(); };
    Dropping->OnGetColorHintText = OnGetColorHintText;
    if (RunColorDialog)
        Dropping->RunColorDialog = RunColorDialog;
    Dropped = true;
    update();
    Dropping->show();
}

void TmvColorButton::PaletteColorChosen(bool IsOther, TColor Value)
{
    if (IsOther)
        FOtherColor = Value;
    SetColor(Value);
}

// Also reached from the palette's destructor, where its custom colours can still be read. Clearing
// the pointer lets DropDown open a new palette while the closed one still awaits deletion.
void TmvColorButton::PaletteClosed()
{
    if (Palette)
        FCustomColors.Assign(Palette->CustomColors());
    Dropped = false;
    Palette = nullptr;
    update();
}

void TmvColorButton::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    QStyleOptionButton Option;
    initStyleOption(&Option);
    const bool Pressed = isDown() || Dropped;
    const bool Hot = underMouse() || hasFocus();
    if (Pressed)
        Option.state |= QStyle::State_Sunken;
    else
        Option.state |= QStyle::State_Raised;
    if (isFlat() && !Hot && !Pressed)
        Option.features |= QStyleOptionButton::Flat;
    else
        Option.features &= ~QStyleOptionButton::Flat;
    Option.text.clear();
    Option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &Option, &Painter, this);

    // At rest, a 45 by 22 button ends up with content at x 6 to 28 and y 5 to 16, the separator at
    // x 32 and 33 and the arrow at 34 to 40. kArrowPartWidth puts the click boundary at that
    // separator, so the two must change together.
    QRect Content = rect();
    if (Pressed)
        Content.translate(1, 1);
    Content.adjust(3, 3, -3, -3);
    // Only the default button marks its focus: Enter would press it.
    if (hasFocus() && isDefault()) {
        QStyleOptionFocusRect Focus;
        Focus.initFrom(this);
        Focus.rect = Content;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, &Painter, this);
    }
    Content.adjust(1, 1, -1, -1);
    Content.adjust(2, 1, -2, -1);
    Content.setRight(Content.right() - 10);

    const QPalette &Colors = palette();
    Painter.setPen(Colors.color(QPalette::WindowText));
    // A one-pixel pen makes drawRect cover one pixel more than the given width and height, hence
    // the reduction.
    Painter.drawRect(Content.adjusted(0, 0, -1, -1));
    const QRect Bar = Content.adjusted(1, 1, -1, -1);
    if (isEnabled())
        Painter.fillRect(Bar, ColorToQColor(FColor));
    else
        Painter.fillRect(Bar,
                         QBrush(Colors.color(QPalette::Disabled, QPalette::WindowText), Qt::Dense4Pattern));

    // The separator and the arrow are placed from the first column right of the content.
    const int Right = Content.right() + 1;
    Painter.fillRect(Right + 3, Content.top(), 1, Content.height(), Colors.color(QPalette::Dark));
    Painter.fillRect(Right + 4, Content.top(), 1, Content.height(), Colors.color(QPalette::Light));
    const QImage Arrow = ArrowImage(!isEnabled(), Colors);
    Painter.drawImage(Right + 5, Content.top() + (Content.height() - Arrow.height()) / 2, Arrow);
}
