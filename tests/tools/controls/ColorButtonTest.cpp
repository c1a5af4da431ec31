/*
 * Exercises a colour button, its drop-down palette and the colour grid behind them with simulated
 * clicks, keys, hint events and widget grabs. Most button tests click the arrow part to drop the
 * palette, act on it, then compare the button's colour, its palette index or the palette's
 * highlighted cell with worked values. A closed palette is deleted later, so tests that check for
 * its removal flush the deferred deletions first. The tests on stored colours redirect the user's
 * settings to a temporary folder before a button exists. The later tests let handlers close the
 * palette, empty its colours or destroy the host window in the middle of an action, and track the
 * widgets through QPointer because a raw pointer would dangle.
 */
#include "tools/controls/ColorButton.h"

#include "platform/settings/Settings.h"

#include <QApplication>
#include <QColorDialog>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "WindowClosing.h"
#include "common/HandlerTable.h"
#include "common/UserInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The user's settings in a temporary folder for one test.
class TemporarySettings
{
public:
    // Must be constructed before the buttons of a test, so that the buttons go first and what they
    // write on their way out still lands in the temporary folder.
    TemporarySettings() { SetUserFolders(Dir.path() + "/config", Dir.path() + "/data"); }
    // The destructor body runs before the member Dir is destroyed, so the folders are set anew
    // while the temporary one still exists.
    ~TemporarySettings() { SetUserFolders({}, {}); }

private:
    QTemporaryDir Dir;
};

// The buttons get this key as it is; their colours are then found one level below it, under
// "\\Colors".
const QString kKey = QStringLiteral("Software\\Brenmoor\\ColorButtonTest");

// A TColor holds red in its lowest byte, while a QRgb holds it above green and blue and has an
// alpha byte. RGB(0x12, 0x34, 0x56) is 0x563412 as a TColor and becomes 0xFF123456 here, which can
// be compared with an image pixel.
QRgb Rgb(TColor Color)
{
    return qRgb(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

// Comparing these texts instead of the numbers leaves the alpha out and makes a failed expectation
// print readable components.
QString RgbText(QRgb Value)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(Value)).arg(qGreen(Value)).arg(qBlue(Value));
}

// Clicks 4 pixels from the right edge, which is in the arrow part: on a button 45 wide that is x =
// 41, and the arrow part starts after the separator at 32 and 33. The result is null if no palette
// is down after the click.
TMVColorButtonPalette *DropPalette(TmvColorButton &Button)
{
    QTest::mouseClick(&Button, Qt::LeftButton, {}, QPoint(Button.width() - 4, Button.height() / 2));
    return Button.DroppedPalette();
}

} // namespace

TEST(ColorArray, CellsSitAtTheirLinearPositionAndStoreColumnByColumn)
{
    // Each value spells its own cell, 21 being (2, 1), so a wrong order shows in the numbers.
    // ColorAt counts from 1 along the rows, position = (Y - 1) * 3 + X, so (1, 2) is 4.
    // StoredColors runs down each column first, and that is also the order of the settings text.
    TColorArrayClass Grid(3, 2);
    for (int X = 1; X <= 3; ++X)
        for (int Y = 1; Y <= 2; ++Y)
            Grid.SetColor(X, Y, TColor(10 * X + Y));
    EXPECT_EQ(Grid.Count(), 6);
    EXPECT_EQ(Grid.ColorAt(2), 21u); // (2, 1)
    EXPECT_EQ(Grid.ColorAt(4), 12u); // (1, 2)
    EXPECT_EQ(Grid.StoredColors(), (std::vector<TColor>{11, 12, 21, 22, 31, 32}));

    TColorArrayClass Copy(1, 1);
    // Handing six values to a 1 x 1 grid does not make it equal to the 3 x 2 one. Assign does,
    // because it takes over the dimensions too, which is why cell (3, 2) can be set in the copy
    // below.
    Copy.SetStoredColors(Grid.StoredColors());
    EXPECT_FALSE(Copy.IsEqual(&Grid));
    Copy.Assign(Grid);
    EXPECT_TRUE(Copy.IsEqual(&Grid));
    EXPECT_TRUE(Grid.IsEqual(&Grid));
    EXPECT_FALSE(Grid.IsEqual(nullptr));
    Copy.SetColor(3, 2, 0);
    EXPECT_FALSE(Copy.IsEqual(&Grid));
}

TEST(ColorArray, OutOfRangeCellsRaise)
{
    TColorArrayClass Grid(4, 5);
    // One step outside each edge of a grid whose cells run from (1, 1) to (4, 5).
    for (const QPoint Cell : {QPoint(0, 1), QPoint(5, 1), QPoint(1, 0), QPoint(1, 6)}) {
        // A try block is used here because the message is checked as well as the type; the failure
        // line is reached only when Color returns normally.
        try {
            Grid.Color(Cell.x(), Cell.y());
            ADD_FAILURE() << "no error at " << Cell.x() << ", " << Cell.y();
        } catch (const EColorArrayIndexError &Error) {
            EXPECT_STREQ(Error.what(), "Array index out of bounds");
        }
    }
    // The 4 x 5 grid has 20 positions, so 21 is the first one past the end.
    EXPECT_THROW(Grid.ColorAt(21), EColorArrayIndexError);
    EXPECT_THROW(Grid.SetColor(5, 5, 0), EColorArrayIndexError);
}

TEST(ColorButton, PaletteIndexFollowsTheColour)
{
    // The index is (Y - 1) * 4 + X on the palette of 4 columns and 5 rows, so (1, 2) gives 5 and
    // (4, 5) gives 20. Index 0 means the colour is not in the palette.
    TmvColorButton Button;
    QSignalSpy Changes(&Button, &TmvColorButton::ColorChange);
    const struct
    {
        TColor Color;
        int Index;
        const char *What;
    } Cases[] = {
        {RGB(255, 255, 255), 1, "white, cell (1, 1)"},   {RGB(255, 0, 0), 5, "red, cell (1, 2)"},
        {RGB(0, 0, 0), 2, "black, cell (2, 1)"},         {RGB(159, 159, 159), 20, "the last cell (4, 5)"},
        {RGB(1, 2, 3), 0, "a colour the palette lacks"},
    };
    // Each case differs from the colour before it, and the first differs from the button's initial
    // black, so the signal count must grow by exactly one per case.
    int Expected = 0;
    for (const auto &Case : Cases) {
        Button.SetColor(Case.Color);
        ++Expected;
        EXPECT_EQ(Button.PaletteIndex(), Case.Index) << Case.What;
        EXPECT_EQ(Changes.count(), Expected) << Case.What;
    }
    Button.SetColor(RGB(1, 2, 3));
    EXPECT_EQ(Changes.count(), Expected) << "setting the same colour changes nothing";

    Button.SetPaletteIndex(3);
    EXPECT_EQ(Button.GetColor(), RGB(191, 191, 191));
    // -1 and 21 lie just outside the accepted range, and 3 is the index already set; none of them
    // may move the index.
    for (const int Ignored : {-1, 21, 3}) {
        Button.SetPaletteIndex(Ignored);
        EXPECT_EQ(Button.PaletteIndex(), 3) << Ignored;
    }
}

TEST(ColorButton, CyclingStepsThroughThePaletteAndWrapsToTheOtherColour)
{
    TmvColorButton Button;
    Button.SetCycleColors(true);
    Button.SetOtherColor(RGB(10, 20, 30));
    Button.show();
    const QPoint OnBar(5, Button.height() / 2);
    // This grey is the last cell, index 20. The next click on the bar therefore steps to 0, the
    // Other colour, and the one after it to 1, white.
    Button.SetColor(RGB(159, 159, 159));
    QTest::mouseClick(&Button, Qt::LeftButton, {}, OnBar);
    EXPECT_EQ(Button.PaletteIndex(), 0);
    EXPECT_EQ(Button.GetColor(), RGB(10, 20, 30));
    QTest::mouseClick(&Button, Qt::LeftButton, {}, OnBar);
    EXPECT_EQ(Button.PaletteIndex(), 1);
    EXPECT_EQ(Button.GetColor(), RGB(255, 255, 255));
    EXPECT_EQ(Button.DroppedPalette(), nullptr);

    // The arrow part still drops the palette down.
    ASSERT_NE(DropPalette(Button), nullptr);
    EXPECT_TRUE(Button.DroppedPalette()->isVisible());
}

TEST(ColorButton, ThePaletteShowsItsCellsAndTheOtherColour)
{
    TmvColorButton Button;
    Button.show();
    // Set before the drop, because the palette sorts the button's colour into a cell or the Other
    // square when it opens. This one matches no cell, so nothing is highlighted, which reads as
    // (-1, -1).
    Button.SetColor(RGB(1, 2, 3));
    TMVColorButtonPalette *Palette = DropPalette(Button);
    ASSERT_NE(Palette, nullptr);
    EXPECT_EQ(Palette->size(), QSize(72, 121));
    EXPECT_EQ(Palette->HighlightedCell(), QPoint(-1, -1));
    EXPECT_EQ(Palette->OtherColor(), RGB(1, 2, 3)) << "a colour not in the palette goes to the Other square";

    // The pixels are looked up at widget coordinates, which matches the grabbed image only at a
    // device pixel ratio of 1.
    const QImage Image = Palette->grab().toImage();
    const TColorArrayClass Colors = DefaultPaletteColors();
    for (int X = 1; X <= 4; ++X)
        for (int Y = 1; Y <= 5; ++Y) {
            // CellRect and CellAt must be inverse to each other: the centre of a cell's rectangle
            // leads back to that cell, and its pixel carries that cell's colour.
            const QPoint Centre = Palette->CellRect(X, Y).center();
            EXPECT_EQ(RgbText(Image.pixel(Centre)), RgbText(Rgb(Colors.Color(X, Y))))
                << "cell " << X << ", " << Y;
            EXPECT_EQ(Palette->CellAt(Centre), QPoint(X, Y));
        }
    // (0, 0) addresses the Other square, which lies outside the grid's cells numbered from 1. It
    // differs from (-1, -1), the answer for a point such as (5, 95) that hits nothing.
    const QRect Other = Palette->CellRect(0, 0);
    EXPECT_EQ(Other, QRect(54, 100, 16, 16));
    EXPECT_EQ(RgbText(Image.pixel(Other.center())), RgbText(Rgb(RGB(1, 2, 3))));
    EXPECT_EQ(Palette->CellAt(Other.center()), QPoint(0, 0));
    EXPECT_EQ(Palette->CellAt(QPoint(5, 95)), QPoint(-1, -1));

    // A colour of the palette is highlighted instead.
    Palette->SetCurrentColor(RGB(0, 0, 127));
    EXPECT_EQ(Palette->HighlightedCell(), QPoint(2, 4));
}

TEST(ColorButton, ClickingACellChoosesItsColourAndClosesThePalette)
{
    TmvColorButton Button;
    Button.show();
    QSignalSpy Changes(&Button, &TmvColorButton::ColorChange);
    TMVColorButtonPalette *Palette = DropPalette(Button);
    ASSERT_NE(Palette, nullptr);
    EXPECT_TRUE(Button.IsDropped());
    // Cell (3, 2) is index (2 - 1) * 4 + 3 = 7, yellow.
    QTest::mouseClick(Palette, Qt::LeftButton, {}, Palette->CellRect(3, 2).center());
    // The closed palette deletes itself through a deferred deletion, which would otherwise wait
    // for an event loop. Flushing it here is what lets DroppedPalette be null below; the local
    // pointer must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Button.GetColor(), RGB(255, 255, 0));
    EXPECT_EQ(Button.PaletteIndex(), 7);
    EXPECT_EQ(Changes.count(), 1);
    EXPECT_EQ(Button.DroppedPalette(), nullptr);
    EXPECT_FALSE(Button.IsDropped());
}

TEST(ColorButton, KeysMoveTheHighlightWithWrapAround)
{
    const struct
    {
        // The keys are sent in order to a newly dropped palette. Since the first key only sets the
        // highlight to (1, 1) whatever it is, most cases begin with a neutral A. The last case
        // runs (1, 1), (2, 1), (3, 1), up to (0, 0), where Left has no effect, and down again to
        // (3, 1).
        std::vector<Qt::Key> Keys;
        QPoint Cell;
        const char *What;
    } Cases[] = {
        {{Qt::Key_Left}, {1, 1}, "any key first goes to (1, 1)"},
        {{Qt::Key_A, Qt::Key_Up}, {0, 0}, "up from row 1 reaches the Other square"},
        {{Qt::Key_A, Qt::Key_Up, Qt::Key_Down}, {1, 1}, "down from the Other square reaches row 1"},
        {{Qt::Key_A, Qt::Key_Up, Qt::Key_Up}, {1, 5}, "up from the Other square wraps to row 5"},
        {{Qt::Key_A, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down},
         {0, 0},
         "down from row 5 reaches the Other square"},
        {{Qt::Key_A, Qt::Key_Left}, {4, 1}, "left wraps to column 4"},
        {{Qt::Key_A, Qt::Key_Left, Qt::Key_Right}, {1, 1}, "right wraps to column 1"},
        {{Qt::Key_A, Qt::Key_Right, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down},
         {3, 1},
         "the Other square keeps no column and gives back the one it came from"},
    };
    for (const auto &Case : Cases) {
        TmvColorButton Button;
        Button.show();
        // A colour outside the palette makes each case start without a highlight; with the initial
        // black, the start would be cell (2, 1).
        Button.SetColor(RGB(1, 2, 3));
        TMVColorButtonPalette *Palette = DropPalette(Button);
        ASSERT_NE(Palette, nullptr) << Case.What;
        for (const Qt::Key Key : Case.Keys)
            QTest::keyClick(Palette, Key);
        EXPECT_EQ(Palette->HighlightedCell(), Case.Cell) << Case.What;
    }
}

TEST(ColorButton, EnterChoosesTheHighlightedCellAndEscapeClosesWithoutChoosing)
{
    TmvColorButton Button;
    Button.show();
    TMVColorButtonPalette *Palette = DropPalette(Button);
    ASSERT_NE(Palette, nullptr);
    // Escape must leave the button on its initial black. The first palette is gone after the
    // flush, so the pointer is filled again by a second drop.
    QTest::keyClick(Palette, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Button.DroppedPalette(), nullptr);
    EXPECT_EQ(Button.GetColor(), RGB(0, 0, 0));

    Palette = DropPalette(Button);
    ASSERT_NE(Palette, nullptr);
    EXPECT_EQ(Palette->HighlightedCell(), QPoint(2, 1)) << "black is highlighted";
    // Down moves from black at (2, 1) to (2, 2), the dark red that Return then chooses.
    QTest::keyClick(Palette, Qt::Key_Down);
    QTest::keyClick(Palette, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Button.DroppedPalette(), nullptr);
    EXPECT_EQ(Button.GetColor(), RGB(127, 0, 0));
}

TEST(ColorButton, HintsGiveTheRgbValues)
{
    // Every component is padded to three digits, so 7 shows as 007.
    EXPECT_EQ(ColorHintText(RGB(255, 0, 0)), "RGB = 255 000 000");
    EXPECT_EQ(ColorHintText(RGB(7, 40, 191)), "RGB = 007 040 191");
    TMVColorButtonPalette Palette;
    EXPECT_EQ(Palette.GetHintText(RGB(255, 0, 0), 1, 2), "RGB = 255 000 000");
    // A handler's text replaces the standard one even when it is empty: cell (2, 1) gets an empty
    // text and ends up with no hint rather than falling back to the RGB values.
    Palette.OnGetColorHintText = [](QObject *, TColor, int X, int Y, QString &Text) {
        Text = X == 1 && Y == 2 ? QStringLiteral("Red") : QString();
    };
    EXPECT_EQ(Palette.GetHintText(RGB(255, 0, 0), 1, 2), "Red");
    EXPECT_EQ(Palette.GetHintText(RGB(0, 0, 0), 2, 1), "");
}

TEST(ColorButton, TheHintOverACellShowsItsColour)
{
    TmvColorButton Button;
    Button.show();
    TMVColorButtonPalette *Palette = DropPalette(Button);
    ASSERT_NE(Palette, nullptr);
    const QPoint Red = Palette->CellRect(1, 2).center();
    // The event is sent by hand because a real one comes only after the mouse has rested for a
    // while. It needs the same point twice, in the palette's coordinates and in the screen's.
    QHelpEvent Help(QEvent::ToolTip, Red, Palette->mapToGlobal(Red));
    QApplication::sendEvent(Palette, &Help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "RGB = 255 000 000");
    // The tool tip is shared by the whole application, so it is hidden before the test goes on to
    // ask for hint texts directly.
    QToolTip::hideText();
    EXPECT_EQ(Palette->HintTextAt(QPoint(5, 95)), "") << "no hint off the cells";
    EXPECT_EQ(Palette->HintTextAt(Palette->CellRect(0, 0).center()), ColorHintText(Palette->OtherColor()));
    Palette->SetShowColorHints(false);
    EXPECT_EQ(Palette->HintTextAt(Red), "");
}

TEST(ColorButton, OtherOpensTheColourDialogOnTheCustomColours)
{
    TmvColorButton Button;
    Button.show();
    TColorArrayClass Seen(1, 1);
    TColor Start = 0;
    bool Accept = false;
    // Stands in for the modal dialog. It records what it is given, and because it captures by
    // reference, flipping Accept later turns the same hook from Cancel into OK. Its changes to
    // Color and Custom go back through the references.
    Button.RunColorDialog = [&](QWidget *, TColor &Color, TColorArrayClass &Custom) {
        Start = Color;
        Seen.Assign(Custom);
        if (!Accept)
            return false;
        Color = RGB(12, 34, 56);
        Custom.SetColor(8, 2, RGB(1, 1, 1));
        return true;
    };
    // Must come before the drop, since the dialog is expected to start on the Other colour that
    // the palette holds.
    Button.SetOtherColor(RGB(9, 9, 9));
    TMVColorButtonPalette *Palette = DropPalette(Button);
    ASSERT_NE(Palette, nullptr);
    QTest::mouseClick(Palette->OtherButton(), Qt::LeftButton);
    EXPECT_EQ(Start, RGB(9, 9, 9));
    EXPECT_TRUE(Seen.IsEqual(&Button.CustomColors()));
    EXPECT_TRUE(Palette->isVisible()) << "Cancel leaves the palette open";
    EXPECT_EQ(Button.GetColor(), RGB(0, 0, 0));

    Accept = true;
    QTest::mouseClick(Palette->OtherButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Button.DroppedPalette(), nullptr);
    // An accepted colour becomes both the button's colour and its Other colour. The index is 0
    // because no palette cell has it.
    EXPECT_EQ(Button.GetColor(), RGB(12, 34, 56));
    EXPECT_EQ(Button.GetOtherColor(), RGB(12, 34, 56));
    EXPECT_EQ(Button.PaletteIndex(), 0);
    // (8, 2) is the last cell of the 8 x 2 custom grid; the value the hook wrote there must reach
    // the button.
    EXPECT_EQ(Button.CustomColors().Color(8, 2), RGB(1, 1, 1));
}

TEST(ColorButton, ThePaletteStaysOnTheScreen)
{
    QWidget Window;
    Window.setObjectName("Page");
    const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
    // A 60 x 40 window in the lower right corner puts the button about 25 pixels above the bottom
    // of the area and 30 from its right edge. The 72 x 121 palette fits neither below it nor to
    // its right, so both corrections of the position are needed.
    Window.setGeometry(Area.right() - 60, Area.bottom() - 40, 60, 40);
    TmvColorButton Button(&Window);
    Button.move(30, 15);
    Window.show();
    TMVColorButtonPalette *Palette = DropPalette(Button);
    ASSERT_NE(Palette, nullptr);
    const QRect Placed = Palette->geometry();
    EXPECT_TRUE(Area.contains(Placed)) << Placed.x() << "," << Placed.y();
    // QRect::bottom is the last row inside the rectangle, so one more is the row where the button
    // must begin.
    EXPECT_EQ(Placed.bottom() + 1, Button.mapToGlobal(QPoint(0, 0)).y()) << "it opens above the button";
    EXPECT_EQ(Placed.right(), Area.right());
}

TEST(ColorButton, TheBarShowsTheColour)
{
    TmvColorButton Button;
    Button.SetColor(RGB(0, 128, 255));
    Button.show();
    const QImage Image = Button.grab().toImage();
    // The 13 columns on the right are the separator and the arrow part. On a 45 x 22 button that
    // leaves 32 columns for the bar and puts the point at (16, 11).
    const QPoint Centre((Button.width() - 13) / 2, Button.height() / 2);
    EXPECT_EQ(RgbText(Image.pixel(Centre)), RgbText(qRgb(0, 128, 255)));
    // The bar's content ends at x = 28 on a 45 x 22 button: separator at 32 and 33, arrow from 34.
    const QPalette &Colors = Button.palette();
    const int Middle = Button.height() / 2;
    EXPECT_EQ(RgbText(Image.pixel(32, Middle)), RgbText(Colors.color(QPalette::Dark).rgb()));
    EXPECT_EQ(RgbText(Image.pixel(33, Middle)), RgbText(Colors.color(QPalette::Light).rgb()));
    EXPECT_EQ(RgbText(Image.pixel(34, 8)), RgbText(Colors.color(QPalette::ButtonText).rgb()))
        << "the arrow's top row starts right after the separator";
    Button.setEnabled(false);
    const QImage Disabled = Button.grab().toImage();
    EXPECT_NE(RgbText(Disabled.pixel(Centre)), RgbText(qRgb(0, 128, 255)));
}

namespace {

// Counts the focus rectangles a widget draws.
class FocusRectCounter : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                       const QWidget *Widget) const override
    {
        // Only counts, then passes the call on, so the button still draws as usual.
        if (Element == PE_FrameFocusRect)
            ++Count;
        QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
    }
    // Mutable because drawPrimitive is const in QStyle. The count is never reset, so expectations
    // are about the running total.
    mutable int Count = 0;
};

} // namespace

TEST(ColorButton, OnlyTheDefaultButtonShowsItsFocus)
{
    QWidget Window;
    auto *Button = new TmvColorButton(&Window);
    auto *Style = new FocusRectCounter;
    // QWidget::setStyle does not take ownership, so the window is made the owner of the style.
    Style->setParent(&Window);
    Button->setStyle(Style);
    Window.show();
    Window.activateWindow();
    // A widget has the keyboard focus only while its window is active; without this wait the focus
    // check below could fail for reasons outside the button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    Button->setFocus();
    ASSERT_TRUE(Button->hasFocus());
    Button->grab();
    EXPECT_EQ(Style->Count, 0) << "a focused button that is not the default";
    Button->setDefault(true);
    Button->grab();
    EXPECT_EQ(Style->Count, 1) << "the focused default button";
    Button->clearFocus();
    Button->grab();
    // Still 1 from the grab before: drawing without the focus added nothing.
    EXPECT_EQ(Style->Count, 1) << "the default button without the focus";
}

TEST(ColorButton, ThePaletteHighlightsTheCellUnderTheMouseWhenItPaints)
{
    // The test moves the real mouse pointer, so its place is kept and restored at the end. The
    // first move comes after the assertion that can leave the test early.
    const QPoint Cursor = QCursor::pos();
    TmvColorButton Button;
    Button.show();
    TMVColorButtonPalette *Palette = DropPalette(Button);
    ASSERT_NE(Palette, nullptr);
    EXPECT_EQ(Palette->HighlightedCell(), QPoint(2, 1)) << "black, the button's colour";
    QCursor::setPos(Palette->mapToGlobal(Palette->CellRect(3, 2).center()));
    // The test sends no mouse move to the palette. Grabbing makes it paint, and painting is where
    // it looks up the pointer and moves the highlight.
    Palette->grab();
    EXPECT_EQ(Palette->HighlightedCell(), QPoint(3, 2));
    QCursor::setPos(Palette->mapToGlobal(QPoint(5, 95)));
    Palette->grab();
    EXPECT_EQ(Palette->HighlightedCell(), QPoint(3, 2)) << "off the cells the highlight stays";
    QCursor::setPos(Cursor);
}

TEST(ColorButton, CustomColoursAreSavedAndReadBack)
{
    // Declared first so that it outlives the page and its buttons.
    const TemporarySettings Settings;
    QWidget Page;
    Page.setObjectName("Page1");
    {
        TmvColorButton Button(&Page);
        Button.setObjectName("btnBack");
        Button.SetCustomColorsKey(kKey);
        // The name joins the object names of the parent and the button, which keeps equally named
        // buttons on different pages apart. A button without a parent uses its own name alone, as
        // the next tests show.
        EXPECT_EQ(Button.GetRegistryValueName(), "Page1.btnBack");
        Button.show();
    }
    // A button that has been shown has written its colours by the end of its block. The fallback
    // "missing" would reveal that nothing was stored; instead there are 16 entries, all the
    // default white.
    const QString Stored = ReadSetting(kKey + "\\Colors", "Page1.btnBack", "missing");
    EXPECT_EQ(Stored, QStringList(16, "$00FFFFFF").join(','));
    EXPECT_EQ(Stored.count(','), 15);

    TColorArrayClass Custom = DefaultCustomColors();
    Custom.SetColor(1, 2, RGB(0x12, 0x34, 0x56));
    Custom.SetColor(8, 1, RGB(1, 2, 3));
    {
        TmvColorButton Button(&Page);
        Button.setObjectName("btnBack");
        Button.SetCustomColorsKey(kKey);
        Button.show();
        // Set after the button has been shown, so that reading the stored colours cannot replace
        // them.
        Button.SetCustomColors(Custom);
    }
    {
        TmvColorButton Button(&Page);
        Button.setObjectName("btnBack");
        Button.SetCustomColorsKey(kKey);
        Button.show();
        EXPECT_TRUE(Button.CustomColors().IsEqual(&Custom));
    }
    // Entries run down the columns, so (1, 2) is the second one, at position 1. The hexadecimal
    // text has blue first: 0x12, 0x34, 0x56 is written as $00563412.
    EXPECT_EQ(ReadSetting(kKey + "\\Colors", "Page1.btnBack", "").split(',').value(1), "$00563412");
}

TEST(ColorButton, ANeverShownButtonLeavesTheStoredColoursAlone)
{
    const TemporarySettings Settings;
    // Differs from the default white, so a button that wrote its own colours here would be
    // noticed.
    const QString Kept = QStringList(16, "$00010203").join(',');
    ASSERT_TRUE(WriteSetting(kKey + "\\Colors", "btnText", Kept));
    {
        TmvColorButton Button;
        Button.setObjectName("btnText");
        Button.SetCustomColorsKey(kKey);
    }
    EXPECT_EQ(ReadSetting(kKey + "\\Colors", "btnText", ""), Kept);
}

TEST(ColorButton, DamagedStoredColoursReadAsWhite)
{
    const TemporarySettings Settings;
    // Five entries for 16 cells: a short number, a text that is no number, a value above 24 bits,
    // an empty entry and a valid one. The eleven absent entries must read as white too, which the
    // check of position 15 covers.
    ASSERT_TRUE(WriteSetting(kKey + "\\Colors", "btnText", "$FF,junk,$01000000,,$00000080"));
    TmvColorButton Button;
    Button.setObjectName("btnText");
    Button.SetCustomColorsKey(kKey);
    // Called directly, so the button need not be shown to read its colours.
    Button.LoadCustomColors();
    const std::vector<TColor> Colors = Button.CustomColors().StoredColors();
    ASSERT_EQ(Colors.size(), 16u);
    EXPECT_EQ(Colors[0], 0xFFu) << "a short entry is read as what it says";
    EXPECT_EQ(Colors[1], RGB(255, 255, 255));
    EXPECT_EQ(Colors[2], RGB(255, 255, 255)) << "no colour has a high byte";
    EXPECT_EQ(Colors[3], RGB(255, 255, 255));
    EXPECT_EQ(Colors[4], 0x80u);
    EXPECT_EQ(Colors[15], RGB(255, 255, 255));
}

TEST(ColorButton, TheColourDialogShowsTheCustomGridAsItIsLaidOut)
{
    // Three cells in colours nothing else in the dialog has; where they show tells the layout.
    TColorArrayClass Custom = DefaultCustomColors();
    const TColor First = RGB(1, 2, 250);
    const TColor Right = RGB(250, 3, 4);
    const TColor Below = RGB(5, 250, 6);
    Custom.SetColor(1, 1, First);
    Custom.SetColor(2, 1, Right);
    Custom.SetColor(1, 2, Below);
    TMVColorButtonPalette Palette;
    QImage Shown;
    // Must be scheduled before RunColorDialog, which blocks until the dialog ends. The timer fires
    // inside the dialog's own event loop, takes the picture and rejects the dialog, which is why
    // the call below returns false.
    QTimer::singleShot(0, [&Shown] {
        auto *Dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        Shown = Dialog->grab().toImage();
        Dialog->reject();
    });
    TColor Color = RGB(255, 255, 255);
    EXPECT_FALSE(Palette.RunColorDialog(nullptr, Color, Custom));
    // Scans row by row from the top and returns the first match, so cells of the same row give the
    // same Y. A colour that is not found gives (-1, -1), which also fails the comparisons for the
    // second and third cell, because the first is asserted to be found.
    const auto Where = [&Shown](TColor Color) {
        for (int Y = 0; Y < Shown.height(); ++Y)
            for (int X = 0; X < Shown.width(); ++X)
                if (Shown.pixel(X, Y) == Rgb(Color))
                    return QPoint(X, Y);
        return QPoint(-1, -1);
    };
    const QPoint A = Where(First);
    const QPoint B = Where(Right);
    const QPoint C = Where(Below);
    ASSERT_NE(A, QPoint(-1, -1));
    EXPECT_GT(B.x(), A.x());
    EXPECT_EQ(B.y(), A.y()) << "cell (2, 1) sits right of cell (1, 1)";
    EXPECT_EQ(C.x(), A.x());
    EXPECT_GT(C.y(), A.y()) << "cell (1, 2) sits below cell (1, 1)";
}

// The host window goes (a deleteLater from a timer) while the real colour dialog of the palette runs.
TEST(ColorButton, HostClosedWhileTheColourDialogRuns)
{
    // A QPointer becomes null when the window is destroyed, which is how the test sees that it
    // went.
    QPointer<QWidget> Host = new QWidget;
    auto *Button = new TmvColorButton(Host);
    Host->show();
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(Button->width() - 4, Button->height() / 2));
    QPointer<TMVColorButtonPalette> Palette = Button->DroppedPalette();
    ASSERT_TRUE(Palette);
    // The closing and the cancelling are both prepared before the click, since the click returns
    // only after the dialog's event loop has ended.
    CloseSoon(Host);
    const TCancelModal Cancel([&Host] { return Host.isNull(); });
    QTest::mouseClick(Palette->OtherButton(), Qt::LeftButton);
    EXPECT_FALSE(Host);
}

// The same with the dialog replaced: the hook runs the event loop the way a modal dialog does.
TEST(ColorButton, HostClosedWhileAColourDialogHookRuns)
{
    QPointer<QWidget> Host = new QWidget;
    auto *Button = new TmvColorButton(Host);
    Host->show();
    // The hook holds its own copy of the QPointer, so it can follow the window while the button
    // that owns the hook is being destroyed. Returning false afterwards stands for Cancel.
    Button->RunColorDialog = [Host](QWidget *, TColor &, TColorArrayClass &) {
        RunBoxWhileClosing(Host);
        return false;
    };
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(Button->width() - 4, Button->height() / 2));
    QPointer<TMVColorButtonPalette> Palette = Button->DroppedPalette();
    ASSERT_TRUE(Palette);
    QTest::mouseClick(Palette->OtherButton(), Qt::LeftButton);
    EXPECT_FALSE(Host);
}

// A colour-change handler shows a box, in which the host window closes: choosing by click, by Enter
// and through the dialog must not touch the palette that went with it.
TEST(ColorButton, HostClosedWhileAColourChangeHandlerShowsABox)
{
    const struct
    {
        const char *What;
        // Three routes to a chosen colour. Each picks one that differs from the button's initial
        // black, since an unchanged colour emits no signal and the box would never run.
        std::function<void(TMVColorButtonPalette &)> Choose;
    } Cases[] = {
        {"click",
         [](TMVColorButtonPalette &P) {
             QTest::mouseClick(&P, Qt::LeftButton, {}, P.CellRect(3, 2).center());
         }},
        {"Enter",
         [](TMVColorButtonPalette &P) {
             P.HighlightCell({3, 2});
             QTest::keyClick(&P, Qt::Key_Return);
         }},
        {"dialog", [](TMVColorButtonPalette &P) { QTest::mouseClick(P.OtherButton(), Qt::LeftButton); }},
    };
    for (const auto &Case : Cases) {
        QPointer<QWidget> Host = new QWidget;
        auto *Button = new TmvColorButton(Host);
        Button->RunColorDialog = [](QWidget *, TColor &Color, TColorArrayClass &) {
            Color = RGB(1, 2, 3);
            return true;
        };
        QObject::connect(Button, &TmvColorButton::ColorChange, [Host] { RunBoxWhileClosing(Host); });
        Host->show();
        TMVColorButtonPalette *Palette = DropPalette(*Button);
        ASSERT_NE(Palette, nullptr) << Case.What;
        // The raw palette pointer is not used after this call, because the palette goes with the
        // window during it.
        Case.Choose(*Palette);
        EXPECT_FALSE(Host) << Case.What;
        // Deletes nothing when the window went as expected; after a failed expectation it keeps
        // the window from staying on into the next case.
        delete Host.data();
    }
}

namespace {

// A hint asked for where the user rests the mouse: the tool-tip event goes to the widget under it.
void RestMouseOn(QWidget *Widget, QPoint At)
{
    // The pointer is moved first, then the widget found under it gets the event, with the point
    // converted through screen coordinates because that widget may be a different one from the
    // widget passed in.
    UserInput::Move(Widget, At);
    QWidget *Under = UserInput::WidgetUnder(Widget, At);
    const QPoint Local = Under->mapFromGlobal(Widget->mapToGlobal(At));
    QHelpEvent Help(QEvent::ToolTip, Local, Widget->mapToGlobal(At));
    QApplication::sendEvent(Under, &Help);
}

// What a handler does when it is reached. Both tests below use the same set, each with its own way
// of carrying it out.
enum class TColorBody { ClosePalette, ClearPalette, Destroy };

const HandlerTable::TBody<TColorBody> ColorBodies[] = {
    {TColorBody::ClosePalette, "closes the palette"},
    {TColorBody::ClearPalette, "empties the palette's colours"},
    {TColorBody::Destroy, "closes the window"}};

} // namespace

// Each handler of the button, reached by the user's clicks, keys and rests of the mouse, with a body that
// closes the drop-down, empties the palette's colours or lets the window go while a box of its own runs.
TEST(ColorButton, HandlersMayCloseThePaletteEmptyItsColoursOrCloseTheWindow)
{
    struct TFixture
    {
        QPointer<QWidget> Host;
        QPointer<TmvColorButton> Button;
        int Ran = 0;
        TColorBody Body = TColorBody::ClosePalette;
        void Run()
        {
            // Only the first call carries out the body; later ones are just counted. A body that
            // triggers the handler again therefore cannot recurse, and a count of 1 proves the
            // handler was called exactly once.
            if (Ran++)
                return;
            switch (Body) {
            case TColorBody::ClosePalette:
                // A click that cycles the colour drops no palette, so there may be none to close.
                if (Button->DroppedPalette())
                    Button->DroppedPalette()->close();
                break;
            case TColorBody::ClearPalette:
                Button->SetPaletteColors(TColorArrayClass(0, 0));
                break;
            case TColorBody::Destroy:
                // Destroys the button as well, so nothing of it may be touched after this returns.
                RunBoxWhileClosing(Host);
                break;
            }
        }
        TMVColorButtonPalette *Drop()
        {
            UserInput::Click(Button, QPoint(Button->width() - 4, Button->height() / 2));
            // The click can run handlers that destroy the button, hence the check before asking it
            // for its palette.
            return Button ? Button->DroppedPalette() : nullptr;
        }
    };
    const auto OnChange = [](TFixture &F) {
        // The button is also the context object, so the connection ends with it. The handler
        // refers to the fixture, which must outlive the button.
        QObject::connect(F.Button.data(), &TmvColorButton::ColorChange, F.Button.data(), [&F] { F.Run(); });
    };
    const auto OnHint = [](TFixture &F) {
        F.Button->OnGetColorHintText = [&F](QObject *, TColor, int, int, QString &) { F.Run(); };
    };
    const struct
    {
        const char *Name;
        std::function<void(TFixture &)> Connect;
        std::function<void(TFixture &)> Act;
    } Cases[] = {
        {"colour change, a click on a cell", OnChange,
         [](TFixture &F) {
             if (TMVColorButtonPalette *P = F.Drop())
                 UserInput::Click(P, P->CellRect(3, 2).center());
         }},
        {"colour change, Enter", OnChange,
         [](TFixture &F) {
             if (TMVColorButtonPalette *P = F.Drop()) {
                 // Moves off black first: Return on the highlighted (2, 1) would choose the colour
                 // the button already has, and no change would be signalled.
                 UserInput::Key(P, Qt::Key_Down);
                 UserInput::Key(P, Qt::Key_Return);
             }
         }},
        {"colour change, the Other dialog", OnChange,
         [](TFixture &F) {
             if (TMVColorButtonPalette *P = F.Drop())
                 UserInput::Click(P->OtherButton(), P->OtherButton()->rect().center());
         }},
        {"colour change, a click on the bar that cycles", OnChange,
         [](TFixture &F) {
             // With cycling on, a click on the bar steps from black, index 2, to index 3, which
             // signals a change without a palette.
             F.Button->SetCycleColors(true);
             UserInput::Click(F.Button, QPoint(5, F.Button->height() / 2));
         }},
        {"hint text, the mouse resting on a cell", OnHint,
         [](TFixture &F) {
             if (TMVColorButtonPalette *P = F.Drop())
                 RestMouseOn(P, P->CellRect(1, 2).center());
         }},
    };
    // Every call builds its own window and button, so a body that destroys or empties them cannot
    // affect another combination.
    HandlerTable::ForEach(Cases, ColorBodies, [&](const auto &Case, const auto &Row) {
        const TColorBody Body = Row.Kind;
        TFixture F;
        F.Body = Body;
        F.Host = new QWidget;
        F.Host->resize(100, 60);
        F.Button = new TmvColorButton(F.Host);
        F.Button->RunColorDialog = [](QWidget *, TColor &Color, TColorArrayClass &) {
            Color = RGB(1, 2, 3);
            return true;
        };
        UserInput::Activate(F.Host);
        Case.Connect(F);
        Case.Act(F);
        // Lets closed palettes and windows really go before their pointers are examined.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(F.Ran, 1);
        if (Body == TColorBody::Destroy) {
            EXPECT_TRUE(F.Host.isNull());
            return;
        }
        ASSERT_FALSE(F.Button.isNull());
        // The button goes on: it drops its palette down again and takes a colour from it.
        F.Ran = 1;
        // Undoes what the cycling case switched on, and a palette that the body left open is
        // closed next, so that the new drop starts from a closed button.
        F.Button->SetCycleColors(false);
        if (TMVColorButtonPalette *P = F.Button->DroppedPalette())
            P->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TMVColorButtonPalette *P = F.Drop();
        ASSERT_NE(P, nullptr);
        // The Other square is clicked because it is there even when the body has emptied the
        // palette and no numbered cells are left.
        UserInput::Click(P, P->CellRect(0, 0).center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(F.Button->DroppedPalette(), nullptr);
        EXPECT_FALSE(F.Button->IsDropped());
        // Deletes the button and its handlers while the fixture they refer to still exists.
        delete F.Host.data();
    });
}

// The palette on its own, with a host's handlers: the same bodies, the palette's own colours emptied.
TEST(ColorButton, PaletteHandlersMayCloseItEmptyItsColoursOrDestroyIt)
{
    struct TFixture
    {
        QPointer<QWidget> Host;
        QPointer<TMVColorButtonPalette> Palette;
        int Ran = 0;
        TColorBody Body = TColorBody::ClosePalette;
        void Run()
        {
            if (Ran++)
                return;
            switch (Body) {
            case TColorBody::ClosePalette:
                Palette->close();
                break;
            case TColorBody::ClearPalette:
                // Changes the palette's own grid in place; with no columns left it has no cells.
                Palette->PaletteColors().SetXSize(0);
                break;
            case TColorBody::Destroy:
                RunBoxWhileClosing(Host);
                break;
            }
        }
    };
    const struct
    {
        const char *Name;
        std::function<void(TFixture &)> Connect;
        std::function<void(TFixture &)> Act;
    } Cases[] = {
        {"colour chosen, a click on a cell",
         [](TFixture &F) { F.Palette->OnColorChosen = [&F](bool, TColor) { F.Run(); }; },
         [](TFixture &F) { UserInput::Click(F.Palette, F.Palette->CellRect(3, 2).center()); }},
        {"colour chosen, the Other dialog",
         [](TFixture &F) { F.Palette->OnColorChosen = [&F](bool, TColor) { F.Run(); }; },
         [](TFixture &F) {
             UserInput::Click(F.Palette->OtherButton(), F.Palette->OtherButton()->rect().center());
         }},
        {"closed, Escape", [](TFixture &F) { F.Palette->OnClosed = [&F] { F.Run(); }; },
         [](TFixture &F) { UserInput::Key(F.Palette, Qt::Key_Escape); }},
        {"closed, a click on a cell", [](TFixture &F) { F.Palette->OnClosed = [&F] { F.Run(); }; },
         [](TFixture &F) { UserInput::Click(F.Palette, F.Palette->CellRect(2, 2).center()); }},
        {"hint text, the mouse resting on a cell",
         [](TFixture &F) {
             F.Palette->OnGetColorHintText = [&F](QObject *, TColor, int, int, QString &) { F.Run(); };
         },
         [](TFixture &F) { RestMouseOn(F.Palette, F.Palette->CellRect(1, 2).center()); }},
    };
    HandlerTable::ForEach(Cases, ColorBodies, [&](const auto &Case, const auto &Row) {
        const TColorBody Body = Row.Kind;
        TFixture F;
        F.Body = Body;
        F.Host = new QWidget;
        F.Host->resize(100, 60);
        UserInput::Activate(F.Host);
        // The window owns the palette, so destroying the window takes the palette along, and both
        // pointers are checked for it below.
        F.Palette = new TMVColorButtonPalette(F.Host);
        F.Palette->RunColorDialog = [](QWidget *, TColor &Color, TColorArrayClass &) {
            Color = RGB(1, 2, 3);
            return true;
        };
        // The palette is placed in screen coordinates, hence the conversion.
        F.Palette->move(F.Host->mapToGlobal(QPoint(0, 0)));
        F.Palette->show();
        (void)QTest::qWaitForWindowExposed(F.Palette);
        // Connected only once the palette is up, so the handler counts nothing but what the action
        // causes.
        Case.Connect(F);
        Case.Act(F);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(F.Ran, 1);
        if (Body == TColorBody::Destroy) {
            EXPECT_TRUE(F.Host.isNull());
            EXPECT_TRUE(F.Palette.isNull());
            return;
        }
        // A palette that closed went (it deletes itself on close); one still open still answers.
        if (F.Palette && F.Palette->isVisible()) {
            // An empty text would still pass, as only a null string is refused; the point is that
            // an open palette answers even after its colours were emptied.
            EXPECT_FALSE(F.Palette->HintTextAt(F.Palette->CellRect(1, 1).center()).isNull());
            // In the cases with a closing handler this may reach Run again, but the count is no
            // longer 0, so the body stays out of it.
            UserInput::Key(F.Palette, Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(F.Palette.isNull());
        delete F.Host.data();
    });
}
