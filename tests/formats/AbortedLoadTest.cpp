// A load stopped by its progress handler keeps the rows read and leaves every other pixel 0; new
// pixel memory is not zero by itself, so each reader clears what it did not reach.

#include "FormatTesting.h"

#include <string>

namespace {

class AbortedLoad : public TFormatTest
{
};

TEST_F(AbortedLoad, EveryPixelIsAsReadOrZero)
{
    // No pixel of the picture is 0, so a pixel of 0 is one the reader did not reach.
    TPixelGraphic Picture;
    Picture.SetSize(13, 40, pgbc24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 13; ++x)
            Picture.SetPixel(x, y, int(RGB(1 + x, 1 + y, 200)));
    for (const char *Extension : {"bmp", "tga", "ppm", "tif", "png"}) {
        SCOPED_TRACE(Extension);
        TMemoryStream File;
        Picture.SetSaveColorResWarningAction(pgwaIgnore);
        Picture.SaveToStreamAs(File, Extension);
        TPixelGraphic G;
        G.SetReadWarningAction(pgwaIgnore);
        int Calls = 0;
        G.SetOnProgress([&](TPixelGraphic *, int, int, bool &Abort) { Abort = ++Calls == 3; });
        File.SetPosition(0);
        G.LoadFromStreamAs(File, Extension, 0);
        ASSERT_EQ(G.GetWidth(), 13);
        ASSERT_EQ(G.GetHeight(), 40);
        int Read = 0, Zero = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 13; ++x) {
                const TColor C = G.GetPixelColor(x, y);
                if (C == 0) {
                    ++Zero;
                    continue;
                }
                ASSERT_EQ(C, Picture.GetPixelColor(x, y)) << "at " << x << ", " << y;
                ++Read;
            }
        EXPECT_GT(Read, 0);
        EXPECT_GT(Zero, 0) << "the load was stopped before its end";
    }
}

} // namespace
