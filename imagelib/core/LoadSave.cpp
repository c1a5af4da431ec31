// Loading and saving of TPixelGraphic through the format registry.

#include "ColorResConversion.h"
#include "Exceptions.h"
#include "FileFormat.h"
#include "LangStr.h"
#include "LibSettings.h"
#include "PixelGraphic.h"
#include "Prompter.h"
#include "SafeFileWrite.h"
#include "Stream.h"
#include "UpdateBracket.h"

#include <array>
#include <cmath>

namespace {

// For each resolution a picture can have, the resolutions to try in order when a writer cannot
// store it: the nearest in colour first.
constexpr std::array<std::array<TPGColorRes, 8>, 8> kColorResFallback = {{
    {pgcrBlackWhite, pgcr2Colors, pgcr16Grays, pgcr16SysColors, pgcr16Colors, pgcr256Grays, pgcr256Colors,
     pgcr16M},
    {pgcr2Colors, pgcr16Colors, pgcr256Colors, pgcr16M, pgcr16SysColors, pgcrBlackWhite, pgcr16Grays,
     pgcr256Grays},
    {pgcr16Grays, pgcr16Colors, pgcr256Grays, pgcr256Colors, pgcr16M, pgcr16SysColors, pgcrBlackWhite,
     pgcr2Colors},
    {pgcr16SysColors, pgcr16Colors, pgcr256Colors, pgcr16M, pgcr16Grays, pgcr256Grays, pgcrBlackWhite,
     pgcr2Colors},
    {pgcr16Colors, pgcr256Colors, pgcr16M, pgcr16SysColors, pgcr16Grays, pgcr256Grays, pgcrBlackWhite,
     pgcr2Colors},
    {pgcr256Grays, pgcr256Colors, pgcr16M, pgcr16Grays, pgcr16Colors, pgcr16SysColors, pgcrBlackWhite,
     pgcr2Colors},
    {pgcr256Colors, pgcr16M, pgcr16Colors, pgcr16SysColors, pgcr256Grays, pgcr16Grays, pgcrBlackWhite,
     pgcr2Colors},
    {pgcr16M, pgcr256Colors, pgcr16Colors, pgcr16SysColors, pgcr256Grays, pgcr16Grays, pgcrBlackWhite,
     pgcr2Colors},
}};

// Depth alone does not settle the resolution; the palette's identity splits it further, so the
// identity must be up to date when this is called. The result indexes kColorResFallback, whose
// rows therefore have to stay in the order of TPGColorRes.
TPGColorRes CurrentColorRes(const TPixelGraphic &G)
{
    switch (G.GetBitCount()) {
    case pgbc1:
        return G.GetPaletteIdent() == pBlackWhite ? pgcrBlackWhite : pgcr2Colors;
    case pgbc4:
        return G.GetPaletteIdent() == pSys16    ? pgcr16SysColors
               : G.GetPaletteIdent() == pGray16 ? pgcr16Grays
                                                : pgcr16Colors;
    case pgbc8:
        return G.GetPaletteIdent() == pGray256 ? pgcr256Grays : pgcr256Colors;
    case pgbc24:
        return pgcr16M;
    }
    return pgcr16M;
}

// The resolution of any palette at the depth of Res. Black and white, the grey ramps and the system
// colours are palettes like any other, so a writer that stores every palette of a depth stores them
// unchanged.
TPGColorRes AnyPaletteOfDepth(TPGColorRes Res)
{
    switch (Res) {
    case pgcrBlackWhite:
    case pgcr2Colors:
        return pgcr2Colors;
    case pgcr16Grays:
    case pgcr16SysColors:
    case pgcr16Colors:
        return pgcr16Colors;
    case pgcr256Grays:
    case pgcr256Colors:
        return pgcr256Colors;
    case pgcr16M:
        break;
    }
    return pgcr16M;
}

std::string ColorResName(TPGColorRes Res)
{
    // Texts 8 to 15 of the language table name the resolutions in the order of TPGColorRes, so the
    // two must be changed together.
    return GetLangStr(std::uint8_t(8 + Res));
}

std::string DropLeadingDot(std::string Extension)
{
    if (!Extension.empty() && Extension[0] == '.')
        Extension.erase(0, 1);
    return Extension;
}

void WriteUInt32LE(TStream &Stream, std::uint32_t Value)
{
    // Shifting fixes the byte order whatever the machine's own: 300 is written as 2C 01 00 00 in
    // hexadecimal.
    const std::uint8_t Bytes[4] = {std::uint8_t(Value), std::uint8_t(Value >> 8), std::uint8_t(Value >> 16),
                                   std::uint8_t(Value >> 24)};
    Stream.WriteBuffer(Bytes, 4);
}

std::uint32_t ReadUInt32LE(TStream &Stream)
{
    std::uint8_t Bytes[4];
    Stream.ReadBuffer(Bytes, 4);
    return std::uint32_t(Bytes[0]) | std::uint32_t(Bytes[1]) << 8 | std::uint32_t(Bytes[2]) << 16 |
           std::uint32_t(Bytes[3]) << 24;
}

// WriteData asks for the writer before it writes its length field, so a missing writer leaves the
// stream as it was.
TFileFormatWriter &RequireSpareBMPWriter()
{
    TFileFormatWriter *Writer = SpareBMPWriter();
    if (!Writer)
        throw EPGFileFormatWritersEmpty(FormatLangStr(16, "SpareBMPWriter"));
    return *Writer;
}

// Brings pixel values stored for the file's gamma to the display's, through one 256-entry table.
void CorrectGamma(TPixelGraphic &G)
{
    // Dividing by a ScreenGamma of 0 gives infinity or not a number, which the test below catches;
    // two negative gammas would give a positive ratio, hence the separate test of ScreenGamma.
    const double Ratio = G.GetGamma() / ScreenGamma;
    // A gamma that is not a positive number (a damaged file) cannot be corrected for.
    if (!std::isfinite(Ratio) || Ratio <= 0 || ScreenGamma <= 0) {
        G.SetGamma(ScreenGamma);
        return;
    }
    // Within 5 percent nothing changes, and the picture keeps its own gamma: 2.3 against 2.2 gives
    // about 1.045.
    if (std::fabs(Ratio - 1) <= 0.05)
        return;
    std::array<std::uint8_t, 256> Table{};
    for (int i = 0; i < 256; ++i) {
        // With a gamma of 1.1 against 2.2 the ratio is 0.5, and 64 becomes 255 * sqrt(64 / 255) =
        // 127.75, rounded to 128.
        const double V = std::nearbyint(255 * PowerExt(i / 255.0, Ratio));
        Table[std::size_t(i)] = std::uint8_t(V < 0 ? 0 : V > 255 ? 255 : V);
    }
    if (G.GetBitCount() != pgbc24) {
        // Pixels at these depths are palette indices, so the palette is corrected and the rows
        // stay as they are.
        if (G.GetPaletteIdent() != pNone && G.GetPaletteIdent() != pTrueColor)
            for (int i = 0; i < G.GetPaletteCount(); ++i) {
                const TColor C = G.Palette()[std::size_t(i)];
                G.SetPaletteEntry(i, RGB(Table[std::size_t(GetRValue(C))], Table[std::size_t(GetGValue(C))],
                                         Table[std::size_t(GetBValue(C))]));
            }
    } else if (!G.GetEmpty()) {
        const std::size_t RowBytes = std::size_t(G.GetWidth()) * 3;
        for (int y = 0; y < G.GetHeight(); ++y) {
            std::uint8_t *Row = G.GetScanLine(y);
            for (std::size_t k = 0; k < RowBytes; ++k)
                Row[k] = Table[Row[k]];
        }
    }
    // Records that the values now fit the screen; a second call finds a ratio of 1 and changes
    // nothing.
    G.SetGamma(ScreenGamma);
}

// A failed load leaves an empty picture, whatever the reader had filled in before it failed.
void MakeEmpty(TPixelGraphic &G)
{
    G.SetSize(0, 0, pgbc24);
    G.SetPaletteIdent(pTrueColor);
}

} // namespace

// Loading ------------------------------------------------------------------------------------------

void TPixelGraphic::LoadFromFile(const std::string &FileName)
{
    LoadFromFileIndex(FileName, 0);
}

void TPixelGraphic::LoadFromFileIndex(const std::string &FileName, int ImageIndex)
{
    // Opened before the picture is touched, so if this throws the old contents remain.
    TFileStream Stream(FileName, TFileMode::fmOpenRead);
    LoadFromStreamAs(Stream, GetFileExtension(FileName), ImageIndex);
}

void TPixelGraphic::LoadFromStream(TStream &Stream)
{
    LoadFromStreamAs(Stream, std::string(), 0);
}

// Works in a fixed order: empty the picture, find a reader, let it fill the picture, correct the
// gamma, recognise the palette. An exception from finding the reader onwards, an unknown format
// included, passes through MakeEmpty and on to the caller, so the previous picture is not kept.
void TPixelGraphic::LoadFromStreamAs(TStream &Stream, const std::string &Extension, int ImageIndex)
{
    TPGUpdateBracket Update(*this);
    SetSize(0, 0, pgbc24);
    // A reader that sets no gamma leaves this value, which gives CorrectGamma a ratio of 1 and so
    // no change.
    FGamma = ScreenGamma;
    try {
        const TFileFormatReader *Reader = FindFileFormatReader(Stream, Extension);
        if (!Reader)
            throw EPGUnknownFileFormat(GetLangStr(6));
        Reader->ReadImage(Stream, *this, ImageIndex);
        if (GammaCorrectionOnRead)
            CorrectGamma(*this);
        // Comes after the gamma step, which may have changed palette entries.
        RecognizePalette();
    } catch (...) {
        MakeEmpty(*this);
        throw;
    }
}

// Saving -------------------------------------------------------------------------------------------

void TPixelGraphic::SaveToFile(const std::string &FileName)
{
    SaveToStreamWithWriter(true, FileName, nullptr, GetFileExtension(FileName));
}

void TPixelGraphic::SaveToStreamAs(TStream &Stream, const std::string &Extension)
{
    SaveToStreamWithWriter(false, std::string(), &Stream, Extension);
}

// Settles on a writer and a resolution it can store, then writes either the picture as it is or,
// once a warning is accepted, a converted one. FileName counts when ToFile is true, Stream when it
// is false.
void TPixelGraphic::SaveToStreamWithWriter(bool ToFile, const std::string &FileName, TStream *Stream,
                                           const std::string &Extension)
{
    const std::string Ext = LowerCase(DropLeadingDot(Extension));
    if (FileFormatWriters().empty())
        throw EPGFileFormatWritersEmpty(FormatLangStr(16, "FileFormatWriters"));
    TFileFormatWriter *Writer = FindFileFormatWriter(Ext);
    if (!Writer)
        throw EPGUnknownExtension(FormatLangStr(19, Ext));

    // CurrentColorRes reads the palette's identity, so that has to be determined first.
    RecognizePalette();
    const TPGColorRes Current = CurrentColorRes(*this);
    const TPGColorRes *Target = nullptr;
    // Each row starts with the current resolution, so a writer that can store it gets it. For 256
    // greys and a writer with just pgcr256Colors and pgcr16M, the second entry, pgcr256Colors, is
    // chosen.
    for (const TPGColorRes &Candidate : kColorResFallback[Current])
        if (Writer->CanWriteResolutions & ColorResBit(Candidate)) {
            Target = &Candidate;
            break;
        }
    if (!Target)
        throw EPGCanWriteResolutionsEmpty(FormatLangStr(16, Writer->ClassName + ".CanWriteResolutions"));

    // Nothing is created before the writer and the resolution are settled, so a refusal leaves no
    // file behind; a file is only replaced once the new one is complete.
    auto WritePicture = [&](const TPixelGraphic &Picture) {
        if (ToFile)
            WriteFileReplacing(FileName, [&](TStream &File) { Writer->WriteImage(File, Picture); });
        else if (Stream)
            Writer->WriteImage(*Stream, Picture);
    };

    // 256 greys stored as pgcr256Colors lose nothing and need no question; 16 greys stored as
    // pgcr256Grays do go through the warning, since the depth changes.
    if (*Target == Current || *Target == AnyPaletteOfDepth(Current)) {
        WritePicture(*this);
        return;
    }
    const std::string Refusal = FormatLangStr(18, Writer->Description, ColorResName(Current));
    if (!PGWarningAccepted(
            FSaveColorResWarningAction, GetLangStr(28),
            FormatLangStr(17, Writer->Description, ColorResName(Current), ColorResName(*Target))))
        throw EPGCannotWriteColorRes(Refusal);
    const std::unique_ptr<TPixelGraphic> Converted = ConvertForWriter(*this, *Target);
    if (!Converted)
        throw EPGCannotWriteColorRes(Refusal);
    WritePicture(*Converted);
}

void TPixelGraphic::SaveToStream(TStream &Stream)
{
    RequireSpareBMPWriter().WriteImage(Stream, *this);
}

// The "Data" property ------------------------------------------------------------------------------

void TPixelGraphic::ReadData(TStream &Stream)
{
    const std::uint32_t Length = ReadUInt32LE(Stream);
    const std::int64_t Start = Stream.Position();
    // The picture is read from exactly the bytes the length announces, never beyond them.
    if (std::int64_t(Length) > Stream.Remaining())
        throw EReadError("Stream read error");
    // Allocated after the check above, so a damaged length is refused before it can ask for up to
    // 4 GB.
    std::vector<std::uint8_t> Data(Length);
    Stream.ReadBuffer(Data.data(), Data.size());
    TMyMemoryStream Block(static_cast<const void *>(Data.data()), Data.size());
    LoadFromStreamAs(Block, "bmp", 0);
    Stream.SetPosition(Start + std::int64_t(Length));
}

void TPixelGraphic::WriteData(TStream &Stream)
{
    TFileFormatWriter &Writer = RequireSpareBMPWriter();
    const std::int64_t LengthPos = Stream.Position();
    // The length is unknown until the picture is written, so 0 holds its place and is overwritten
    // below; the stream must allow seeking back.
    WriteUInt32LE(Stream, 0);
    Writer.WriteImage(Stream, *this);
    const std::int64_t End = Stream.Position();
    Stream.SetPosition(LengthPos);
    // The 4 bytes of the length itself do not count: a field at 100 and an end at 1158 give 1054.
    WriteUInt32LE(Stream, std::uint32_t(End - LengthPos - 4));
    // Back behind the picture, or the next write would run over it.
    Stream.SetPosition(End);
}

// Packed DIB ---------------------------------------------------------------------------------------

void TPixelGraphic::LoadFromPackedDIB(TStream &Stream)
{
    const TPackedDIBReader Reader = PackedDIBReader();
    if (!Reader)
        throw EPixelGraphic(FormatLangStr(16, "PackedDIBReader"));
    TPGUpdateBracket Update(*this);
    SetSize(0, 0, pgbc24);
    try {
        Reader(Stream, *this);
        // Set after the reader, so it replaces a gamma the reader may have stored. No correction
        // follows: the values are taken as already fit for the screen.
        FGamma = ScreenGamma;
        RecognizePalette();
    } catch (...) {
        MakeEmpty(*this);
        throw;
    }
}

void TPixelGraphic::SaveToPackedDIB(TStream &Stream)
{
    const TPackedDIBWriter Writer = PackedDIBWriter();
    if (!Writer)
        throw EPixelGraphic(FormatLangStr(16, "PackedDIBWriter"));
    Writer(Stream, *this);
}
