// The PBM/PGM/PPM reader and writer: the six kinds, number parsing, what is refused, and round
// trips through the writer in ASCII and binary.

#include "RawFormatTesting.h"

#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/formats/PxM.h"

#include <gtest/gtest.h>

namespace {

// Shorthand for the expected colour tables below: K is black and W is white.
const TColor K = RGB(0, 0, 0), W = RGB(255, 255, 255);

TColor Gray(int V)
{
    return RGB(V, V, V);
}

class TPxMSettings : public ::testing::Test
{
protected:
    // PxMWriteBinary is a global, so a test that sets it would change what later tests write.
    // Resetting it here also covers a test that leaves early through a failed ASSERT.
    void TearDown() override { PxMWriteBinary = false; }
};

} // namespace

TEST(PxMReader, ReadsAllSixKinds)
{
    // Ten pixels take two bytes per row. 0xA0 0xC0 is 10100000 11000000: the first byte gives K W
    // K and five W, the top two bits of the second give K K, and the remaining six bits are
    // padding.
    TBytes P4 = TextBytes("P4\n10 2\n");
    P4.insert(P4.end(), {0xA0, 0xC0, 0x00, 0x40});
    TBytes P5 = TextBytes("P5 3 1 255\n");
    P5.insert(P5.end(), {0, 128, 255});
    // The first sample is 10, the same byte as a line feed. The reader must therefore skip exactly
    // one whitespace byte after the maximum; skipping a run of them would swallow the sample and
    // shift the colours.
    TBytes P6 = TextBytes("P6\n2 1\n255\n");
    P6.insert(P6.end(), {10, 20, 30, 200, 210, 220});
    // Binary samples are scaled like ASCII ones: with maximum 15, the bytes 15, 7, 0 become 255, 7
    // * 255 / 15 = 119 and 0.
    TBytes P6Max15 = TextBytes("P6 1 1 15\n");
    P6Max15.insert(P6Max15.end(), {15, 7, 0});

    // Each case holds a name, the file bytes, the expected colours row by row and the expected
    // depth. Scaling truncates: 32768 * 255 / 65535 is about 127.502 and must give 127, not 128. A
    // sample of 250 with maximum 100 is first limited to 100 and so gives 255.
    const TColorsCase Cases[] = {
        {"P1 with blanks: 1 is black", TextBytes("P1\n3 2\n1 0 1\n0 0 1\n"), {{K, W, K}, {W, W, K}}, pgbc1},
        {"P1 run together, as plain bitmaps may be",
         TextBytes("P1\n3 2\n101\n001"),
         {{K, W, K}, {W, W, K}},
         pgbc1},
        {"P2 scales by 255 / maximum",
         TextBytes("P2\n3 1\n15\n15 7 0\n"),
         {{Gray(255), Gray(119), Gray(0)}},
         pgbc8},
        {"P2 with a 16-bit maximum",
         TextBytes("P2 2 1 65535 65535 32768\n"),
         {{Gray(255), Gray(127)}},
         pgbc8},
        {"P3",
         TextBytes("P3\n2 1\n255\n10 20 30 200 210 220\n"),
         {{RGB(10, 20, 30), RGB(200, 210, 220)}},
         pgbc24},
        {"P4 packed, pad bits ignored",
         P4,
         {{K, W, K, W, W, W, W, W, K, K}, {W, W, W, W, W, W, W, W, W, K}},
         pgbc1},
        {"P5", P5, {{Gray(0), Gray(128), Gray(255)}}, pgbc8},
        {"P6", P6, {{RGB(10, 20, 30), RGB(200, 210, 220)}}, pgbc24},
        {"P6 with maximum 15", P6Max15, {{RGB(255, 119, 0)}}, pgbc24},
        {"comments between the header numbers",
         TextBytes("P2\n# made by hand\n2 # width\n1\n# max next\n255\n1 2\n"),
         {{Gray(1), Gray(2)}},
         pgbc8},
        {"the last number may end the file", TextBytes("P2 2 1 255 3 4"), {{Gray(3), Gray(4)}}, pgbc8},
        {"samples above the maximum are taken as the maximum",
         TextBytes("P2 2 1 100 100 250\n"),
         {{Gray(255), Gray(255)}},
         pgbc8},
    };
    // All six kinds are loaded under the one extension "pgm", so the digit after the P, not the
    // extension, has to decide how the data is read.
    ExpectLoadsAs(Cases, "pgm");
}

TEST(PxMReader, BinaryBitmapRowsKeepNoBitsPastTheWidth)
{
    TBytes P4 = TextBytes("P4 10 1\n");
    P4.insert(P4.end(), {0x00, 0x00}); // all white, the pad bits included
    TPixelGraphic G;
    LoadBytes(G, P4, "pbm");
    // A 0 bit is white in the file but a 1 bit is white in the loaded row, so the bits are
    // inverted on the way. Inverting 0x00 gives 0xFF; the two pixels in this byte keep their ones
    // and the six pad bits must be cleared, which leaves 0xC0.
    EXPECT_EQ(G.GetScanLine(0)[1], 0xC0);
}

TEST(PxMReader, AnyOfTheThreeReadersReadsEveryKind)
{
    RegisterStandardFileFormats();
    TBytes P6 = TextBytes("P6 1 1 255\n");
    P6.insert(P6.end(), {1, 2, 3});
    const TPBMFileFormatReader Pbm;
    // The signature check is narrower than the reading code: this reader does not claim P6, yet
    // ReadImage below decodes it when called directly.
    EXPECT_FALSE(Pbm.IsFormat(TFileHeader{'P', '6'}));
    TMemoryStream S(P6);
    TPixelGraphic G;
    Pbm.ReadImage(S, G, 0);
    EXPECT_EQ(G.GetBitCount(), pgbc24);
    EXPECT_EQ(G.GetPixelColor(0, 0), RGB(1, 2, 3));

    struct Sig
    {
        const TFileFormatReader &Reader;
        const char *Accepts;
    };
    const TPGMFileFormatReader Pgm;
    const TPPMFileFormatReader Ppm;
    // Accepts lists the digits a reader claims, the ASCII kind first and then the binary one. The
    // loop runs from '0' to '7', so the digits just outside 1 to 6 are checked as refused by all
    // three.
    const Sig Sigs[] = {{Pbm, "14"}, {Pgm, "25"}, {Ppm, "36"}};
    for (const Sig &Sg : Sigs)
        for (char D = '0'; D <= '7'; ++D)
            EXPECT_EQ(Sg.Reader.IsFormat(TFileHeader{'P', std::uint8_t(D)}),
                      std::string(Sg.Accepts).find(D) != std::string::npos)
                << Sg.Reader.Extension << " P" << D;
}

TEST(PxMReader, RefusesWhatItCannotReadWithAClearError)
{
    struct Case
    {
        const char *What;
        std::string File;
        std::string Error;
    };
    // The size cases guard the arithmetic before any allocation is trusted: 60000 * 60000 * 3 is
    // 10.8 billion bytes, past 32 bits, and 2147483647 squared times 3 is past a signed 64-bit
    // number. Both must end in the ordinary end-of-file error.
    const Case Cases[] = {
        {"no P", "Q2 1 1 255 0\n", "PBM, PGM, PPM: Not a PBM, PGM, PPM file"},
        {"P7", "P7\nWIDTH 1\n", "PBM, PGM, PPM: Unknown subformat"},
        {"binary 16-bit samples", "P5 1 1 65535\n\1\2", "PBM, PGM, PPM: Not supported subformat"},
        {"width 0", "P2 0 1 255\n", "PBM, PGM, PPM: Not supported subformat"},
        {"height 0", "P5 1 0 255\n", "PBM, PGM, PPM: Not supported subformat"},
        {"maximum 0", "P2 1 1 0 0\n", "PBM, PGM, PPM: Invalid value for MaxVal"},
        {"maximum 0, binary", "P6 1 1 0\nabc", "PBM, PGM, PPM: Invalid value for MaxVal"},
        {"header cut short", "P6 12 ", "PBM, PGM, PPM: Unexpected end of file"},
        {"a huge size in a tiny file", "P6 60000 60000 255\nabc", "PBM, PGM, PPM: Unexpected end of file"},
        {"a size too large for a number", "P5 99999999999999999999 1 255\nabc",
         "PBM, PGM, PPM: Unexpected end of file"},
        {"sizes whose sample count overflows", "P6 2147483647 2147483647 255\nabc",
         "PBM, PGM, PPM: Unexpected end of file"},
        {"the largest sizes, ASCII", "P3 99999999999 99999999999 255\n1 2 3\n",
         "PBM, PGM, PPM: Unexpected end of file"},
    };
    // Straight to a reader: the registry would not pick one for a file without the signature.
    const TPPMFileFormatReader Reader;
    // A new stream and picture for each call keep one failed read from affecting the next. The
    // index is a parameter because the last check asks for a second image.
    auto ReadError = [&](const std::string &File, int Index) {
        TMemoryStream S(TextBytes(File));
        TPixelGraphic G;
        return ErrorOf([&] { Reader.ReadImage(S, G, Index); });
    };
    for (const Case &C : Cases)
        EXPECT_EQ(ReadError(C.File, 0), C.Error) << C.What;
    // The file itself is valid here, so the error can come from nothing but the index. ReadImage
    // words it differently from GetInfo, which is tested below.
    EXPECT_EQ(ReadError("P2 1 1 255 0\n", 1), "PxM: Index invalid");
}

TEST(PxMReader, GetInfoTellsKindAndSize)
{
    const TPGMFileFormatReader Reader;
    struct Case
    {
        const char *File;
        const char *Details;
        int BitCount;
        const char *ColorText;
    };
    // These files end after the header, so GetInfo must answer without needing any samples. Width
    // 7 and height 5 differ so that swapping them would show.
    const Case Cases[] = {
        {"P1 7 5\n", "ASCII", 1, "2"},          {"P2 7 5 255\n", "ASCII", 8, "256"},
        {"P3 7 5 255\n", "ASCII", 24, "16.7M"}, {"P4\n7 5\n", "Binary", 1, "2"},
        {"P5 7 5 255\n", "Binary", 8, "256"},   {"P6 #c\n7 5 255\n", "Binary", 24, "16.7M"},
    };
    for (const Case &C : Cases) {
        TMemoryStream S(TextBytes(C.File));
        TGraphicInfo Info;
        Reader.GetInfo(S, 0, Info);
        EXPECT_EQ(Info.Details, C.Details) << C.File;
        EXPECT_EQ(Info.BitCount, C.BitCount) << C.File;
        EXPECT_EQ(Info.ColorText, C.ColorText) << C.File;
        EXPECT_EQ(Info.Width, 7) << C.File;
        EXPECT_EQ(Info.Height, 5) << C.File;
    }
    TGraphicInfo Info;
    TMemoryStream Bad(TextBytes("P9 1 1"));
    EXPECT_EQ(ErrorOf([&] { Reader.GetInfo(Bad, 0, Info); }), "PBM, PGM, PPM: Unknown subformat");
    TMemoryStream Good(TextBytes("P2 1 1 255\n"));
    // Index 0 is accepted in the loop above, while 2 is refused even though the header is good.
    EXPECT_EQ(ErrorOf([&] { Reader.GetInfo(Good, 2, Info); }), "PBM, PGM, PPM: Invalid value for Index");
}

TEST_F(TPxMSettings, WritesAsciiGraymapsOneRowPerLine)
{
    RegisterStandardFileFormats();
    TPixelGraphic G;
    G.SetSize(3, 2, pgbc8);
    // With the gray palette the index stored by SetPixel is also the gray level, so the numbers in
    // Values should appear unchanged in the file.
    G.SetPaletteIdent(pGray256);
    const int Values[2][3] = {{0, 7, 255}, {12, 100, 1}};
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X)
            G.SetPixel(X, Y, Values[Y][X]);
    TMemoryStream S;
    G.SaveToStreamAs(S, "pgm");
    // The whole text is compared, which fixes the layout: maximum 255, single blanks between
    // numbers, no blank at the end of a row and a line feed after the last one.
    EXPECT_EQ(std::string(S.Data().begin(), S.Data().end()), "P2\n3 2\n255\n0 7 255\n12 100 1\n");
}

TEST_F(TPxMSettings, RoundTripsEveryKindInAsciiAndBinary)
{
    RegisterStandardFileFormats();
    TPixelGraphic Bitmap;
    // Eleven pixels do not fill whole bytes, so the binary bitmap rows carry five pad bits through
    // the round trip.
    Bitmap.SetSize(11, 3, pgbc1);
    Bitmap.SetPaletteIdent(pBlackWhite);
    TPixelGraphic Graymap;
    Graymap.SetSize(5, 3, pgbc8);
    Graymap.SetPaletteIdent(pGray256);
    TPixelGraphic Pixmap;
    Pixmap.SetSize(4, 3, pgbc24);
    for (int Y = 0; Y < 3; ++Y) {
        for (int X = 0; X < 11; ++X)
            Bitmap.SetPixel(X, Y, (X * 7 + Y) % 3 == 0 ? 1 : 0);
        for (int X = 0; X < 5; ++X)
            Graymap.SetPixel(X, Y, (X * 61 + Y * 17) % 256);
        // The three channels follow different formulas, so swapped channels, rows or columns would
        // change the colours. Values stay in range: at most 180 and 200, and at least 216 for
        // blue.
        for (int X = 0; X < 4; ++X)
            Pixmap.SetPixelColor(X, Y, RGB(X * 60, Y * 100, 255 - X * 13));
    }
    struct Case
    {
        const char *Extension;
        const TPixelGraphic &Picture;
        char AsciiDigit;
    };
    const Case Cases[] = {{"pbm", Bitmap, '1'}, {"pgm", Graymap, '2'}, {"ppm", Pixmap, '3'}};
    for (const Case &C : Cases) {
        for (const bool Binary : {false, true}) {
            SCOPED_TRACE(std::string(C.Extension) + (Binary ? " binary" : " ASCII"));
            PxMWriteBinary = Binary;
            TMemoryStream S;
            // SaveToStreamAs is not const, but the pictures behind the references are non-const
            // locals, so casting the const away is allowed.
            const_cast<TPixelGraphic &>(C.Picture).SaveToStreamAs(S, C.Extension);
            ASSERT_GE(S.Data().size(), 2u);
            // The binary kind's digit is the ASCII one plus 3: '1' becomes '4', '2' becomes '5'
            // and '3' becomes '6'. This proves the setting took effect, which the round trip alone
            // would not show.
            EXPECT_EQ(S.Data()[1], std::uint8_t(C.AsciiDigit + (Binary ? 3 : 0)));
            TPixelGraphic Back;
            LoadBytes(Back, S.Data(), C.Extension);
            EXPECT_EQ(Back.GetBitCount(), C.Picture.GetBitCount());
            EXPECT_TRUE(SameColors(ColorsOf(C.Picture), Back));
        }
    }
}

TEST(PxMWriter, RefusesPicturesItCannotStore)
{
    TPixelGraphic Color4;
    Color4.SetSize(2, 2, pgbc4);
    TPixelGraphic Empty;
    Empty.SetSize(0, 0, pgbc24);
    TPixelGraphic True;
    True.SetSize(2, 2, pgbc24);
    TPBMFileFormatWriter Pbm;
    TPGMFileFormatWriter Pgm;
    TPPMFileFormatWriter Ppm;
    TPPMFileFormatWriter Odd;
    // The kind to write follows from the Extension field, not from the writer's class: the same
    // class that stores "ppm" refuses this picture once the field says "pnm".
    Odd.Extension = "pnm";
    struct Case
    {
        TPXMFileFormatWriter &Writer;
        const TPixelGraphic &Picture;
        std::string Error;
    };
    const Case Cases[] = {
        {Pbm, True, "PBM: Invalid color resolution"},
        {Pgm, Color4, "PGM: Invalid color resolution"},
        {Ppm, Color4, "PPM: Invalid color resolution"},
        {Ppm, Empty, "PBM, PGM, PPM: Width = 0 or Height = 0"},
        {Odd, True, "PBM, PGM, PPM: Unknown file extension \"pnm\""},
    };
    for (const Case &C : Cases) {
        TMemoryStream S;
        EXPECT_EQ(ErrorOf([&] { C.Writer.WriteImage(S, C.Picture); }), C.Error);
    }
    EXPECT_EQ(Pbm.CanWriteResolutions, 1);
    EXPECT_EQ(Pgm.CanWriteResolutions, 32);
    EXPECT_EQ(Ppm.CanWriteResolutions, 128);
}

TEST(PxMReader, ReportsProgressPerRowAndStopsOnAbort)
{
    const TBytes File = TextBytes("P2 1 3 255 1 2 3\n");
    ExpectFullProgress(LoadWithProgress(File, "pgm"), {0, 1, 2}, 3);
    // Aborting at step 0 must stop the load there, so rows 1 and 2 are not reported.
    EXPECT_EQ(LoadWithProgress(File, "pgm", 0).Steps, (std::vector<int>{0}));
    // The third row's number is missing. That is not an error once the header is complete, and the
    // progress must still be closed exactly once.
    const TProgressLog Short = LoadWithProgress(TextBytes("P2 1 3 255 1 2 "), "pgm");
    EXPECT_EQ(Short.Error, "");
    EXPECT_EQ(Short.Ends, 1);
}

TEST(PxMReader, BinaryPixmapRowsOfEveryWidthComeOutInTheirColours)
{
    // Rows are turned from RGB to BGR sixteen pixels at a time, with the rest one by one.
    for (const int Width : {1, 5, 15, 16, 17, 31, 32, 33, 48, 50}) {
        // Widths 1, 5 and 15 have no full block of sixteen, 16, 32 and 48 have no rest, and 17,
        // 31, 33 and 50 have both; 50 is three blocks and two single pixels.
        SCOPED_TRACE(Width);
        TBytes File = TextBytes("P6 " + std::to_string(Width) + " 2 255\n");
        std::vector<std::vector<TColor>> Expected(2);
        for (int Y = 0; Y < 2; ++Y)
            for (int X = 0; X < Width; ++X) {
                // Different factors per channel expose a swap or a shifted pixel, and Y in red and
                // blue makes the two rows differ.
                const int R = (X * 3 + Y) % 256, G = (X * 5 + 100) % 256, B = (X * 7 + 200 + Y) % 256;
                File.insert(File.end(), {std::uint8_t(R), std::uint8_t(G), std::uint8_t(B)});
                Expected[std::size_t(Y)].push_back(RGB(R, G, B));
            }
        TPixelGraphic G;
        LoadBytes(G, File, "ppm");
        EXPECT_TRUE(SameColors(Expected, G));
    }
}

TEST_F(TPxMSettings, SavingAPictureOfAnotherDepthWritesAConvertedCopy)
{
    RegisterStandardFileFormats();
    TPixelGraphic Picture;
    Picture.SetSize(8, 2, pgbc24);
    for (int X = 0; X < 8; ++X) {
        // A gray ramp from exactly 0 to exactly 255, since 7 * 255 / 7 leaves no remainder. The
        // checks on the two end pixels rely on this.
        Picture.SetPixelColor(X, 0, RGB(X * 255 / 7, X * 255 / 7, X * 255 / 7));
        Picture.SetPixelColor(X, 1, RGB(255 - X * 36, 0, X * 20));
    }
    Picture.SetSaveColorResWarningAction(pgwaIgnore);
    // Taken before the first save, so that the final comparison can show that neither save altered
    // the picture.
    const auto Before = ColorsOf(Picture);
    struct Case
    {
        const char *Extension;
        TPGBitCount BitCount;
    };
    for (const Case &C : {Case{"pbm", pgbc1}, Case{"pgm", pgbc8}}) {
        SCOPED_TRACE(C.Extension);
        TMemoryStream S;
        Picture.SaveToStreamAs(S, C.Extension);
        TPixelGraphic Back;
        LoadBytes(Back, S.Data(), C.Extension);
        EXPECT_EQ(Back.GetBitCount(), C.BitCount);
        EXPECT_EQ(Back.GetWidth(), 8);
        // Pure black and pure white exist at both target depths and must survive exactly. The
        // pixels between depend on how the conversion picks colours, so they are not compared.
        EXPECT_EQ(Back.GetPixelColor(0, 0), RGB(0, 0, 0));
        EXPECT_EQ(Back.GetPixelColor(7, 0), RGB(255, 255, 255));
    }
    EXPECT_EQ(Picture.GetBitCount(), pgbc24);
    EXPECT_TRUE(SameColors(Before, Picture));
}

TEST_F(TPxMSettings, FilesCutShortLoadAsFarAsTheyGoAndTheRestStaysZero)
{
    PxMWriteBinary = true;
    TPixelGraphic G;
    // A source without zeros makes loaded samples distinguishable from rows that stayed zero.
    FillWithoutZeros(G, 4, 3, pgbc24); // "P6\n4 3\n255\n", then rows of 12 bytes
    // The second number is the length the file is cut to: 11 is the bare header, and 29 is 11 + 12
    // + 6, one whole row and half of the next.
    const TCutCase Binary[] = {
        {"no rows", 11, 0, 0, 0, 3},
        {"a row and a half", 29, 0, 1, 1, 3},
    };
    ExpectCutFilesLoad(EncodeWith<TPPMFileFormatWriter>(G), "ppm", Binary, "PBM, PGM, PPM Warning");

    // The header again takes 11 bytes and each row 4. A cut at 17 ends after "3 ", so one row is
    // whole; at 18 the file ends right after the 4, which still completes the second row without
    // its line feed.
    const TCutCase Ascii[] = {
        {"a row and a half", 17, 0, 1, 1, 3},
        {"two rows, the last number ending the file", 18, 0, 2, 2, 3},
    };
    ExpectCutFilesLoad(TextBytes("P2 2 3 255\n1 2\n3 4\n5 6\n"), "pgm", Ascii, "PBM, PGM, PPM Warning");
}
