#include "ColorButtonPalette.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

// ---------------------------------------------------------------------------------------------
// TColorArrayClass

TColorArrayClass::TColorArrayClass(int XSize, int YSize) : FXSize(std::max(0, XSize)), FYSize(std::max(0, YSize))
{
    Cells.assign(std::size_t(Count()), 0);
}

void TColorArrayClass::SetXSize(int Value)
{
    Value = std::max(0, Value);
    if (Value == FXSize)
        return;
    FXSize = Value;
    Cells.assign(std::size_t(Count()), 0);
}

void TColorArrayClass::SetYSize(int Value)
{
    Value = std::max(0, Value);
    if (Value == FYSize)
        return;
    FYSize = Value;
    Cells.assign(std::size_t(Count()), 0);
}

std::size_t TColorArrayClass::Position(int X, int Y) const
{
    if (X < 1 || X > FXSize || Y < 1 || Y > FYSize)
        throw EColorArrayIndexError();
    return std::size_t(X - 1 + (Y - 1) * FXSize);
}

TColor TColorArrayClass::Color(int X, int Y) const { return Cells[Position(X, Y)]; }

void TColorArrayClass::SetColor(int X, int Y, TColor Value) { Cells[Position(X, Y)] = Value; }

TColor TColorArrayClass::ColorAt(int Index) const
{
    if (Index < 1 || Index > Count())
        throw EColorArrayIndexError();
    return Cells[std::size_t(Index - 1)];
}

void TColorArrayClass::Assign(const TColorArrayClass &Source)
{
    if (&Source == this)
        return;
    FXSize = Source.FXSize;
    FYSize = Source.FYSize;
    Cells = Source.Cells;
}

bool TColorArrayClass::IsEqual(const TColorArrayClass *Other) const
{
    if (Other == this)
        return true;
    return Other && FXSize == Other->FXSize && FYSize == Other->FYSize && Cells == Other->Cells;
}

std::vector<TColor> TColorArrayClass::StoredColors() const
{
    std::vector<TColor> Colors;
    Colors.reserve(Cells.size());
    for (int X = 1; X <= FXSize; ++X)
        for (int Y = 1; Y <= FYSize; ++Y)
            Colors.push_back(Color(X, Y));
    return Colors;
}

void TColorArrayClass::SetStoredColors(std::span<const TColor> Colors)
{
    std::size_t Next = 0;
    for (int X = 1; X <= FXSize; ++X)
        for (int Y = 1; Y <= FYSize && Next < Colors.size(); ++Y)
            SetColor(X, Y, Colors[Next++]);
}

TColorArrayClass DefaultPaletteColors()
{
    // Column by column: whites and greys, the full and half primaries and secondaries, pastels.
    static constexpr TColor Stored[] = {
        RGB(255, 255, 255), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),   RGB(191, 215, 191),
        RGB(0, 0, 0),       RGB(127, 0, 0),   RGB(0, 127, 0),   RGB(0, 0, 127),   RGB(159, 191, 239),
        RGB(191, 191, 191), RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 247, 239),
        RGB(127, 127, 127), RGB(127, 127, 0), RGB(0, 127, 127), RGB(127, 0, 127), RGB(159, 159, 159),
    };
    TColorArrayClass Palette(4, 5);
    Palette.SetStoredColors(Stored);
    return Palette;
}

TColorArrayClass DefaultCustomColors()
{
    TColorArrayClass Custom(8, 2);
    const std::vector<TColor> White(16, RGB(255, 255, 255));
    Custom.SetStoredColors(White);
    return Custom;
}

TColor ButtonFaceColor()
{
    const QColor Face = QApplication::palette().color(QPalette::Button);
    return RGB(Face.red(), Face.green(), Face.blue());
}

QString ColorHintText(TColor Color)
{
    return QStringLiteral("RGB = %1 %2 %3")
        .arg(GetRValue(Color), 3, 10, QLatin1Char('0'))
        .arg(GetGValue(Color), 3, 10, QLatin1Char('0'))
        .arg(GetBValue(Color), 3, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------
// TMVColorButtonPalette

TMVColorButtonPalette::TMVColorButtonPalette(QWidget *Parent)
    : QWidget(Parent, Qt::Popup), FPaletteColors(DefaultPaletteColors()), FCustomColors(DefaultCustomColors()),
      FOtherColor(ButtonFaceColor())
{
}

TMVColorButtonPalette::~TMVColorButtonPalette() = default;

void TMVColorButtonPalette::SetOtherColor(TColor Value) { FOtherColor = Value; }
void TMVColorButtonPalette::SetCurrentColor(TColor) {}
void TMVColorButtonPalette::HighlightCell(QPoint) {}
QRect TMVColorButtonPalette::CellRect(int, int) const { return {}; }
QPoint TMVColorButtonPalette::CellAt(QPoint) const { return {-1, -1}; }
QPoint TMVColorButtonPalette::CellAtCursor() const { return {-1, -1}; }
QString TMVColorButtonPalette::GetHintText(TColor Color, int, int) { return ColorHintText(Color); }
void TMVColorButtonPalette::paintEvent(QPaintEvent *) {}
void TMVColorButtonPalette::mouseMoveEvent(QMouseEvent *) {}
void TMVColorButtonPalette::mouseReleaseEvent(QMouseEvent *) {}
void TMVColorButtonPalette::keyPressEvent(QKeyEvent *) {}
void TMVColorButtonPalette::closeEvent(QCloseEvent *) {}
bool TMVColorButtonPalette::event(QEvent *Event) { return QWidget::event(Event); }
void TMVColorButtonPalette::btnOtherClick() {}
void TMVColorButtonPalette::ChooseCell(QPoint) {}
TColor TMVColorButtonPalette::CellColor(QPoint) const { return 0; }
void TMVColorButtonPalette::DrawCell(QPainter &, int, int, bool, TColor) {}
