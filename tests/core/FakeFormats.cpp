/*
 * Supplies made-up picture formats for tests. WriteFake and ReadFake are a matching pair for one
 * simple layout, and TFakeReader, TFakeWriter and the packed handlers all go through them, so what
 * one writes another can read. Beside them stand a reader without a signature, and a reader and a
 * writer that fail part of the way. RegisterFakeFormats enters them in the library's lists and has
 * to run before a test looks for one of these formats.
 */
#include "FakeFormats.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Stream.h"

#include <cstring>
#include <mutex>

namespace {

// Four characters without a closing zero, so exactly four bytes are written and compared.
constexpr char kMagic[4] = {'T', 'P', 'I', 'C'};

// Copies the value as it lies in memory, so T must be a plain type and the reader needs the same
// byte order.
template <typename T> void Put(TStream &S, T Value)
{
    S.WriteBuffer(&Value, sizeof Value);
}
template <typename T> T Get(TStream &S)
{
    T Value{};
    S.ReadBuffer(&Value, sizeof Value);
    return Value;
}

// After the signature come width, height, depth, gamma, the number of entries, the entries and the
// raw image. The type is named at each Put, so a field's width does not depend on the getter;
// ReadFake must use the same types in the same order.
void WriteFake(TStream &S, const TPixelGraphic &G)
{
    S.WriteBuffer(kMagic, 4);
    Put<std::int32_t>(S, G.GetWidth());
    Put<std::int32_t>(S, G.GetHeight());
    Put<std::uint8_t>(S, G.GetBitCount());
    Put<double>(S, G.GetGamma());
    Put<std::int32_t>(S, G.GetPaletteCount());
    for (TColor C : G.Palette())
        Put<std::uint32_t>(S, C);
    if (!G.GetEmpty())
        S.WriteBuffer(G.GetBits(), std::size_t(G.GetImageSize()));
}

void ReadFake(TStream &S, TPixelGraphic &G)
{
    char Magic[4];
    S.ReadBuffer(Magic, 4);
    // The two reads run from left to right, so the width comes first, as written.
    const int W = Get<std::int32_t>(S), H = Get<std::int32_t>(S);
    const auto Depth = TPGBitCount(Get<std::uint8_t>(S));
    const double Gamma = Get<double>(S);
    const int Count = Get<std::int32_t>(S);
    // Must come before the palette and the pixels: it sets the depth and gives the image size for
    // the last read, since no length is stored.
    G.SetSize(W, H, Depth);
    G.SetGamma(Gamma);
    if (Depth != pgbc24) {
        G.SetPaletteCount(Count);
        for (int i = 0; i < Count; ++i)
            G.SetPaletteEntry(i, Get<std::uint32_t>(S));
    }
    if (!G.GetEmpty())
        S.ReadBuffer(G.GetBits(), std::size_t(G.GetImageSize()));
}

class TFakeReader : public TFileFormatReader
{
public:
    explicit TFakeReader(const std::string &Ext)
    {
        Extension = Ext;
        Description = "Fake picture";
        ClassName = "TFakeReader";
        HasSignature = true;
    }
    bool IsFormat(const TFileHeader &H) const override { return std::memcmp(H.data(), kMagic, 4) == 0; }
    void ReadImage(TStream &S, TPixelGraphic &G, int) const override { ReadFake(S, G); }
    void GetInfo(TStream &S, int Index, TGraphicInfo &Info) const override
    {
        // The base class fills in its part first and the values below go over it. Skipping 4 bytes
        // passes the signature, which relies on the stream still being at the start of the
        // picture.
        TFileFormatReader::GetInfo(S, Index, Info);
        S.Seek(4, TSeekOrigin::soCurrent);
        Info.Width = Get<std::int32_t>(S);
        Info.Height = Get<std::int32_t>(S);
        Info.Details = "Fake";
    }
};

// Reads anything: a 2 x 1 24-bit picture from the first six bytes.
class TNoSignatureReader : public TFileFormatReader
{
public:
    TNoSignatureReader()
    {
        Extension = "nsg";
        Description = "No signature";
        ClassName = "TNoSignatureReader";
    }
    void ReadImage(TStream &S, TPixelGraphic &G, int) const override
    {
        std::uint8_t B[6];
        S.ReadBuffer(B, 6);
        G.SetSize(2, 1, pgbc24);
        // Two pixels of three bytes each, copied in the order they were read.
        std::memcpy(G.GetScanLine(0), B, 6);
    }
};

// Always fails after it has filled in part of the picture.
class TFailingReader : public TFileFormatReader
{
public:
    TFailingReader()
    {
        Extension = "frd";
        ClassName = "TFailingReader";
        HasSignature = true;
    }
    bool IsFormat(const TFileHeader &H) const override { return std::memcmp(H.data(), "FAIL", 4) == 0; }
    void ReadImage(TStream &, TPixelGraphic &G, int) const override
    {
        // Changes the picture before the throw, so the caller is left with one that is only partly
        // loaded.
        G.SetSize(4, 4, pgbc8);
        throw EPGBMPFileFormatReader("BMP: " + std::string("Unexpected end of file"));
    }
};

class TFakeWriter : public TFileFormatWriter
{
public:
    TFakeWriter(const std::string &Ext, TPGColorResSet Resolutions, const std::string &Class)
    {
        Extension = Ext;
        Description = "Fake " + Ext;
        ClassName = Class;
        // One bit for each colour resolution; 0 makes a writer that offers none.
        CanWriteResolutions = Resolutions;
    }
    void WriteImage(TStream &S, const TPixelGraphic &G) override { WriteFake(S, G); }
};

// Writes a few bytes, then fails as a full disk would.
class TFailingWriter : public TFileFormatWriter
{
public:
    TFailingWriter()
    {
        Extension = "fwr";
        Description = "Failing";
        ClassName = "TFailingWriter";
        CanWriteResolutions = kAllColorRes;
    }
    void WriteImage(TStream &S, const TPixelGraphic &) override
    {
        S.WriteBuffer("PARTIAL", 7);
        throw EWriteError("Stream write error");
    }
};

// The packed form is the same as the file form, signature included.
void WritePackedFake(TStream &S, const TPixelGraphic &G)
{
    WriteFake(S, G);
}
void ReadPackedFake(TStream &S, TPixelGraphic &G)
{
    ReadFake(S, G);
}

} // namespace

void RegisterFakeFormats()
{
    // Lets the function be called from many tests: the registrations run once per process and are
    // not repeated.
    static std::once_flag Once;
    std::call_once(Once, [] {
        PGraphicStartup();
        // Out of extension order on purpose: the lists must come out sorted.
        RegisterFileFormatReader(std::make_unique<TNoSignatureReader>());
        RegisterFileFormatReader(std::make_unique<TFakeReader>("tpc"));
        RegisterFileFormatReader(std::make_unique<TFailingReader>());
        RegisterFileFormatReader(std::make_unique<TFakeReader>("bmp"));
        RegisterFileFormatWriter(std::make_unique<TFakeWriter>("tpc", kAllColorRes, "TFakeWriter"));
        RegisterFileFormatWriter(
            std::make_unique<TFakeWriter>("bwx", ColorResBit(pgcrBlackWhite), "TBWWriter"));
        RegisterFileFormatWriter(std::make_unique<TFakeWriter>("nowr", 0, "TNoResWriter"));
        // The resolution sets of the JPEG, TGA and PGM writers.
        RegisterFileFormatWriter(std::make_unique<TFakeWriter>(
            "jpx", ColorResBit(pgcr256Grays) | ColorResBit(pgcr16M), "TJPXWriter"));
        RegisterFileFormatWriter(std::make_unique<TFakeWriter>(
            "tgx", ColorResBit(pgcr256Colors) | ColorResBit(pgcr16M), "TTGXWriter"));
        RegisterFileFormatWriter(
            std::make_unique<TFakeWriter>("pgx", ColorResBit(pgcr256Grays), "TPGXWriter"));
        // Writers that store any palette of one depth and nothing else.
        RegisterFileFormatWriter(
            std::make_unique<TFakeWriter>("c2x", ColorResBit(pgcr2Colors), "TC2XWriter"));
        RegisterFileFormatWriter(
            std::make_unique<TFakeWriter>("c16x", ColorResBit(pgcr16Colors), "TC16XWriter"));
        RegisterFileFormatWriter(std::make_unique<TFailingWriter>());
        SetSpareBMPWriter(std::make_unique<TFakeWriter>("bmp", kAllColorRes, "TFakeWriter"));
        SetPackedDIBHandlers(&ReadPackedFake, &WritePackedFake);
    });
}

std::vector<std::uint8_t> EncodeFakePicture(const TPixelGraphic &Picture)
{
    TMemoryStream S;
    WriteFake(S, Picture);
    return S.Data();
}

std::vector<std::uint8_t> UnsignedBytes()
{
    // Begins with neither TPIC nor FAIL, so both signature checks above turn it down. Its ten
    // bytes are enough for TNoSignatureReader, which takes six.
    return {'x', 'y', 'z', 1, 2, 3, 4, 5, 6, 7};
}
