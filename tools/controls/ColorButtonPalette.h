#pragma once
// The colour grids of the colour button and its drop-down palette: a borderless popup of 4 x 5
// colour cells, an "Other" square and a button that opens the colour dialog on the 8 x 2 custom
// colours.

#include "imagelib/core/Types.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

class QPushButton;

class EColorArrayIndexError : public std::out_of_range
{
public:
    EColorArrayIndexError() : std::out_of_range("Array index out of bounds") {}
};

// A grid of XSize columns and YSize rows; cell (X, Y), both 1-based, is stored at linear position
// X + (Y - 1) * XSize.
class TColorArrayClass
{
public:
    TColorArrayClass(int XSize, int YSize);

    int XSize() const { return FXSize; }
    void SetXSize(int Value);
    int YSize() const { return FYSize; }
    void SetYSize(int Value);
    int Count() const { return FXSize * FYSize; }

    // Out of range: EColorArrayIndexError.
    TColor Color(int X, int Y) const;
    void SetColor(int X, int Y, TColor Value);
    // By 1-based linear position.
    TColor ColorAt(int Index) const;

    void Assign(const TColorArrayClass &Source);
    // Nullptr is never equal; the same sizes and cells are.
    bool IsEqual(const TColorArrayClass *Other) const;
    bool operator==(const TColorArrayClass &Other) const { return IsEqual(&Other); }

    // The stored order of a grid: column by column (X = 1..XSize, Y = 1..YSize within each X), as
    // hosts write their grids down. Setting fills the cells in that order and ignores the rest.
    std::vector<TColor> StoredColors() const;
    void SetStoredColors(std::span<const TColor> Colors);

private:
    std::size_t Position(int X, int Y) const;

    int FXSize = 0;
    int FYSize = 0;
    std::vector<TColor> Cells;
};

// A colour as Qt takes it, and back.
QColor ColorToQColor(TColor Color);
TColor ColorFromQColor(const QColor &Color);

// The 4 x 5 palette every colour button starts with, and its 8 x 2 white custom colours.
TColorArrayClass DefaultPaletteColors();
TColorArrayClass DefaultCustomColors();
// The colour of the palette's button face as an RGB value.
TColor ButtonFaceColor();

// "RGB = 255 000 000".
QString ColorHintText(TColor Color);

// Lets a host change a cell's hint text (empty: no hint).
using TMVColorHintTextEvent = std::function<void(QObject *Sender, TColor Color, int X, int Y, QString &Text)>;

class TMVColorButtonPalette : public QWidget
{
    Q_OBJECT

public:
    explicit TMVColorButtonPalette(QWidget *Parent = nullptr);
    ~TMVColorButtonPalette() override;

    QPushButton *OtherButton() const { return btnOther; }

    TColorArrayClass &PaletteColors() { return FPaletteColors; }
    TColorArrayClass &CustomColors() { return FCustomColors; }
    TColor OtherColor() const { return FOtherColor; }
    void SetOtherColor(TColor Value);
    bool ShowColorHints() const { return FShowColorHints; }
    void SetShowColorHints(bool Value) { FShowColorHints = Value; }
    void SetCurrentColor(TColor Value);

    // (X, Y) of the highlighted cell: (0, 0) the Other square, (-1, -1) none.
    QPoint HighlightedCell() const { return Highlighted; }
    void HighlightCell(QPoint Cell);
    // Geometry of the cells in client coordinates.
    QRect CellRect(int X, int Y) const;
    QPoint CellAt(QPoint ClientPoint) const;
    QPoint CellAtCursor() const;
    bool ClosedByKey() const { return FClosedByKey; }

    QString GetHintText(TColor Color, int X, int Y);
    // The hint over a point: empty off the cells and when hints are off.
    QString HintTextAt(QPoint ClientPoint);

    // Set by the button.
    std::function<void(bool IsOther, TColor Color)> OnColorChosen;
    std::function<void()> OnClosed;
    TMVColorHintTextEvent OnGetColorHintText;

    // The colour dialog; tests replace it. It starts on Color and the custom colours and returns
    // false on Cancel, else the chosen colour and the custom colours as the user left them.
    std::function<bool(QWidget *Parent, TColor &Color, TColorArrayClass &Custom)> RunColorDialog;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    void btnOtherClick();
    void ChooseCell(QPoint Cell);
    TColor CellColor(QPoint Cell) const;
    void DrawCell(QPainter &Painter, int X, int Y, bool Selected, TColor Color);

    QPushButton *btnOther = nullptr;
    TColorArrayClass FPaletteColors;
    TColorArrayClass FCustomColors;
    TColor FOtherColor = 0;
    QPoint Highlighted{-1, -1};
    int LastColumn = 1;
    bool DialogOpen = false;
    bool FClosedByKey = false;
    bool FShowColorHints = true;
    bool ClosedReported = false;
};
