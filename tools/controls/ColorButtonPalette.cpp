/*
 * Holds a colour grid with 1-based coordinates, the default grids and colour conversions, and the
 * popup in which a colour is picked by mouse, keyboard or colour dialog. The popup turns mouse
 * positions and keys into a cell, with (0, 0) standing for the Other square. A choice runs
 * OnColorChosen first and then closes the popup, which reports OnClosed once and is deleted. While
 * the colour dialog runs, the popup is hidden and refuses to close. Choosing and the dialog can
 * both end with the popup destroyed, so a guard pointer is tested before its members are used
 * again.
 */
#include "ColorButtonPalette.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>

// ---------------------------------------------------------------------------------------------
// TColorArrayClass

TColorArrayClass::TColorArrayClass(int XSize, int YSize)
    : FXSize(std::max(0, XSize)), FYSize(std::max(0, YSize))
{
    Cells.assign(std::size_t(Count()), 0);
}

// A real change of size drops all colours and starts again with black, because a cell's place in
// Cells depends on the width. Setting the same size keeps them.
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

// Cells lie row by row: in a grid 4 wide, (2, 3) is at 1 + 2 * 4 = 9, which ColorAt reaches as
// index 10. Coordinates outside the grid throw.
std::size_t TColorArrayClass::Position(int X, int Y) const
{
    if (X < 1 || X > FXSize || Y < 1 || Y > FYSize)
        throw EColorArrayIndexError();
    return std::size_t(X - 1 + (Y - 1) * FXSize);
}

TColor TColorArrayClass::Color(int X, int Y) const
{
    return Cells[Position(X, Y)];
}

void TColorArrayClass::SetColor(int X, int Y, TColor Value)
{
    Cells[Position(X, Y)] = Value;
}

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

// Goes down each column before moving right, unlike the row order of Cells and ColorAt. In a 4 by
// 5 grid the sixth colour is therefore (2, 1), linear index 2. SetStoredColors reads the same
// order, so the two must change together.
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
    // Too few colours leave the remaining cells as they were; surplus ones are ignored.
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

QColor ColorToQColor(TColor Color)
{
    return QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

TColor ColorFromQColor(const QColor &Color)
{
    return RGB(Color.red(), Color.green(), Color.blue());
}

TColor ButtonFaceColor()
{
    return ColorFromQColor(QApplication::palette().color(QPalette::Button));
}

// Each part is padded to three digits: RGB(255, 0, 127) reads "RGB = 255 000 127".
QString ColorHintText(TColor Color)
{
    return QStringLiteral("RGB = %1 %2 %3")
        .arg(GetRValue(Color), 3, 10, QLatin1Char('0'))
        .arg(GetGValue(Color), 3, 10, QLatin1Char('0'))
        .arg(GetBValue(Color), 3, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------
// TMVColorButtonPalette

namespace {

// A cell is 16 pixels plus a one-pixel margin on each side, so four columns fill the width of 72
// and five rows end at y 89, above the separator. CellRect and CellAt also use plain numbers that
// follow from this layout and must change with it.
constexpr int kCellPitch = 18;
constexpr int kColumns = 4;
constexpr int kRows = 5;
constexpr int kClientWidth = 72;
constexpr int kOtherButtonTop = 98;
constexpr int kOtherButtonHeight = 21;
constexpr int kSeparatorY = 93;

const QPoint kNoCell{-1, -1};
const QPoint kOtherCell{0, 0};

// Row 0 is valid only as (0, 0); (3, 0) is rejected, which is why keyPressEvent clears X on
// reaching that row.
bool IsValidCell(QPoint Cell)
{
    return Cell == kOtherCell ||
           (Cell.x() >= 1 && Cell.x() <= kColumns && Cell.y() >= 1 && Cell.y() <= kRows);
}

// A one-pixel frame, top and left in one colour, bottom and right in the other; Rect shrinks by one.
void Frame3D(QPainter &Painter, QRect &Rect, const QColor &TopLeft, const QColor &BottomRight)
{
    // The top and left strips stop one pixel short, leaving the top right and bottom left corners
    // to the second colour. Rect shrinks in place, so repeated calls nest their frames.
    Painter.fillRect(Rect.left(), Rect.top(), Rect.width() - 1, 1, TopLeft);
    Painter.fillRect(Rect.left(), Rect.top(), 1, Rect.height() - 1, TopLeft);
    Painter.fillRect(Rect.left(), Rect.bottom(), Rect.width(), 1, BottomRight);
    Painter.fillRect(Rect.right(), Rect.top(), 1, Rect.height(), BottomRight);
    Rect.adjust(1, 1, -1, -1);
}

// Custom needs at least 8 columns and 2 rows, or Color throws. The dialog's wells are shared by
// the whole program, so they are filled from the grid before each run. Color and Custom change
// only when the user accepts.
bool DefaultColorDialog(QWidget *Parent, TColor &Color, TColorArrayClass &Custom)
{
    // The dialog's 16 custom wells are laid out two high and eight wide, filled column by column,
    // so cell (X, Y) of the 8 x 2 grid is well (X - 1) * 2 + Y - 1 and shows where the grid has it.
    for (int X = 1; X <= 8; ++X)
        for (int Y = 1; Y <= 2; ++Y)
            QColorDialog::setCustomColor((X - 1) * 2 + Y - 1, ColorToQColor(Custom.Color(X, Y)));
    // On the heap and watched: the host window may close while the dialog runs (a deleteLater
    // posted meanwhile runs inside its event loop) and take its child dialog with it.
    QPointer<QColorDialog> Dialog = new QColorDialog(ColorToQColor(Color), Parent);
    // A desktop's own colour dialog has no custom colours to carry the grid.
    Dialog->setOption(QColorDialog::DontUseNativeDialog);
    const bool Accepted = Dialog->exec() == QDialog::Accepted && Dialog;
    if (!Dialog)
        return false;
    const QColor Chosen = Dialog->selectedColor();
    delete Dialog.data();
    if (!Accepted)
        return false;
    Color = ColorFromQColor(Chosen);
    for (int X = 1; X <= 8; ++X)
        for (int Y = 1; Y <= 2; ++Y)
            Custom.SetColor(X, Y, ColorFromQColor(QColorDialog::customColor((X - 1) * 2 + Y - 1)));
    return true;
}

} // namespace

TMVColorButtonPalette::TMVColorButtonPalette(QWidget *Parent)
    : QWidget(Parent, Qt::Popup), FPaletteColors(DefaultPaletteColors()),
      FCustomColors(DefaultCustomColors()), FOtherColor(ButtonFaceColor())
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes the palette over its button only closes it, rather than dropping it
    // down again.
    setAttribute(Qt::WA_NoMouseReplay);
    // Without tracking, moves would arrive only while a mouse button is down and the highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    btnOther = new QPushButton(tr("&Other"), this);
    btnOther->setObjectName(QStringLiteral("btnOther"));
    // Keeps the focus on the palette, whose keyPressEvent handles the arrow keys and Enter.
    btnOther->setFocusPolicy(Qt::NoFocus);
    btnOther->setGeometry(2, kOtherButtonTop, kClientWidth - 22, kOtherButtonHeight);
    connect(btnOther, &QPushButton::clicked, this, &TMVColorButtonPalette::btnOtherClick);
    // Set here so that the owner can place the palette by its size before showing it: 72 by 98 +
    // 21 + 2 = 121.
    setFixedSize(kClientWidth, kOtherButtonTop + kOtherButtonHeight + 2);
    RunColorDialog = DefaultColorDialog;
}

TMVColorButtonPalette::~TMVColorButtonPalette()
{
    // Covers a palette destroyed without a close event, such as along with its parent. After a
    // normal close the flag is already set.
    if (!ClosedReported && OnClosed) {
        ClosedReported = true;
        OnClosed();
    }
}

void TMVColorButtonPalette::SetOtherColor(TColor Value)
{
    FOtherColor = Value;
    update(CellRect(0, 0).adjusted(-1, -1, 1, 1));
}

// Searches column by column and highlights the first match. A colour not found becomes the Other
// colour and the highlight stays as it was. The size test keeps a smaller grid from throwing.
void TMVColorButtonPalette::SetCurrentColor(TColor Value)
{
    for (int X = 1; X <= kColumns; ++X)
        for (int Y = 1; Y <= kRows; ++Y)
            if (X <= FPaletteColors.XSize() && Y <= FPaletteColors.YSize() &&
                FPaletteColors.Color(X, Y) == Value) {
                HighlightCell({X, Y});
                return;
            }
    SetOtherColor(Value);
}

// Gives the 16-pixel inside of a cell: (2, 3) starts at x 36 - 17 = 19 and y 54 - 17 = 37, the
// Other square at x 54 and y 98 + 2 = 100. Callers widen it by one pixel to take in the frame.
QRect TMVColorButtonPalette::CellRect(int X, int Y) const
{
    if (Y == 0)
        return {width() - 18, kOtherButtonTop + (kOtherButtonHeight - 16) / 2, 16, 16};
    return {kCellPitch * X - 17, kCellPitch * Y - 17, 16, 16};
}

QPoint TMVColorButtonPalette::CellAt(QPoint P) const
{
    if (P.x() >= width() - 19 && P.x() <= width() - 1 && P.y() >= 96 && P.y() <= 113)
        return kOtherCell;
    // Integer division rounds towards zero, so without this test a point at -5 would count as the
    // first column or row.
    if (P.x() < 0 || P.y() < 0)
        return kNoCell;
    // A point at (20, 40) gives 20 / 18 + 1 = 2 and 40 / 18 + 1 = 3. From y 90 the row is 6, so
    // the strip around the separator belongs to no cell.
    const QPoint Cell(P.x() / kCellPitch + 1, P.y() / kCellPitch + 1);
    return Cell.x() <= kColumns && Cell.y() <= kRows ? Cell : kNoCell;
}

QPoint TMVColorButtonPalette::CellAtCursor() const
{
    return CellAt(mapFromGlobal(QCursor::pos()));
}

// Takes valid cells only: kNoCell would pass the size test below and throw in Color.
TColor TMVColorButtonPalette::CellColor(QPoint Cell) const
{
    if (Cell.y() == 0)
        return FOtherColor;
    // A host's grid of another size shows what it has; missing cells are black.
    if (Cell.x() > FPaletteColors.XSize() || Cell.y() > FPaletteColors.YSize())
        return 0;
    return FPaletteColors.Color(Cell.x(), Cell.y());
}

// A position outside the cells leaves the highlight where it was, so it stays on the last cell
// when the mouse moves away.
void TMVColorButtonPalette::HighlightCell(QPoint Cell)
{
    if (Cell == Highlighted || !IsValidCell(Cell))
        return;
    const QPoint Old = Highlighted;
    Highlighted = Cell;
    if (Cell.y() != 0)
        LastColumn = Cell.x();
    if (IsValidCell(Old))
        update(CellRect(Old.x(), Old.y()).adjusted(-1, -1, 1, 1));
    update(CellRect(Cell.x(), Cell.y()).adjusted(-1, -1, 1, 1));
}

void TMVColorButtonPalette::DrawCell(QPainter &Painter, int X, int Y, bool Selected, TColor Color)
{
    // Starts from 18 pixels square; the three one-pixel frames leave 12 by 12 for the colour.
    QRect Rect = CellRect(X, Y).adjusted(-1, -1, 1, 1);
    if (Rect.isEmpty())
        return;
    if (Y == 0)
        Color = FOtherColor;
    const QPalette &Colors = palette();
    if (Selected) {
        Frame3D(Painter, Rect, Colors.color(QPalette::Shadow), Colors.color(QPalette::Shadow));
        Frame3D(Painter, Rect, Colors.color(QPalette::Light), Colors.color(QPalette::Light));
        Frame3D(Painter, Rect, Colors.color(QPalette::Shadow), Colors.color(QPalette::Shadow));
    } else {
        const QColor Face = Colors.color(QPalette::Window);
        Frame3D(Painter, Rect, Face, Face);
        Frame3D(Painter, Rect, Colors.color(QPalette::Dark), Colors.color(QPalette::Light));
        Frame3D(Painter, Rect, Colors.color(QPalette::Shadow), Colors.color(QPalette::Midlight));
    }
    Painter.fillRect(Rect, ColorToQColor(Color));
}

// HighlightCell asks for a repaint only when the cell changes, so calling it while painting does
// not repeat without end.
void TMVColorButtonPalette::paintEvent(QPaintEvent *)
{
    // The cell under the mouse takes the highlight; moving it schedules the repaint of both cells.
    HighlightCell(CellAtCursor());
    QPainter Painter(this);
    Painter.fillRect(rect(), palette().color(QPalette::Window));
    for (int X = 1; X <= kColumns; ++X)
        for (int Y = 1; Y <= kRows; ++Y)
            DrawCell(Painter, X, Y, false, CellColor({X, Y}));
    Painter.fillRect(2, kSeparatorY, width() - 4, 1, palette().color(QPalette::Dark));
    Painter.fillRect(2, kSeparatorY + 1, width() - 4, 1, palette().color(QPalette::Light));
    DrawCell(Painter, 0, 0, false, FOtherColor);
    if (IsValidCell(Highlighted))
        DrawCell(Painter, Highlighted.x(), Highlighted.y(), true, CellColor(Highlighted));
}

void TMVColorButtonPalette::mouseMoveEvent(QMouseEvent *Event)
{
    HighlightCell(CellAt(Event->position().toPoint()));
}

// A popup also receives releases outside its window, and those are ignored. A release inside it
// but between the cells closes the palette without a choice.
void TMVColorButtonPalette::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    const QPoint Cell = CellAt(Event->position().toPoint());
    if (!rect().contains(Event->position().toPoint()))
        return;
    const bool Valid = IsValidCell(Cell);
    ChooseAndClose(Cell.y() == 0, Valid ? CellColor(Cell) : 0, Valid);
}

void TMVColorButtonPalette::ChooseAndClose(bool IsOther, TColor Color, bool Choose)
{
    // The host's colour-change handler may show a box, inside which the host window and with it
    // this palette may go.
    const QPointer<TMVColorButtonPalette> Self(this);
    // The choice is reported before closing, so the owner gets the colour first and can fetch the
    // edited custom colours afterwards, when OnClosed runs.
    if (Choose && OnColorChosen)
        OnColorChosen(IsOther, Color);
    if (Self)
        close();
}

void TMVColorButtonPalette::keyPressEvent(QKeyEvent *Event)
{
    const int Key = Event->key();
    if (Key == Qt::Key_Escape) {
        FClosedByKey = true;
        close();
        return;
    }
    // With nothing highlighted, the first key, Enter included, only puts the highlight on (1, 1).
    if (!IsValidCell(Highlighted)) {
        HighlightCell({1, 1});
        return;
    }
    int X = Highlighted.x();
    int Y = Highlighted.y();
    // Left and Right wrap within the row and do nothing on the Other square; Up and Down treat
    // that square as a row between 5 and 1. From (3, 5), Down goes to (0, 0) and Down again to (3,
    // 1).
    switch (Key) {
    case Qt::Key_Left:
        if (Y != 0)
            X = X == 1 ? kColumns : X - 1;
        break;
    case Qt::Key_Right:
        if (Y != 0)
            X = X == kColumns ? 1 : X + 1;
        break;
    case Qt::Key_Up:
        Y = Y == 0 ? kRows : Y - 1;
        break;
    case Qt::Key_Down:
        Y = Y == kRows ? 0 : Y + 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FClosedByKey = true;
        ChooseAndClose(Y == 0, CellColor(Highlighted), true);
        return;
    default:
        return;
    }
    // The Other square has no column: leaving it returns to the column the highlight came from.
    if (Y == 0)
        X = 0;
    else if (X == 0)
        X = LastColumn;
    HighlightCell({X, Y});
}

void TMVColorButtonPalette::btnOtherClick()
{
    // Makes closeEvent refuse while the dialog runs; a close would delete the palette under it.
    DialogOpen = true;
    // A popup keeps the mouse and keyboard to itself; it steps aside while the modal dialog runs.
    hide();
    // The dialog edits copies on the stack, which stay valid if the palette goes and are simply
    // dropped on Cancel.
    TColor Color = FOtherColor;
    TColorArrayClass Custom(FCustomColors);
    // The dialog runs the event loop: the host window, and with it the button and this palette,
    // may be gone when it returns.
    const QPointer<TMVColorButtonPalette> Self(this);
    const bool Chosen =
        RunColorDialog && RunColorDialog(parentWidget() ? parentWidget()->window() : nullptr, Color, Custom);
    if (!Self)
        return;
    // Must be cleared before ChooseAndClose, whose close would otherwise be ignored.
    DialogOpen = false;
    if (!Chosen) {
        show();
        return;
    }
    FCustomColors.Assign(Custom);
    SetOtherColor(Color);
    ChooseAndClose(true, FOtherColor, true);
}

void TMVColorButtonPalette::closeEvent(QCloseEvent *Event)
{
    if (DialogOpen) {
        Event->ignore();
        return;
    }
    Event->accept();
    // The flag is set before the call and keeps the destructor, which follows the close, from
    // reporting again.
    if (!ClosedReported) {
        ClosedReported = true;
        if (OnClosed)
            OnClosed();
    }
}

QString TMVColorButtonPalette::GetHintText(TColor Color, int X, int Y)
{
    QString Text = ColorHintText(Color);
    if (OnGetColorHintText)
        OnGetColorHintText(this, Color, X, Y, Text);
    return Text;
}

QString TMVColorButtonPalette::HintTextAt(QPoint ClientPoint)
{
    const QPoint Cell = CellAt(ClientPoint);
    return FShowColorHints && IsValidCell(Cell) ? GetHintText(CellColor(Cell), Cell.x(), Cell.y())
                                                : QString();
}

bool TMVColorButtonPalette::event(QEvent *Event)
{
    if (Event->type() == QEvent::ToolTip) {
        const auto *Help = static_cast<QHelpEvent *>(Event);
        const QPoint Cell = CellAt(Help->pos());
        // The host's hint handler may show a box in which its window, and this palette, go.
        const QPointer<TMVColorButtonPalette> Self(this);
        const QString Text = HintTextAt(Help->pos());
        if (!Self)
            return true;
        // Text is empty outside the cells, so Cell is valid where its rectangle is used. Qt hides
        // the tip once the pointer leaves that rectangle.
        if (Text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(Help->globalPos(), Text, this,
                               CellRect(Cell.x(), Cell.y()).adjusted(-1, -1, 1, 1));
        return true;
    }
    return QWidget::event(Event);
}
