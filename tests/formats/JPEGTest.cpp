// The JPEG reader and writer: round trips, the save options as they appear in the written file, the
// header query, the warning actions on damaged files, and the refusals.

#include "imagelib/formats/JPEG.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Prompter.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include "FormatTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Runs pictures through the JPEG writer and reader in memory: a test fills a TPixelGraphic, Encode
// turns it into Bytes, and Decode or InfoOf takes those bytes back, whole or after the test has
// cut or patched them. Quality, progressive mode and DCT methods are global settings, so a test
// assigns them before the Encode or Decode they are meant to affect. The byte scanners look into
// the written file itself, while Compare24 measures how far the decoded pixels drifted. Expected
// failures go through JpegError, which turns the exception into text to compare. Files the writer
// does not produce, CMYK and arithmetic-coded ones, come from calling libjpeg directly.
constexpr auto Encode = EncodeWith<TJPGFileFormatWriter>;
constexpr auto Decode = DecodeWith<TJPGFileFormatReader>;
constexpr auto InfoOf = InfoWith<TJPGFileFormatReader>;

// Gives the message of the JPEG exception that Body raises, or an empty string when Body finishes
// normally; the tiny-file test below relies on the empty result to mean success.
template <class F> std::string JpegError(F &&Body)
{
    return FormatErrorOf<EPGJPGFileFormatReaderWriter>(Body);
}

class JPEGTest : public TFormatTest
{
};

// A smooth picture with flat colour blocks in its corners, so that both the average error and the
// channel order show.
void FillPhoto(TPixelGraphic &G, int W, int H)
{
    // Width and height must be at least 16, because each block below writes 16 x 16 pixels without
    // clipping.
    G.SetSize(W, H, pgbc24);
    for (int y = 0; y < H; ++y) {
        std::uint8_t *Row = G.GetScanLine(y);
        for (int x = 0; x < W; ++x) {
            // Rows hold blue, green, red in that order. The integer division keeps the ramps
            // inside a byte: at W = 96 the last column gets 40 + 95 * 150 / 96 = 188 for blue and
            // 200 - 98 = 102 for red.
            Row[3 * x + 0] = std::uint8_t(40 + x * 150 / W);  // blue
            Row[3 * x + 1] = std::uint8_t(60 + y * 150 / H);  // green
            Row[3 * x + 2] = std::uint8_t(200 - x * 100 / W); // red
        }
    }
    auto Block = [&](int X0, int Y0, TColor C) {
        for (int y = Y0; y < Y0 + 16; ++y)
            for (int x = X0; x < X0 + 16; ++x)
                G.SetPixelColor(x, y, C);
    };
    // The bottom right corner keeps the gradient. In small pictures the blocks overlap and the
    // later one wins: at height 24 blue starts at row 8 and covers half of the red block, and a 16
    // x 16 picture ends up entirely blue.
    Block(0, 0, RGB(255, 0, 0));
    Block(W - 16, 0, RGB(0, 255, 0));
    Block(0, H - 16, RGB(0, 0, 255));
}

void FillGray(TPixelGraphic &G, int W, int H)
{
    G.SetPaletteIdent(pGray256);
    G.SetSize(W, H, pgbc8);
    // Set again after the resize, so that the grey palette is in force when the rows are filled,
    // whatever SetSize does to it.
    G.SetPaletteIdent(pGray256);
    // The mask makes the slope wrap: in a 40 x 24 picture the last pixel would be 39 * 7 + 23 * 3
    // = 342 and is stored as 86. The picture therefore has hard edges as well as ramps.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            G.GetScanLine(y)[x] = std::uint8_t((x * 7 + y * 3) & 0xFF);
}

// The first luminance quantisation value and the table's precision, from the first DQT segment.
struct TQuantTable
{
    // Both fields stay -1 when the file has no DQT segment, a value that no real table yields.
    int Precision = -1;
    int First = -1;
};
TQuantTable FirstQuantTable(const Bytes &Data)
{
    // Starts behind the two-byte start-of-image marker. After FF DB come two length bytes, then a
    // byte with the precision in its high half and the table number in its low half, then the
    // values. Precision 0 means one byte per value, which is what makes the byte at i + 5 the
    // complete first value.
    for (std::size_t i = 2; i + 6 < Data.size(); ++i)
        if (Data[i] == 0xFF && Data[i + 1] == 0xDB)
            return {Data[i + 4] >> 4, Data[i + 5]};
    return {};
}

bool HasMarker(const Bytes &Data, std::uint8_t Marker)
{
    // A plain byte search is enough for frame markers in the scan: entropy-coded data puts 0x00
    // behind a literal 0xFF, so it cannot imitate FF C0 or FF C2.
    for (std::size_t i = 2; i + 1 < Data.size(); ++i)
        if (Data[i] == 0xFF && Data[i + 1] == Marker)
            return true;
    return false;
}

struct TDiff
{
    // Averaged over single colour samples, not over pixels, so an error in one channel counts for
    // a third.
    double Mean = 0;
    int Max = 0;
};
TDiff Compare24(const TPixelGraphic &A, const TPixelGraphic &B)
{
    // Both pictures must be 24-bit, and B at least as large as A, because A's size drives the
    // indexes into B's rows. A must not be empty, since the mean divides by its sample count.
    TDiff D;
    long long Sum = 0;
    for (int y = 0; y < A.GetHeight(); ++y)
        for (int i = 0; i < 3 * A.GetWidth(); ++i) {
            const int d = std::abs(int(A.GetScanLine(y)[i]) - int(B.GetScanLine(y)[i]));
            Sum += d;
            D.Max = std::max(D.Max, d);
        }
    D.Mean = double(Sum) / (3.0 * A.GetWidth() * A.GetHeight());
    return D;
}

// A file made with the library itself, in forms our writer never makes: 4-component files as a
// prepress program writes them, arithmetic-coded files. Every sample is 128.
Bytes EncodeWithLibrary(int W, int H, int Components, J_COLOR_SPACE Space, bool Arithmetic)
{
    jpeg_compress_struct C{};
    jpeg_error_mgr E;
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // through it. The standard one exits the process on a fatal error, so a failure in here ends
    // the test program instead of throwing.
    C.err = jpeg_std_error(&E);
    jpeg_create_compress(&C);
    // With a null pointer and size 0, jpeg_mem_dest allocates the buffer itself and replaces it as
    // the output grows; the final address and length are there only after jpeg_finish_compress.
    unsigned char *Out = nullptr;
    unsigned long Size = 0;
    jpeg_mem_dest(&C, &Out, &Size);
    C.image_width = JDIMENSION(W);
    C.image_height = JDIMENSION(H);
    C.input_components = Components;
    C.in_color_space = Space;
    // Derives the file's colour space and component setup from in_color_space, so that field must
    // be set first. It also writes arith_code, which is why the caller's choice follows it.
    jpeg_set_defaults(&C);
    C.arith_code = Arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&C, TRUE);
    // One row serves for the whole picture, since all samples are equal.
    std::vector<JSAMPLE> Row(std::size_t(Components * W), 128);
    while (C.next_scanline < C.image_height) {
        JSAMPROW P = Row.data();
        jpeg_write_scanlines(&C, &P, 1);
    }
    jpeg_finish_compress(&C);
    Bytes Data(Out, Out + Size);
    jpeg_destroy_compress(&C);
    // Destroying the compressor does not release the memory destination's buffer; it belongs to
    // the caller and comes from malloc.
    std::free(Out);
    return Data;
}
Bytes EncodeCMYK(int W, int H)
{
    return EncodeWithLibrary(W, H, 4, JCS_CMYK, false);
}

TEST_F(JPEGTest, SignatureIsTheStartOfImageMarker)
{
    struct
    {
        const char *Name;
        std::vector<std::uint8_t> Head;
        bool Expected;
    } Cases[] = {{"start of image", {0xFF, 0xD8}, true},
                 {"start of image and more", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3}, true},
                 {"bytes swapped", {0xD8, 0xFF}, false},
                 {"empty", {}, false},
                 {"PNG", {137, 80, 78, 71}, false}};
    for (const auto &C : Cases) {
        // The header starts out zeroed, so short heads are padded with zeros and the empty case is
        // an all-zero header. The first case shows that FF D8 alone decides, with nothing required
        // behind it.
        TFileHeader H{};
        std::copy(C.Head.begin(), C.Head.end(), H.begin());
        EXPECT_EQ(TJPGFileFormatReader().IsFormat(H), C.Expected) << C.Name;
    }
}

TEST_F(JPEGTest, ReadersAndWritersCarryTheirNamesAndResolutions)
{
    EXPECT_EQ(TJPGFileFormatReader().Description, "JPEG (JFIF compliant)");
    EXPECT_EQ(TJPEGFileFormatReader().Extension, "jpeg");
    EXPECT_EQ(TJIFFileFormatReader().Extension, "jif");
    EXPECT_TRUE(TJIFFileFormatReader().HasSignature);
    // The aliases for the other extensions share the description, but ShowInDialog is true for the
    // jpg writer alone.
    EXPECT_EQ(TJPGFileFormatWriter().CanWriteResolutions, 160);
    EXPECT_TRUE(TJPGFileFormatWriter().ShowInDialog);
    EXPECT_FALSE(TJPEGFileFormatWriter().ShowInDialog);
    EXPECT_FALSE(TJIFFileFormatWriter().ShowInDialog);
    EXPECT_EQ(TJIFFileFormatWriter().Description, "JPEG (JFIF compliant)");
}

TEST_F(JPEGTest, ColourRoundTripKeepsPixelsAndChannelOrder)
{
    TPixelGraphic G;
    FillPhoto(G, 96, 64);
    JPEGQuality = 95;
    TPixelGraphic Back;
    Decode(Encode(G), Back);
    // Asserted, not just expected: Compare24 would read outside Back's rows if the depth or size
    // differed.
    ASSERT_EQ(Back.GetBitCount(), pgbc24);
    ASSERT_EQ(Back.GetWidth(), 96);
    ASSERT_EQ(Back.GetHeight(), 64);
    // Chroma is subsampled, so the edges of the flat blocks blur; the average stays small.
    EXPECT_LT(Compare24(G, Back).Mean, 2.0);
    // Block centres: a swapped channel would be off by about 255.
    for (auto [X, Y] : {std::pair{8, 8}, std::pair{88, 8}, std::pair{8, 56}}) {
        // The blocks start at 0 and 80 across and at 0 and 48 down, so 8, 88 and 56 lie in their
        // middles, away from the blurred edges.
        const TColor A = G.GetPixelColor(X, Y), B = Back.GetPixelColor(X, Y);
        EXPECT_NEAR(GetRValue(A), GetRValue(B), 8) << X << "," << Y;
        EXPECT_NEAR(GetGValue(A), GetGValue(B), 8) << X << "," << Y;
        EXPECT_NEAR(GetBValue(A), GetBValue(B), 8) << X << "," << Y;
    }
}

TEST_F(JPEGTest, GreyRoundTripIsOneComponentAndLoadsAsGray256)
{
    TPixelGraphic G;
    FillGray(G, 40, 24);
    JPEGQuality = 100;
    const Bytes Data = Encode(G);
    const TGraphicInfo Info = InfoOf(Data);
    EXPECT_EQ(Info.Details, "JFIF, GrayScale");
    EXPECT_EQ(Info.ColorText, "256");
    EXPECT_EQ(Info.BitCount, 8);

    TPixelGraphic Back;
    Decode(Data, Back);
    ASSERT_EQ(Back.GetBitCount(), pgbc8);
    EXPECT_EQ(Back.GetPaletteIdent(), pGray256);
    int Max = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            Max = std::max(Max, std::abs(int(G.GetScanLine(y)[x]) - int(Back.GetScanLine(y)[x])));
    // At quality 100 every quantisation step is 1 and a grey file has no subsampled chroma, so
    // what remains is rounding in the transform.
    EXPECT_LE(Max, 3);
}

TEST_F(JPEGTest, GreyRampPaletteIsWrittenAsGreyOtherPalettesAreRefused)
{
    TPixelGraphic Ramp;
    Ramp.SetSize(8, 8, pgbc8);
    Ramp.SetPaletteCount(256);
    // No palette ident is set here; the writer has to recognise the grey ramp from the entries
    // themselves.
    for (int i = 0; i < 256; ++i)
        Ramp.SetPaletteEntry(i, RGB(i, i, i));
    EXPECT_EQ(InfoOf(Encode(Ramp)).BitCount, 8);

    TPixelGraphic Paletted;
    Paletted.SetSize(8, 8, pgbc8);
    Paletted.SetPaletteCount(256);
    // One coloured entry is enough to make the palette something other than a grey ramp.
    Paletted.SetPaletteEntry(3, RGB(200, 10, 10));
    TPixelGraphic Four;
    Four.SetSize(8, 8, pgbc4);
    // Grey, but with 4 bits per pixel: the depth alone rules it out, with the same message as for
    // the coloured palette.
    Four.SetPaletteIdent(pGray16);
    for (TPixelGraphic *G : {&Paletted, &Four})
        EXPECT_EQ(JpegError([&] { Encode(*G); }), "JPG: Invalid value for BitCount");
}

TEST_F(JPEGTest, QualityAndProgressiveShowInTheFile)
{
    TPixelGraphic G;
    FillPhoto(G, 32, 32);
    // The library's luminance table starts at 16, scaled by quality; baseline clamps it to 8 bits.
    struct
    {
        int Quality;
        int First;
    } Cases[] = {{95, 2}, {80, 6}, {20, 40}, {1, 255}};
    // libjpeg scales by 5000 / quality below 50 and by 200 - 2 * quality from there on, then
    // computes (16 * scale + 50) / 100. Quality 95 gives scale 10 and 210 / 100 = 2, quality 80
    // gives scale 40 and 6, quality 20 gives scale 250 and 40. Quality 1 gives scale 5000 and 800,
    // which is clamped to 255.
    for (const auto &C : Cases) {
        JPEGQuality = std::uint8_t(C.Quality);
        const TQuantTable Q = FirstQuantTable(Encode(G));
        EXPECT_EQ(Q.First, C.First) << "quality " << C.Quality;
        // Precision 0 also at quality 1 proves the clamp: an unclamped 800 would need a 16-bit
        // table.
        EXPECT_EQ(Q.Precision, 0) << "quality " << C.Quality;
    }

    // The loop leaves the quality at 1, which would ruin the pixel comparison at the end.
    JPEGQuality = 80;
    JPEGProgressive = false;
    const Bytes Baseline = Encode(G);
    // C0 opens a baseline frame, C2 a progressive one; a file has one or the other.
    EXPECT_TRUE(HasMarker(Baseline, 0xC0));
    EXPECT_FALSE(HasMarker(Baseline, 0xC2));
    EXPECT_EQ(InfoOf(Baseline).Details, "JFIF, YCbCr");

    JPEGProgressive = true;
    const Bytes Progressive = Encode(G);
    EXPECT_TRUE(HasMarker(Progressive, 0xC2));
    EXPECT_EQ(InfoOf(Progressive).Details, "JFIF, YCbCr, Progressive");
    TPixelGraphic Back;
    Decode(Progressive, Back);
    // Wider than the 2.0 of the colour round trip: the quality is 80 instead of 95, and the three
    // blocks with their hard edges fill 768 of the 1024 pixels.
    EXPECT_LT(Compare24(G, Back).Mean, 6.0);
}

TEST_F(JPEGTest, EveryDctMethodRoundTrips)
{
    TPixelGraphic G;
    FillPhoto(G, 48, 32);
    // All nine pairs are run because a file does not record the method it was written with, so
    // reader and writer may well differ.
    for (std::uint8_t Write : {0, 1, 2})
        for (std::uint8_t Read : {0, 1, 2}) {
            JPEGWriteDCTMethod = Write;
            JPEGReadDCTMethod = Read;
            TPixelGraphic Back;
            Decode(Encode(G), Back);
            EXPECT_LT(Compare24(G, Back).Mean, 6.0) << int(Write) << "/" << int(Read);
        }
}

TEST_F(JPEGTest, GetInfoDescribesTheHeader)
{
    TPixelGraphic G;
    FillPhoto(G, 50, 30);
    const TGraphicInfo Info = InfoOf(Encode(G));
    EXPECT_EQ(Info.Width, 50);
    EXPECT_EQ(Info.Height, 30);
    // The colour count is cut, not rounded: 2^24 is 16,777,216 and shows as 16.7M, and 2^32 is
    // 4,294,967,296 and shows as 4294.9M below.
    EXPECT_EQ(Info.ColorText, "16.7M");
    EXPECT_EQ(Info.BitCount, 24);
    EXPECT_EQ(Info.Remarks, "");
    EXPECT_EQ(Info.ImageCount, 1);

    // The header query describes a CMYK file even though decoding one is refused, as
    // CmykIsNotSupported checks.
    const TGraphicInfo Cmyk = InfoOf(EncodeCMYK(16, 16));
    EXPECT_EQ(Cmyk.Details, "Adobe, CMYK");
    EXPECT_EQ(Cmyk.ColorText, "4294.9M");
    EXPECT_EQ(Cmyk.BitCount, 32);
}

TEST_F(JPEGTest, IndexOtherThanZeroIsRefused)
{
    TPixelGraphic G;
    FillPhoto(G, 16, 16);
    // A JPEG holds a single image, so index 1 is already past the end.
    ExpectOnlyImageZero<TJPGFileFormatReader, EPGJPGFileFormatReaderWriter>(
        Encode(G), 1, "JPG: Index invalid", "JPG: Invalid value for Index");
}

TEST_F(JPEGTest, CmykIsNotSupported)
{
    TPixelGraphic G;
    EXPECT_EQ(JpegError([&] { Decode(EncodeCMYK(16, 16), G); }), "JPG: Not supported subformat");
}

TEST_F(JPEGTest, SignatureDecidesNotTheExtension)
{
    TPixelGraphic G;
    FillPhoto(G, 16, 16);
    TMemoryStream S(Encode(G));
    TPixelGraphic Back;
    // The wrong extension does no harm because the bytes start with FF D8.
    Back.LoadFromStreamAs(S, "png", 0);
    EXPECT_EQ(Back.GetWidth(), 16);

    // The reverse case: spaces match no signature, and the jpg extension does not get them to the
    // JPEG reader.
    TMemoryStream NotJpeg(Bytes(64, 0x20));
    EXPECT_THROW(Back.LoadFromStreamAs(NotJpeg, "jpg", 0), EPGUnknownFileFormat);
}

TEST_F(JPEGTest, ProgressRunsOverEveryRowAndAbortEndsALoadButNotASave)
{
    TPixelGraphic G;
    FillPhoto(G, 40, 20);
    std::vector<int> Steps;
    int Starts = 0, Ends = 0;
    G.SetOnProgressStart([&](TPixelGraphic *) { ++Starts; });
    G.SetOnProgressEnd([&](TPixelGraphic *) { ++Ends; });
    G.SetOnProgress([&](TPixelGraphic *, int Step, int Max, bool &Abort) {
        EXPECT_EQ(Max, 20);
        Steps.push_back(Step);
        Abort = true; // a save goes on regardless
    });
    const Bytes Data = Encode(G);
    // One call per row, counted from 1 up to the height. All 20 arrive although the handler asks
    // for an abort at each of them.
    EXPECT_EQ(Steps.size(), 20u);
    EXPECT_EQ(Steps.front(), 1);
    EXPECT_EQ(Steps.back(), 20);
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(Ends, 1);

    TPixelGraphic Back;
    Decode(Data, Back);
    EXPECT_EQ(Back.GetHeight(), 20);

    TPixelGraphic Aborted;
    int Reads = 0;
    Aborted.SetOnProgressEnd([&](TPixelGraphic *) { ++Ends; });
    Aborted.SetOnProgress([&](TPixelGraphic *, int Step, int, bool &Abort) {
        ++Reads;
        // Step 5 is the fifth row, so exactly five calls are expected; a sixth would mean that the
        // reader went on after the abort.
        Abort = Step == 5;
    });
    // The text is libjpeg's own, raised when decompression is finished before all rows have been
    // fetched.
    EXPECT_EQ(JpegError([&] { Decode(Data, Aborted); }), "JPG: Application transferred too few scanlines");
    EXPECT_EQ(Reads, 5);
    // One end event from the save and one from the aborted load: the end event comes even when the
    // load fails.
    EXPECT_EQ(Ends, 2);
    EXPECT_EQ(Aborted.GetHeight(), 20); // the rows read stay in a full-size picture
    // At height 20 the blue block starts at row 4, so row 2 is still red and is among the five
    // rows that were read.
    EXPECT_NEAR(GetRValue(Aborted.GetPixelColor(2, 2)), 255, 8);
}

TEST_F(JPEGTest, PreviewLoadKeepsTheFullSize)
{
    TPixelGraphic G;
    FillPhoto(G, 64, 48);
    TPixelGraphic Back;
    Back.SetPreviewLoad(true);
    Decode(Encode(G), Back);
    // A preview load does not shrink a JPEG, which is also what allows the comparison with the
    // original pixel by pixel.
    EXPECT_EQ(Back.GetWidth(), 64);
    EXPECT_EQ(Back.GetHeight(), 48);
    EXPECT_LT(Compare24(G, Back).Mean, 6.0);
}

TEST_F(JPEGTest, FileCutInTheScanFollowsTheWarningAction)
{
    TPixelGraphic G;
    FillPhoto(G, 64, 64);
    Bytes Data = Encode(G);
    // Cut half-way through the entropy-coded data after the start-of-scan marker.
    std::size_t Scan = 0;
    // Has no end check and relies on the writer having put a start-of-scan marker into the file.
    while (!(Data[Scan] == 0xFF && Data[Scan + 1] == 0xDA))
        ++Scan;
    // Headers and tables stay whole, so the damage shows only while rows are being decoded. With
    // the marker at 600 in a file of 1600 bytes, 1100 bytes would remain.
    Data.resize(Scan + (Data.size() - Scan) / 2);

    TPixelGraphic Ignored;
    Ignored.SetReadWarningAction(pgwaIgnore);
    Decode(Data, Ignored);
    EXPECT_EQ(Ignored.GetHeight(), 64);
    EXPECT_NEAR(GetRValue(Ignored.GetPixelColor(2, 2)), 255, 8); // the rows before the cut are there

    TPixelGraphic Raised;
    Raised.SetReadWarningAction(pgwaRaise);
    // Kept for the prompt test below, which expects the same wording.
    const std::string Message = JpegError([&] { Decode(Data, Raised); });
    EXPECT_EQ(Message.rfind("JPG: ", 0), 0u) << Message;
    // The prefix "JPG: " takes five characters, so this asks for some text behind it.
    EXPECT_GT(Message.size(), 5u);

    TRecordingPrompter Cancel(false);
    // The prompter is registered by address, so it has to outlive the decodes that may ask it.
    SetPGPrompter(&Cancel);
    TPixelGraphic Asked;
    Asked.SetReadWarningAction(pgwaOKCancelBox);
    // Answering false turns the warning into an error of its own, with a message different from
    // the warning's.
    EXPECT_EQ(JpegError([&] { Decode(Data, Asked); }), "JPG: Operation aborted on user request");
    ASSERT_EQ(Cancel.Captions.size(), 1u);
    EXPECT_EQ(Cancel.Captions[0], "JPG Warning");
    EXPECT_EQ(Cancel.LastButtons, TPromptButtons::OKCancel);
    // The prompt shows the bare warning; the "JPG: " prefix is added when it becomes an exception.
    EXPECT_EQ("JPG: " + Cancel.Texts[0], Message);

    TRecordingPrompter Ok(true);
    SetPGPrompter(&Ok);
    TPixelGraphic Shown;
    Shown.SetReadWarningAction(pgwaOKBox);
    Decode(Data, Shown);
    EXPECT_EQ(Ok.Captions.size(), 1u); // only the first warning of a decode is shown
    EXPECT_EQ(Ok.LastButtons, TPromptButtons::OK);
    EXPECT_EQ(Shown.GetHeight(), 64);
}

TEST_F(JPEGTest, FilesCutShortLoadAtFullSizeCompletedByTheLibrary)
{
    // Rows past the cut are the library's completion, neither the file's nor 0, so only the rows
    // before it are compared.
    TPixelGraphic Small;
    FillPhoto(Small, 64, 64);
    const Bytes SmallData = Encode(Small);
    std::size_t Scan = 0;
    while (!(SmallData[Scan] == 0xFF && SmallData[Scan + 1] == 0xDA))
        ++Scan;
    // The cut is measured from the scan marker so that it falls into picture data however long the
    // headers are.
    const TCutCase SmallCases[] = {
        {"three quarters of the scan", Scan + (SmallData.size() - Scan) * 3 / 4, 0, 8, 0, 0}};
    ExpectCutFilesLoad(SmallData, "jpg", SmallCases, "JPG Warning");

    // Far more pixels per byte than a whole file can hold, but a picture small enough to load.
    TPixelGraphic Photo;
    // The 6,000,000 pixels need 18 MB at three bytes each, and 4000 bytes of file make that 1500
    // pixels per byte. A size check by file length alone would have to let this through.
    FillPhoto(Photo, 3000, 2000);
    const TCutCase PhotoCases[] = {{"4000 bytes of a 3000 x 2000 photo", 4000, 0, 0, 0, 0}};
    ExpectCutFilesLoad(Encode(Photo), "jpg", PhotoCases, "JPG Warning");
}

TEST_F(JPEGTest, EveryTruncationEndsInAPictureOrAJpegError)
{
    TPixelGraphic G;
    FillPhoto(G, 40, 24);
    for (bool Progressive : {false, true}) {
        JPEGProgressive = Progressive;
        const Bytes Data = Encode(G);
        // Begins with the empty file and moves on by 5 bytes, so cuts fall into markers, segments
        // and scan data alike. Either outcome is accepted, but an exception of another type
        // escapes the catch and fails the test.
        for (std::size_t Cut = 0; Cut < Data.size(); Cut += 5) {
            const Bytes Part(Data.begin(), Data.begin() + std::ptrdiff_t(Cut));
            TPixelGraphic Back;
            Back.SetReadWarningAction(pgwaIgnore);
            try {
                Decode(Part, Back);
                EXPECT_EQ(Back.GetWidth(), 40) << Cut;
            } catch (const EPGJPGFileFormatReaderWriter &E) {
                EXPECT_EQ(std::string(E.what()).rfind("JPG: ", 0), 0u) << E.what();
            }
        }
    }
}

TEST_F(JPEGTest, HeaderErrorsAndWarningsInGetInfoRaise)
{
    struct
    {
        const char *Name;
        Bytes Data;
    } Cases[] = {{"empty", {}},
                 {"only the marker", {0xFF, 0xD8}},
                 {"not a JPEG", Bytes(40, 0x11)},
                 {"cut in a segment", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}}};
    // Each input must fail in both the full read and the header query. In the last case the
    // segment announces 16 bytes and the file ends after the first two letters of its identifier.
    for (const auto &C : Cases) {
        TPixelGraphic G;
        const std::string Read = JpegError([&] { Decode(C.Data, G); });
        EXPECT_EQ(Read.rfind("JPG: ", 0), 0u) << C.Name << ": " << Read;
        EXPECT_GT(Read.size(), 5u) << C.Name;
        const std::string Info = JpegError([&] { InfoOf(C.Data); });
        EXPECT_EQ(Info.rfind("JPG: ", 0), 0u) << C.Name << ": " << Info;
    }
}

TEST_F(JPEGTest, HugeHeaderOverTinyDataIsRefusedBeforeAllocating)
{
    TPixelGraphic G;
    FillPhoto(G, 16, 16);
    Bytes Data = Encode(G);
    // Rewrite the frame header to 60000 x 60000.
    for (std::size_t i = 2; i + 8 < Data.size(); ++i)
        if (Data[i] == 0xFF && Data[i + 1] == 0xC0) {
            // Behind FF C0 come two length bytes and the sample precision, then height and width
            // with the high byte first. 0xEA60 is 60000, below libjpeg's own limit of 65500, so
            // the library itself does not reject it.
            Data[i + 5] = 0xEA;
            Data[i + 6] = 0x60;
            Data[i + 7] = 0xEA;
            Data[i + 8] = 0x60;
            break;
        }
    TPixelGraphic Back;
    // The pixels would take 60000 * 60000 * 3 bytes, about 10.8 GB, so the refusal has to come
    // before the picture is sized.
    EXPECT_EQ(JpegError([&] { Decode(Data, Back); }), "JPG: Unexpected end of file");
    EXPECT_EQ(InfoOf(Data).Width, 60000); // the header query allocates nothing and still answers
}

TEST_F(JPEGTest, ProgressiveCoefficientsCountWithThePixelsOfATinyFile)
{
    // 4600 x 4600 pixels take 63.5 MB, under the 64 MiB a tiny file may claim; a progressive file
    // keeps about as much again in coefficients until its last scan.
    for (const bool Progressive : {false, true}) {
        SCOPED_TRACE(Progressive ? "progressive" : "baseline");
        JPEGProgressive = Progressive;
        TPixelGraphic G;
        FillPhoto(G, 16, 16);
        Bytes Data = Encode(G);
        const std::uint8_t Frame = Progressive ? 0xC2 : 0xC0;
        for (std::size_t i = 2; i + 8 < Data.size(); ++i)
            if (Data[i] == 0xFF && Data[i + 1] == Frame) {
                // 0x11F8 is 4600, written to height and width.
                Data[i + 5] = Data[i + 7] = 0x11;
                Data[i + 6] = Data[i + 8] = 0xF8;
                break;
            }
        TPixelGraphic Back;
        // The scan still holds just 16 x 16 pixels, so the baseline load runs out of data;
        // ignoring the warnings leaves the size check as the reason for a failure.
        Back.SetReadWarningAction(pgwaIgnore);
        const std::string Error = JpegError([&] { Decode(Data, Back); });
        EXPECT_EQ(Error, Progressive ? "JPG: Unexpected end of file" : "");
        // Width 0 shows that the progressive file was turned down before the picture got its size.
        EXPECT_EQ(Back.GetWidth(), Progressive ? 0 : 4600);
    }
}

TEST_F(JPEGTest, HighlyCompressedArithmeticCodedFileLoads)
{
    // A flat arithmetic-coded picture takes far less than a bit per block.
    const Bytes Data = EncodeWithLibrary(1024, 1024, 3, JCS_RGB, true);
    // The picture has 128 x 128 = 16384 luminance blocks, and 1024 bytes are 8192 bits, so the
    // file spends less than half a bit on each. A plausibility check that demands more data per
    // block would refuse a valid file.
    ASSERT_LT(Data.size(), 1024u);
    TPixelGraphic G;
    Decode(Data, G);
    ASSERT_EQ(G.GetWidth(), 1024);
    ASSERT_EQ(G.GetHeight(), 1024);
    // The green sample of the middle pixel; the rows hold three bytes per pixel.
    EXPECT_NEAR(G.GetScanLine(512)[3 * 512 + 1], 128, 2);
}

TEST_F(JPEGTest, AFullStreamGivesAWriteError)
{
    TPixelGraphic G;
    FillPhoto(G, 64, 64);
    std::vector<std::uint8_t> Small(300);
    // The stream writes into the 300 bytes of Small and cannot grow, so the encoded picture does
    // not fit. The expected text is libjpeg's message for a failed write.
    TMyMemoryStream S(Small.data(), Small.size());
    const std::string Message = JpegError([&] { TJPGFileFormatWriter().WriteImage(S, G); });
    EXPECT_EQ(Message, "JPG: Output file write error --- out of disk space?");
}

TEST_F(JPEGTest, VersionTagReportsTheLinkedLibrary)
{
    const std::string Tag = JpegLibVersionTag();
    EXPECT_EQ(Tag.rfind(kJpegLibVersionPrefix, 0), 0u) << Tag;
    // Checked against a literal as well, so that a change to the prefix constant cannot pass
    // unnoticed.
    EXPECT_EQ(Tag.substr(0, 4), "J6b ");
}

} // namespace
