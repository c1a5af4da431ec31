#include "imagelib/gui/PGCursors.h"

#include <QBitmap>
#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(CursorsTest, ThirtyTwoSquareWithTheirHotSpots)
{
    struct TCase
    {
        const char *Name;
        const QCursor &Cursor;
        QPoint HotSpot;
        bool OpaqueAtHotSpot;
    } const Cases[] = {
        {"HandOpen", HandOpenCursor(), {16, 12}, true},
        {"HandClosed", HandClosedCursor(), {16, 12}, true},
        {"Select", SelectCursor(), {15, 15}, false}, // open centre
        {"MoveSelection", MoveSelectionCursor(), {16, 15}, true},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Case.Cursor.hotSpot(), Case.HotSpot);
        const QImage Bitmap = Case.Cursor.bitmap().toImage();
        const QImage Mask = Case.Cursor.mask().toImage();
        ASSERT_EQ(Bitmap.size(), QSize(32, 32));
        ASSERT_EQ(Mask.size(), QSize(32, 32));
        // Mask pixels are opaque where they are black (colour 1 of the bitmap).
        EXPECT_EQ(Mask.pixel(Case.HotSpot) == qRgb(0, 0, 0), Case.OpaqueAtHotSpot);
        int Black = 0, White = 0;
        for (int Y = 0; Y < 32; ++Y)
            for (int X = 0; X < 32; ++X)
                if (Mask.pixel(X, Y) == qRgb(0, 0, 0))
                    ++(Bitmap.pixel(X, Y) == qRgb(0, 0, 0) ? Black : White);
        // Black and white parts, so the shape shows on dark and light pictures alike.
        EXPECT_GT(Black, 20);
        EXPECT_GT(White, 20);
    }
}

} // namespace
