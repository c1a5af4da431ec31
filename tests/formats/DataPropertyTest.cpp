// The "Data" property of stored layouts with the real BMP writer: a 32-bit length, then exactly the
// bytes of a BMP file of the picture.

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

namespace {

// Stores one small picture at each listed depth with WriteData and compares the bytes with
// SaveToStream's output for the same picture, then reads them back through ReadData. The property
// sits between two leading bytes and one trailing byte, so a start or an end that is off by one
// shows.
TEST(DataProperty, HoldsABmpFileAndReadsBackTheSamePicture)
{
    RegisterStandardFileFormats();
    for (TPGBitCount Depth : {pgbc1, pgbc4, pgbc8, pgbc24}) {
        TPixelGraphic G;
        G.SetSize(5, 3, Depth);
        if (Depth != pgbc24)
            G.SetPaletteIdent(Depth == pgbc1 ? pBlackWhite : Depth == pgbc4 ? pSys16 : pSpecial216);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                G.SetPixelColor(x, y, RGB(40 * x, 80 * y, 255 - 50 * x));

        TMemoryStream Bmp;
        G.SaveToStream(Bmp);
        TMemoryStream Data;
        Data.WriteBuffer("..", 2);
        G.WriteData(Data);
        Data.WriteBuffer("!", 1);
        const auto &Bytes = Data.Data();
        ASSERT_EQ(Bytes.size(), 2 + 4 + Bmp.Data().size() + 1);
        // The length is put together by hand, low byte first, from bytes 2 to 5; the BMP itself
        // starts at 6.
        EXPECT_EQ(std::uint32_t(Bytes[2] | Bytes[3] << 8 | Bytes[4] << 16 | Bytes[5] << 24),
                  Bmp.Data().size());
        EXPECT_TRUE(std::equal(Bmp.Data().begin(), Bmp.Data().end(), Bytes.begin() + 6));

        Data.SetPosition(2);
        TPixelGraphic Read;
        Read.ReadData(Data);
        // Reading must stop right before the "!", the last byte, or whatever follows the property
        // in a stream would be misread.
        EXPECT_EQ(Data.Position(), std::int64_t(Bytes.size() - 1)) << "depth " << int(Depth);
        EXPECT_EQ(Read.GetBitCount(), Depth);
        EXPECT_EQ(Read.Palette(), G.Palette());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(Read.GetPixel(x, y), G.GetPixel(x, y))
                    << "depth " << int(Depth) << " at " << x << "," << y;
    }
}

} // namespace
