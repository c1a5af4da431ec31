// The contact sheet's composition: its geometry, the border and shadow on small pictures, and whole
// sheets composed from files written here, with unreadable files, backgrounds and text.
#include "tools/ThumbEditSheet.h"

#include "imagelib/formats/StandardFormats.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// TColor is what GetPixelColor returns, so the tests compare these constants with it directly.
// White is the background expected of sheets whose BGColor is left alone, and red the border
// colour expected when none is set.
constexpr TColor kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0);

// Spells a colour as red, green, blue, so that a failing check prints its channels and not one
// packed number.
std::string Show(TColor C)
{
    return "(" + std::to_string(GetRValue(C)) + ", " + std::to_string(GetGValue(C)) + ", " +
           std::to_string(GetBValue(C)) + ")";
}

// A 24-bit picture of one colour, which the caller owns. The size is set first because it makes
// the pixels that the loop then fills one by one, so no check depends on what SetSize leaves in
// them.
std::unique_ptr<TPixelGraphic> Plain(int W, int H, TColor Color)
{
    auto G = std::make_unique<TPixelGraphic>();
    G->SetSize(W, H, pgbc24);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            G->SetPixelColor(X, Y, Color);
    return G;
}

// The first pixel of Rect (clipped to the picture) that is not Color, as text; empty when none.
std::string FirstOther(const TPixelGraphic &G, const QRect &Rect, TColor Color)
{
    // QRect's bottom() and right() are the last row and column inside it, hence the <= below:
    // QRect(20, 68, 96, 48) covers rows 68 to 115. A rectangle wholly off the picture leaves
    // nothing to scan and gives the empty text, the same answer as a full match, so a check must
    // name an area that really lies on the sheet.
    const QRect R = Rect.intersected(QRect(0, 0, G.GetWidth(), G.GetHeight()));
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X)
            if (G.GetPixelColor(X, Y) != Color)
                return "at (" + std::to_string(X) + ", " + std::to_string(Y) +
                       "): " + Show(G.GetPixelColor(X, Y));
    return {};
}

// The columns holding anything but Color in the rows Top..Bottom: {first, last}, or {-1, -1}.
std::pair<int, int> InkColumns(const TPixelGraphic &G, int Top, int Bottom, TColor Color)
{
    // The -1 stands for no ink yet. It lets the first hit set the left edge, and it is below every
    // column, so the max for the right edge needs no special case.
    std::pair<int, int> Ink{-1, -1};
    // Top and Bottom are both included and are cut to the picture's rows, so a caller may pass a
    // band that reaches past either end.
    for (int Y = std::max(0, Top); Y <= std::min(Bottom, G.GetHeight() - 1); ++Y)
        for (int X = 0; X < G.GetWidth(); ++X)
            if (G.GetPixelColor(X, Y) != Color) {
                // A later row may have ink further left than the rows above it, so the left edge
                // is the smallest column over all rows and not the first one met.
                if (Ink.first < 0 || X < Ink.first)
                    Ink.first = X;
                Ink.second = std::max(Ink.second, X);
            }
    return Ink;
}

// Plain settings whose pixels a test can predict: no sharpening, shadow or names.
TThumbVaneSettings BareSettings()
{
    // Everything not switched off here keeps its default, and the numbers in the tests rest on
    // that: Size 96, six columns, gaps of 20 and 30 and a white background. One row of cells then
    // makes a sheet of 716 x 156.
    TThumbVaneSettings S;
    S.AutoSharpen = false;
    S.AddBorder = false;
    S.DropShadow = false;
    S.IncFileNames = false;
    return S;
}

TEST(ThumbVaneGeometry, SevenFilesInSixColumns)
{
    const TThumbVaneSettings S;
    // Six cells of 96 with a gap of 20 after each and one before the first: 20 + 6 x 116 = 716.
    // Seven files need two rows, each 96 + 30 high, and 30 more: 2 x 126 + 30 = 282.
    EXPECT_EQ(ThumbVaneSheetSize(S, 7, 0, 0), QSize(716, 282));
    // The row count is rounded up, so a seventh file opens a second row, while exactly six files
    // leave no empty one.
    EXPECT_EQ(ThumbVaneRows(7, 6), 2);
    EXPECT_EQ(ThumbVaneRows(6, 6), 1);
    EXPECT_EQ(ThumbVaneCellOrigin(S, 0, 0), QPoint(20, 20));
    // Cells count from 0 along the row: the sixth starts at 20 + 5 x 116 = 600, and index 6 wraps
    // to the left edge, 126 pixels lower.
    EXPECT_EQ(ThumbVaneCellOrigin(S, 5, 0), QPoint(600, 20));
    EXPECT_EQ(ThumbVaneCellOrigin(S, 6, 0), QPoint(20, 146));
    EXPECT_EQ(ThumbVaneCellOrigin(S, 6, 33), QPoint(20, 179)) << "the title band moves every row";
    // The title and footer bands only add to the height: 282 + 33 + 12 = 327.
    EXPECT_EQ(ThumbVaneSheetSize(S, 7, 33, 12), QSize(716, 327));
}

TEST(ThumbVaneGeometry, PicturesFitTheCellAndStandOnItsBottom)
{
    // Each picture is scaled until its longer side is 96, then centred across the cell and set on
    // its bottom edge. For 200 x 100 that is 96 x 48, with its top at 20 + 96 - 48 = 68.
    const struct
    {
        int W, H;
        QSize Fitted;
        QPoint Pos; // in the cell at (20, 20), Size 96
        const char *What;
    } Cases[] = {
        {200, 100, {96, 48}, {20, 68}, "landscape: Size wide, at cy + 48"},
        {100, 200, {48, 96}, {44, 20}, "portrait: Size high, centred across"},
        {50, 50, {96, 96}, {20, 20}, "small pictures are enlarged"},
        {1000, 3, {96, 1}, {20, 115}, "a sliver keeps one row"},
        {3, 1000, {1, 96}, {67, 20}, "and one column"},
        {3000, 2001, {96, 64}, {20, 52}, "truncated, not rounded: 64.03"},
    };
    for (const auto &Case : Cases) {
        // The position is worked out from the size just returned, as the two calls depend on each
        // other: the 1 x 96 sliver has 95 columns to spare, half of that is cut to 47, and it
        // lands at 20 + 47 = 67.
        const QSize Fitted = ThumbVaneFit(Case.W, Case.H, 96);
        EXPECT_EQ(Fitted, Case.Fitted) << Case.What;
        EXPECT_EQ(ThumbVaneThumbPos({20, 20}, Fitted, 96), Case.Pos) << Case.What;
    }
}

TEST(ThumbVaneGeometry, NamesAreCentredUnlessWiderThanCellAndGap)
{
    const TThumbVaneSettings S; // Size 96, HSpace 20
    // Built from two corners that both belong to the rectangle, so it is 116 x 20: the cell with
    // half the gap on either side, starting four pixels below the cell's last row, 115.
    const QRect Clip(QPoint(10, 120), QPoint(125, 139));
    const struct
    {
        // The centre of the cell is 20 + 48 = 68, and half the text width, cut to a whole number,
        // goes to its left. At 116 the centred start is 68 - 58 = 10, exactly the clip's left
        // edge. A text of 400 would start at -132 and is held at 10, so the beginning of the name
        // stays readable.
        int TextWidth, X;
    } Cases[] = {{30, 20 + 48 - 15}, {115, 20 + 48 - 57}, {116, 10}, {400, 10}};
    for (const auto &Case : Cases) {
        const TThumbVaneNamePlace Place = ThumbVaneNamePlace(S, {20, 20}, Case.TextWidth);
        EXPECT_EQ(Place.X, Case.X) << Case.TextWidth;
        EXPECT_EQ(Place.Clip, Clip) << Case.TextWidth;
    }
}

TEST(ThumbVaneGeometry, FontsAreSizedAt96PixelsPerInch)
{
    // A point is 1/72 inch, so at 96 pixels per inch 24 points make 24 x 96 / 72 = 32 pixels and 6
    // points make 8. Fixed pixel sizes keep the layout independent of the screen's resolution.
    EXPECT_EQ(ThumbVaneNameFont().pixelSize(), 11);
    EXPECT_EQ(ThumbVaneFont("Arial", 24).pixelSize(), 32);
    EXPECT_EQ(ThumbVaneFont("Arial", 6).pixelSize(), 8);
    EXPECT_EQ(ThumbVaneSizeText({716, 282}), "ThumbVane size : 716 X 282");
    EXPECT_EQ(ThumbVaneProgressText(3, 7), "Processing 3 of 7");
}

TEST(ThumbVaneDrawing, BorderColoursOnlyTheOutermostPixels)
{
    // Five by four is small enough to check every pixel, yet leaves an inside of 3 x 2 that the
    // border must not touch. The unequal sides would show up a width and height that were swapped.
    auto G = Plain(5, 4, RGB(100, 100, 100));
    DrawBorder(*G, RGB(10, 20, 30));
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 5; ++X) {
            const bool Edge = X == 0 || Y == 0 || X == 4 || Y == 3;
            EXPECT_EQ(G->GetPixelColor(X, Y), Edge ? RGB(10, 20, 30) : RGB(100, 100, 100)) << X << "," << Y;
        }
}

TEST(ThumbVaneDrawing, ShadowDarkensSixStepsBelowAndRight)
{
    // 240 gives c div 12 = 20 and c div 2 = 120: step e leaves 120 + 20 e.
    auto G = Plain(40, 40, RGB(240, 240, 240));
    // The rectangle covers 5 to 14 both ways, so step 0 lies on row and column 15, and each later
    // step one pixel further out and 20 lighter: step 1 at 16 with 140, step 5 at 20 with 220.
    DrawShadow(*G, 5, 5, 10, 10);
    const struct
    {
        int X, Y, Level;
        const char *What;
    } Cases[] = {
        {11, 15, 120, "step 0's row starts six pixels in"},
        {10, 15, 240, "left of it the row is untouched"},
        {15, 15, 120, "step 0's row ends at Left + Width"},
        {15, 11, 120, "step 0's column starts six pixels down"},
        {15, 10, 240, "above it untouched"},
        {15, 14, 120, "step 0's column"},
        {16, 16, 140, "step 1's corner belongs to its row"},
        {16, 15, 140, "step 1's column runs to Top + Height"},
        {20, 20, 220, "step 5 keeps eleven twelfths"},
        {20, 19, 220, "step 5's column"},
        {21, 21, 240, "nothing past six steps"},
        {10, 10, 240, "the rectangle itself is untouched"},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(G->GetPixelColor(Case.X, Case.Y), RGB(Case.Level, Case.Level, Case.Level))
            << Case.What << " at " << Case.X << "," << Case.Y;

    // A shadow running off the sheet draws what lies on it and nothing else.
    auto Edge = Plain(20, 20, RGB(240, 240, 240));
    // Both shadows miss the 20 x 20 picture altogether. The first would begin at row and column
    // 20, one past the last, and the second ends at -30 + 10 + 5 = -15, so the picture must come
    // out unchanged.
    DrawShadow(*Edge, 10, 10, 10, 10);
    DrawShadow(*Edge, -30, -30, 10, 10);
    EXPECT_EQ(FirstOther(*Edge, QRect(0, 0, 20, 20), RGB(240, 240, 240)), "");
}

// Shared ground for the tests that compose whole sheets: each gets a new fixture, and with it an
// empty folder to write its input files in.
class ThumbVaneCompose : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The formats must be registered before ComposeThumbVane is asked to load a picture. A
        // failed ASSERT in SetUp keeps the test body from running without a folder.
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid());
    }

    // Writes a picture of one colour and returns its full path. The check is an EXPECT because an
    // ASSERT returns without a value and cannot stand in a function that returns one.
    QString Picture(const QString &Name, int W, int H, QColor Color)
    {
        QImage Image(W, H, QImage::Format_RGB32);
        Image.fill(Color);
        const QString Path = Dir.filePath(Name);
        EXPECT_TRUE(Image.save(Path, "PNG"));
        return Path;
    }
    // The same for an image the test has drawn itself. PNG keeps every pixel exactly, so the
    // colours put in can be compared with those on the sheet.
    QString Picture(const QString &Name, const QImage &Image)
    {
        const QString Path = Dir.filePath(Name);
        EXPECT_TRUE(Image.save(Path, "PNG"));
        return Path;
    }
    // A file that exists and opens but that no picture format can read, whatever ending its name
    // has. The QFile closes as the function returns, so the text is on disk before a test uses the
    // path.
    QString TextFile(const QString &Name)
    {
        QFile File(Dir.filePath(Name));
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("not a picture at all\n");
        return File.fileName();
    }

    // Deletes the folder and the files in it when the fixture is destroyed, so nothing is left for
    // the next test.
    QTemporaryDir Dir;
};

TEST_F(ThumbVaneCompose, UnreadableFileIsReportedAndItsCellLeftEmpty)
{
    TThumbVaneSettings S = BareSettings();
    S.IncFileNames = true;
    // Good and bad files alternate, so a failure must neither stop the run nor shift the cells
    // after it. The two failures differ too: one file holds no picture and the other does not
    // exist.
    const QStringList Files = {Picture("wide.png", 200, 100, Qt::blue), TextFile("broken.png"),
                               Picture("small.png", 50, 50, Qt::green), Dir.filePath("none.png")};
    QSize Sized;
    QStringList Progress;
    TThumbVaneObserver Observer;
    Observer.SheetSized = [&](const QSize &Size) { Sized = Size; };
    Observer.Processing = [&](int K, int N) { Progress << ThumbVaneProgressText(K, N); };
    const TThumbVaneResult R = ComposeThumbVane(Files, S, Observer);
    ASSERT_TRUE(R.Sheet) << R.Error.toStdString();
    // The failed files are listed by full path in the order they were given.
    EXPECT_EQ(R.FailedFiles, QStringList({Files[1], Files[3]}));
    // Four files fill part of one row, but the sheet keeps all six columns: 716 wide and 126 + 30
    // = 156 high. The size reported through SheetSized must be that of the finished sheet.
    EXPECT_EQ(Sized, QSize(716, 156));
    EXPECT_EQ(QSize(R.Sheet->GetWidth(), R.Sheet->GetHeight()), Sized);
    // The count starts at 1 and goes by files taken up, not by files loaded, so the two bad ones
    // are announced as well.
    EXPECT_EQ(Progress, QStringList({"Processing 1 of 4", "Processing 2 of 4", "Processing 3 of 4",
                                     "Processing 4 of 4"}));
    EXPECT_EQ(R.HSpace, 20);
    EXPECT_EQ(R.VSpace, 30);
    EXPECT_FALSE(R.Cancelled);

    const TPixelGraphic &G = *R.Sheet;
    EXPECT_EQ(FirstOther(G, QRect(20, 68, 96, 48), RGB(0, 0, 255)), "") << "the 200 x 100 picture at cy + 48";
    EXPECT_EQ(FirstOther(G, QRect(20, 20, 96, 48), kWhite), "") << "above it the background";
    // The third cell starts at 20 + 2 x 116 = 252: the failed second file keeps its place and
    // small.png does not move up into it.
    EXPECT_EQ(FirstOther(G, QRect(252, 20, 96, 96), RGB(0, 255, 0)), "") << "50 x 50 enlarged to the cell";
    // The failed cells, names included, stay background; the good cells have their names.
    EXPECT_EQ(FirstOther(G, QRect(126, 0, 116, 156), kWhite), "") << "second cell";
    // The fourth cell starts at 368. The area begins half a gap earlier, where its name could
    // begin, and runs to the sheet's last column, 358 + 358 = 716.
    EXPECT_EQ(FirstOther(G, QRect(358, 0, 358, 156), kWhite), "") << "fourth cell and beyond";
    EXPECT_NE(FirstOther(G, QRect(10, 120, 116, 20), kWhite), "") << "the first file's name";
}

TEST_F(ThumbVaneCompose, SliverWithBorderAndShadowAndBevel)
{
    TThumbVaneSettings S = BareSettings();
    S.AddBorder = true;
    S.DropShadow = true;
    // With 240 the shadow steps are whole numbers again, from 120 up to 220.
    S.BGColor = RGB(240, 240, 240);
    const QStringList Files = {Picture("sliver.png", 1000, 3, Qt::black),
                               Picture("grey.png", 96, 96, QColor(100, 100, 100))};
    TThumbVaneResult R = ComposeThumbVane(Files, S);
    ASSERT_TRUE(R.Sheet);
    EXPECT_TRUE(R.FailedFiles.isEmpty());
    const TPixelGraphic &G = *R.Sheet;
    // In a picture one row high every pixel is an outermost one, so the border covers the black
    // completely.
    EXPECT_EQ(FirstOther(G, QRect(20, 115, 96, 1), kRed), "") << "a 96 x 1 thumbnail, all border";
    EXPECT_EQ(FirstOther(G, QRect(20, 20, 96, 95), RGB(240, 240, 240)), "") << "nothing above it";
    // The sliver ends at row 115, so its shadow starts on row 116, six columns in from 20. It is
    // too low to have a shadow column at its side.
    EXPECT_EQ(G.GetPixelColor(26, 116), RGB(120, 120, 120)) << "its shadow";
    // The second, 96 x 96 at (136, 20): border outside, picture inside, shadow right and below.
    EXPECT_EQ(G.GetPixelColor(136, 20), kRed);
    EXPECT_EQ(G.GetPixelColor(137, 21), RGB(100, 100, 100));
    // Column 232 is 136 + 96, the first to the right of the thumbnail and so step 0. The next
    // check is five further out both ways, the corner of step 5.
    EXPECT_EQ(G.GetPixelColor(232, 50), RGB(120, 120, 120));
    EXPECT_EQ(G.GetPixelColor(237, 121), RGB(220, 220, 220));

    // Only the bevel is added for the second run. R is then assigned anew, so the checks from here
    // on read R.Sheet and no longer G, which was bound to the first sheet.
    S.Bevel = true;
    R = ComposeThumbVane(Files, S);
    ASSERT_TRUE(R.Sheet);
    // The bevel over the red border: the top ring lightens only what is not already full.
    EXPECT_EQ(R.Sheet->GetPixelColor(180, 20), kRed);
    // Row 22 is the thumbnail's third, inside the red border, where the grey picture shows what
    // the bevel does: 100 becomes 155. Row 113 lies equally far from the bottom row, 115, and is
    // darkened to 70.
    EXPECT_EQ(R.Sheet->GetPixelColor(180, 22), RGB(155, 155, 155)) << "top ring 2: 100 x 1.55";
    EXPECT_EQ(R.Sheet->GetPixelColor(180, 113), RGB(70, 70, 70)) << "bottom ring 2: 100 x 0.7";
    EXPECT_EQ(R.Sheet->GetPixelColor(180, 60), RGB(100, 100, 100)) << "the middle keeps its colour";
}

TEST_F(ThumbVaneCompose, BackgroundImages)
{
    // The tile's sides, 7 and 5, and a different colour for each of its pixels mean that a tile
    // set down one pixel off gives a wrong colour. The largest values, 6 x 30 and 4 x 50, stay
    // under 255.
    QImage Tile(7, 5, QImage::Format_RGB32);
    for (int Y = 0; Y < 5; ++Y)
        for (int X = 0; X < 7; ++X)
            Tile.setPixelColor(X, Y, QColor(X * 30, Y * 50, 10));
    QImage Halves(2, 1, QImage::Format_RGB32);
    Halves.setPixelColor(0, 0, Qt::red);
    Halves.setPixelColor(1, 0, Qt::blue);
    const QString TilePath = Picture("tile.png", Tile), HalvesPath = Picture("halves.png", Halves);
    const QString Missing = Dir.filePath("no-such.png"), Broken = TextFile("broken.bmp");
    const QStringList Files = {Picture("p.png", 10, 10, Qt::black)};

    TThumbVaneSettings S = BareSettings();
    S.UseBGImage = true;

    S.BGImage = TilePath;
    S.BGOption = TBGOption::Tile;
    TThumbVaneResult R = ComposeThumbVane(Files, S);
    ASSERT_TRUE(R.Sheet);
    EXPECT_EQ(R.BackgroundError, "");
    // The points lie outside the single thumbnail at 20 to 115. The tiles start at the sheet's
    // corner, so the remainders give the tile's pixel: (715, 155) is pixel (1, 0) and must be (30,
    // 0, 10).
    for (const QPoint P : {QPoint(0, 0), QPoint(8, 6), QPoint(715, 155), QPoint(300, 140)})
        EXPECT_EQ(R.Sheet->GetPixelColor(P.x(), P.y()), RGB(P.x() % 7 * 30, P.y() % 5 * 50, 10))
            << P.x() << "," << P.y();

    // A one-pixel tile covers the sheet to its last row and column.
    S.BGImage = Picture("dot.png", 1, 1, QColor(9, 8, 7));
    R = ComposeThumbVane(Files, S);
    ASSERT_TRUE(R.Sheet);
    // The two areas together are everything right of and below the thumbnail, including the last
    // row and column.
    EXPECT_EQ(FirstOther(*R.Sheet, QRect(116, 0, 600, 156), RGB(9, 8, 7)), "");
    EXPECT_EQ(FirstOther(*R.Sheet, QRect(0, 116, 716, 40), RGB(9, 8, 7)), "");

    S.BGImage = HalvesPath;
    S.BGOption = TBGOption::SizeToFit;
    R = ComposeThumbVane(Files, S);
    ASSERT_TRUE(R.Sheet);
    EXPECT_EQ(R.BackgroundError, "");
    EXPECT_EQ(QSize(R.Sheet->GetWidth(), R.Sheet->GetHeight()), QSize(716, 156));
    // The two-pixel image is stretched over the whole sheet, so opposite corners still have the
    // pure colours of its two halves.
    EXPECT_EQ(R.Sheet->GetPixelColor(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(R.Sheet->GetPixelColor(715, 155), RGB(0, 0, 255));

    // A background that cannot be loaded leaves a whole, plain sheet with the thumbnails on it.
    const struct
    {
        TBGOption Option;
        QString File, Message;
    } Failures[] = {
        {TBGOption::Tile, Missing, "Could not load Background Image file " + Missing},
        {TBGOption::Tile, Broken, "Could not load Background Image file " + Broken},
        {TBGOption::SizeToFit, Missing, "Could not load " + Missing},
        {TBGOption::SizeToFit, Broken, "Could not load " + Broken},
    };
    // An unusual colour in place of white, to prove that the sheet falls back to BGColor and not
    // to some fixed colour.
    S.BGColor = RGB(1, 2, 3);
    for (const auto &Failure : Failures) {
        S.BGImage = Failure.File;
        S.BGOption = Failure.Option;
        R = ComposeThumbVane(Files, S);
        ASSERT_TRUE(R.Sheet) << Failure.Message.toStdString();
        EXPECT_EQ(R.BackgroundError, Failure.Message);
        EXPECT_EQ(QSize(R.Sheet->GetWidth(), R.Sheet->GetHeight()), QSize(716, 156));
        EXPECT_EQ(FirstOther(*R.Sheet, QRect(0, 0, 716, 20), RGB(1, 2, 3)), "")
            << Failure.Message.toStdString();
        EXPECT_EQ(R.Sheet->GetPixelColor(60, 100), RGB(0, 0, 0)) << "the thumbnail is placed";
    }
}

TEST_F(ThumbVaneCompose, LongNameStartsLeftOfItsCellAndIsClipped)
{
    TThumbVaneSettings S = BareSettings();
    S.IncFileNames = true;
    const QString Long =
        Picture("a_file_name_far_wider_than_one_cell_and_its_gap_WWWWWWWW.png", 10, 10, Qt::black);
    const QString Short = Picture("s.png", 10, 10, Qt::black);
    const TThumbVaneResult R = ComposeThumbVane({Long, Short}, S);
    ASSERT_TRUE(R.Sheet);
    // The name rows of the first row of cells: the long name lies in its clip rectangle, from its
    // left edge (10), and the short one is centred in the next cell.
    const auto LongInk = InkColumns(*R.Sheet, 120, 139, kWhite);
    // Ink may not begin before the clip's edge at 10. The few columns allowed after it are for the
    // blank space a letter can have on its left.
    EXPECT_GE(LongInk.first, 10);
    EXPECT_LT(LongInk.first, 14) << "drawn from the cell's left edge less half the gap";
    // The right end of the ink belongs to the short name, as the long one is cut at 125. Row 116
    // is the first below the thumbnails, which would otherwise count as ink.
    const auto Ink = InkColumns(*R.Sheet, 116, 145, kWhite);
    EXPECT_GE(Ink.second, 136 + 20) << "the short name";
    // The short name starts well right of the next cell's left edge: the long name stops at 125.
    EXPECT_EQ(FirstOther(*R.Sheet, QRect(126, 116, 40, 30), kWhite), "") << "the long name is clipped";
    EXPECT_EQ(FirstOther(*R.Sheet, QRect(0, 140, 716, 16), kWhite), "")
        << "nothing below the clip rectangles";
}

TEST_F(ThumbVaneCompose, TitleAndFooter)
{
    const QStringList Files = {Picture("p.png", 96, 96, Qt::black)};
    TThumbVaneSettings S = BareSettings();
    S.Title = true;
    S.Footer = true;
    // The sizes 24 and 8 have to equal the settings' default TitleSize and FooterSize, because the
    // bands computed from these fonts are compared with the height of the composed sheet.
    const QFont TitleFont = ThumbVaneFont(S.TitleFont, 24), FooterFont = ThumbVaneFont(S.FooterFont, 8);
    const int T = ThumbVaneTextBand(TitleFont), F = ThumbVaneTextBand(FooterFont);
    // Whole-number arithmetic: a font 37 pixels high gives 518 / 10 = 51.
    EXPECT_EQ(T, QFontMetrics(TitleFont).height() * 14 / 10);
    EXPECT_GE(T, 32) << "at least 1.4 x 24 points at 96 per inch, less the font's leading";

    TThumbVaneResult R = ComposeThumbVane(Files, S);
    ASSERT_TRUE(R.Sheet);
    const TPixelGraphic &G = *R.Sheet;
    ASSERT_EQ(G.GetHeight(), 156 + T + F);
    EXPECT_EQ(G.GetPixelColor(20, 20 + T), RGB(0, 0, 0)) << "the row moved down by the title band";
    EXPECT_EQ(G.GetPixelColor(20, 19 + T), kWhite);
    // Both lines are centred, in their colours.
    const auto TitleInk = InkColumns(G, 20, 19 + QFontMetrics(TitleFont).height(), kWhite);
    const int TitleWidth = QFontMetrics(TitleFont).horizontalAdvance(S.TitleText);
    // Half the space left over goes to each side. The tolerance of four pixels is for the blank
    // edge of the first letter.
    EXPECT_NEAR(TitleInk.first, (716 - TitleWidth) / 2, 4);
    // The footer's text starts ten pixels above the band added for it. That is row 146 + T, well
    // below the thumbnail's last row, 115 + T, so only text is counted as ink.
    const int FooterTop = G.GetHeight() - F - 10;
    const auto FooterInk = InkColumns(G, FooterTop, G.GetHeight() - 1, kWhite);
    EXPECT_NEAR(FooterInk.first, (716 - QFontMetrics(FooterFont).horizontalAdvance(S.FooterText)) / 2, 4);

    // Wider than the sheet: "Text Too Long" from the left, title and footer alike.
    S.TitleText = QString(200, 'W');
    // The footer needs more letters than the title because its font is much smaller. FooterTop
    // still holds for the new sheet, since the bands depend on the fonts and not on the texts.
    S.FooterText = QString(400, 'W');
    R = ComposeThumbVane(Files, S);
    ASSERT_TRUE(R.Sheet);
    const struct
    {
        int Top;
        QFont Font;
    } Lines[] = {{20, TitleFont}, {FooterTop, FooterFont}};
    for (const auto &Line : Lines) {
        const auto Ink =
            InkColumns(*R.Sheet, Line.Top, Line.Top + QFontMetrics(Line.Font).height() - 1, kWhite);
        // Only the replacement text may show: it starts at the left edge and ends within its own
        // width, far short of what the row of W's would fill.
        EXPECT_LT(Ink.first, 4) << Line.Top;
        EXPECT_LE(Ink.second, QFontMetrics(Line.Font).horizontalAdvance("Text Too Long") + 2) << Line.Top;
    }
}

TEST_F(ThumbVaneCompose, RefusedAndCancelled)
{
    const QStringList Files = {Picture("a.png", 20, 20, Qt::black), Picture("b.png", 20, 20, Qt::black)};
    const struct
    {
        // Each case changes one setting of an otherwise default set to a value one step outside
        // its range, so the message can only come from that setting. The lambdas capture nothing,
        // which lets them be plain function pointers.
        void (*Change)(TThumbVaneSettings &);
        const char *Error;
    } Refused[] = {
        {[](TThumbVaneSettings &S) { S.Size = 29; }, "Invalid value. Enter a value between 30 and 900"},
        {[](TThumbVaneSettings &S) { S.Size = 901; }, "Invalid value. Enter a value between 30 and 900"},
        {[](TThumbVaneSettings &S) { S.Cols = 1; }, "Invalid value. Enter a value between 2 and 20"},
        {[](TThumbVaneSettings &S) { S.Cols = 21; }, "Invalid value. Enter a value between 2 and 20"},
        {[](TThumbVaneSettings &S) { S.HSpace = 4; }, "Invalid value. Enter a value between 5 and 1000"},
        {[](TThumbVaneSettings &S) { S.VSpace = 19; }, "Invalid value. Enter a value between 20 and 1000"},
        {[](TThumbVaneSettings &S) { S.SharpeningFactor = 101; },
         "Invalid value. Enter a value between 50 and 100"},
        {[](TThumbVaneSettings &S) { S.TitleSize = 5; }, "Invalid value. Enter a value between 6 and 72"},
        {[](TThumbVaneSettings &S) { S.FooterSize = 73; }, "Invalid value. Enter a value between 6 and 72"},
    };
    for (const auto &Case : Refused) {
        TThumbVaneSettings S;
        Case.Change(S);
        const TThumbVaneResult R = ComposeThumbVane(Files, S);
        EXPECT_FALSE(R.Sheet) << Case.Error;
        EXPECT_EQ(R.Error, Case.Error);
    }
    // The limits themselves are allowed. Only the settings are checked here, as composing 20
    // columns of 900 would make a sheet more than 18,000 pixels wide.
    TThumbVaneSettings Edges;
    Edges.Size = 30;
    Edges.Cols = 20;
    EXPECT_EQ(ThumbVaneSettingsError(Edges), "");
    Edges.Size = 900;
    EXPECT_EQ(ThumbVaneSettingsError(Edges), "");

    const TThumbVaneResult Empty = ComposeThumbVane({}, TThumbVaneSettings());
    EXPECT_FALSE(Empty.Sheet);
    EXPECT_EQ(Empty.Error, "You must drag some images into the listbox first!");

    // Stopped after the first file: that cell is done, the next stays empty.
    TThumbVaneObserver Observer;
    int Asked = 0;
    // The first question is answered with no, so the first file is composed; the second gets a yes
    // before anything is drawn in the next cell.
    Observer.Stop = [&] { return ++Asked > 1; };
    const TThumbVaneResult R = ComposeThumbVane(Files, BareSettings(), Observer);
    // Stopping is not an error: the sheet composed so far is still handed over, with Cancelled
    // set.
    ASSERT_TRUE(R.Sheet);
    EXPECT_TRUE(R.Cancelled);
    EXPECT_EQ(R.Sheet->GetPixelColor(100, 100), RGB(0, 0, 0));
    EXPECT_EQ(FirstOther(*R.Sheet, QRect(136, 20, 96, 96), kWhite), "");
}

TEST_F(ThumbVaneCompose, AutoSharpenSteepensEdges)
{
    // At 96 x 96 the picture fills its cell without scaling, so its column 47, the last dark one,
    // is column 67 of the sheet and the edge is not softened on the way.
    QImage Step(96, 96, QImage::Format_RGB32);
    Step.fill(QColor(100, 100, 100));
    for (int Y = 0; Y < 96; ++Y)
        for (int X = 48; X < 96; ++X)
            Step.setPixelColor(X, Y, QColor(160, 160, 160));
    const QStringList Files = {Picture("step.png", Step)};
    TThumbVaneSettings S = BareSettings();
    const TThumbVaneResult Soft = ComposeThumbVane(Files, S);
    S.AutoSharpen = true;
    const TThumbVaneResult Sharp = ComposeThumbVane(Files, S);
    ASSERT_TRUE(Soft.Sheet && Sharp.Sheet);
    // The unsharpened sheet has exactly 100 here, so any change in the second sheet comes from the
    // sharpening. The picture is grey, which makes one channel enough to look at.
    EXPECT_EQ(GetRValue(Soft.Sheet->GetPixelColor(20 + 47, 60)), 100);
    EXPECT_LT(GetRValue(Sharp.Sheet->GetPixelColor(20 + 47, 60)), 100) << "dark side darker at the edge";
    EXPECT_GT(GetRValue(Sharp.Sheet->GetPixelColor(20 + 48, 60)), 160) << "light side lighter";
    // Column 10 is far from the step at 48. With equal pixels all round there is no contrast to
    // raise, so its value must stay exact.
    EXPECT_EQ(GetRValue(Sharp.Sheet->GetPixelColor(20 + 10, 60)), 100) << "flat areas stay";
}

} // namespace

namespace {

// The window composes on a worker thread: fonts and painting there give the very same sheet.
TEST_F(ThumbVaneCompose, WorkerThreadComposesTheSameSheet)
{
    // Default settings and not the bare ones, with title and footer added, so that text is drawn
    // on the worker thread as well.
    TThumbVaneSettings S;
    S.Title = true;
    S.Footer = true;
    const QStringList Files = {Picture("one.png", 120, 80, Qt::darkCyan),
                               Picture("two.png", 60, 90, Qt::yellow)};
    const TThumbVaneResult Here = ComposeThumbVane(Files, S);
    TThumbVaneResult There;
    // The worker writes to There through a reference, so There may be read only after wait has
    // returned true.
    std::unique_ptr<QThread> Worker(QThread::create([&] { There = ComposeThumbVane(Files, S); }));
    Worker->start();
    ASSERT_TRUE(Worker->wait(60000));
    ASSERT_TRUE(Here.Sheet && There.Sheet);
    // The sizes must agree before the rows are compared, as memcmp takes its length from the first
    // sheet and would read past the rows of a narrower one.
    ASSERT_EQ(QSize(There.Sheet->GetWidth(), There.Sheet->GetHeight()),
              QSize(Here.Sheet->GetWidth(), Here.Sheet->GetHeight()));
    // Three bytes for each pixel, so bytes that pad a row take no part. The comparison stops at
    // the first row that differs and names it.
    for (int Y = 0; Y < Here.Sheet->GetHeight(); ++Y)
        ASSERT_EQ(std::memcmp(Here.Sheet->GetScanLine(Y), There.Sheet->GetScanLine(Y),
                              3 * std::size_t(Here.Sheet->GetWidth())),
                  0)
            << "row " << Y;
}

// A bitmap file whose header says 0 x 0: the library reads it without complaint as a picture with
// no pixels. Such a file is a failed file; its cell must not take a thumbnail of unset memory.
TEST_F(ThumbVaneCompose, PictureWithoutPixelsIsAFailedFile)
{
    // The array starts as zeros, so the fields not set below, width and height among them, stay 0.
    // The file is a header of 54 bytes and ends where its pixels would begin.
    QByteArray Bmp(54, 0);
    Bmp[0] = 'B';
    Bmp[1] = 'M';
    Bmp[2] = 54;
    Bmp[10] = 54;
    Bmp[14] = 40;
    Bmp[26] = 1;
    Bmp[28] = 24;
    QFile File(Dir.filePath("empty.bmp"));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Bmp);
    File.close();

    // The same path twice must be reported twice: failures are counted by cell and not by distinct
    // file.
    const QStringList Files = {File.fileName(), File.fileName()};
    const TThumbVaneResult R = ComposeThumbVane(Files, BareSettings());
    ASSERT_TRUE(R.Sheet) << R.Error.toStdString();
    EXPECT_EQ(R.FailedFiles, Files);
    EXPECT_EQ(FirstOther(*R.Sheet, QRect(0, 0, R.Sheet->GetWidth(), R.Sheet->GetHeight()), kWhite), "");

    // As a background image it is one that could not be loaded, tiled or fitted.
    TThumbVaneSettings S = BareSettings();
    S.UseBGImage = true;
    S.BGImage = File.fileName();
    // The opening words of the message depend on how the image was to be used, so each option is
    // paired with its own.
    for (const auto &[Option, Message] : {std::pair{TBGOption::Tile, "Could not load Background Image file "},
                                          std::pair{TBGOption::SizeToFit, "Could not load "}}) {
        S.BGOption = Option;
        const TThumbVaneResult B = ComposeThumbVane({Picture("red.png", 10, 10, Qt::red)}, S);
        ASSERT_TRUE(B.Sheet) << B.Error.toStdString();
        EXPECT_EQ(B.BackgroundError, Message + File.fileName());
        // The rows above the first cell show only background, which must be the plain white of the
        // default settings. The red picture lies lower and does not disturb the check.
        EXPECT_EQ(FirstOther(*B.Sheet, QRect(0, 0, B.Sheet->GetWidth(), 20), kWhite), "") << Message;
    }
}

// A stop asked for while a large picture is being read ends the composing there: the picture is not
// read to its end, its cell stays empty and it is not taken for a file that failed.
TEST_F(ThumbVaneCompose, StopIsHeardWhileAPictureIsRead)
{
    // The picture has 3000 rows so that reading it takes long enough for Stop to be asked in
    // between. The path is given twice to show that the second file is not started either.
    const QString Path = Picture("tall.png", 40, 3000, Qt::black);
    TThumbVaneObserver Observer;
    int Asked = 0;
    // Not before the first file; from the third question on, which only the reading of it asks.
    Observer.Stop = [&] { return ++Asked >= 3; };
    const TThumbVaneResult R = ComposeThumbVane({Path, Path}, BareSettings(), Observer);
    ASSERT_TRUE(R.Sheet) << R.Error.toStdString();
    EXPECT_TRUE(R.Cancelled);
    EXPECT_TRUE(R.FailedFiles.isEmpty());
    // Exactly three: after a yes nothing asks again, neither the rest of the picture nor the
    // second file.
    EXPECT_EQ(Asked, 3) << "the reading went on after the stop";
    EXPECT_EQ(FirstOther(*R.Sheet, QRect(0, 0, R.Sheet->GetWidth(), R.Sheet->GetHeight()), kWhite), "");
}

} // namespace
