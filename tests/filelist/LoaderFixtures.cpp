/*
 * Builds small PCX, TIFF, GIF and CDR-wrapped bitmap files byte by byte in memory. A zeroed header
 * is sized first, the put helpers overwrite fields at fixed offsets, and pixel data and tables are
 * appended after it. Multi-byte fields are little-endian except in TIFF, where the caller picks
 * the order. Pixels are not checked against the stated dimensions, so a caller can describe an
 * image that its data does not match.
 */
#include "filelist/LoaderFixtures.h"

#include <algorithm>
#include <map>

// Overwrites in place and never grows the buffer, so At + 1 must already be inside it. Bits above
// the low 16 are dropped.
void PutLE16(TBytes &B, std::size_t At, unsigned V)
{
    B[At] = std::uint8_t(V);
    B[At + 1] = std::uint8_t(V >> 8);
}

void PutLE32(TBytes &B, std::size_t At, std::uint32_t V)
{
    PutLE16(B, At, V & 0xFFFF);
    PutLE16(B, At + 2, V >> 16);
}

TBytes PcxHeader(int Version, int BitsPerPixel, int Planes, int Width, int Height, int BytesPerLine)
{
    TBytes H(128, 0);
    H[0] = 10;
    H[1] = std::uint8_t(Version);
    H[2] = 1;
    H[3] = std::uint8_t(BitsPerPixel);
    // The header stores the last column and row, counted from zero, so a width of 100 is written
    // as 99.
    PutLE16(H, 8, unsigned(Width - 1));
    PutLE16(H, 10, unsigned(Height - 1));
    for (int I = 0; I < 16; ++I) {
        H[16 + 3 * I] = std::uint8_t(I * 16);
        H[17 + 3 * I] = std::uint8_t(255 - I * 16);
        H[18 + 3 * I] = std::uint8_t(I);
    }
    H[65] = std::uint8_t(Planes);
    PutLE16(H, 66, unsigned(BytesPerLine));
    return H;
}

// Each call starts a fresh run, so no run crosses from one row into the next. The bytes 5 5 5 200
// become 195 5 193 200.
void AppendPcxRow(TBytes &File, const TBytes &Row)
{
    for (std::size_t I = 0; I < Row.size();) {
        std::size_t Run = 1;
        // The count shares its byte with the two marker bits, leaving six bits; 70 equal bytes
        // become runs of 63 and 7.
        while (I + Run < Row.size() && Row[I + Run] == Row[I] && Run < 63)
            ++Run;
        // A lone value of 192 or more would read as a run count, so it is written as a run of one.
        if (Run > 1 || Row[I] >= 192) {
            File.push_back(std::uint8_t(192 | Run));
        }
        File.push_back(Row[I]);
        I += Run;
    }
}

void AppendPcxPalette(TBytes &File)
{
    File.push_back(12);
    for (int I = 0; I < 256; ++I) {
        File.push_back(std::uint8_t(I));
        File.push_back(std::uint8_t(255 - I));
        File.push_back(std::uint8_t(I / 2));
    }
}

namespace {

void Put16(TBytes &B, std::size_t At, unsigned V, bool Big)
{
    if (Big) {
        B[At] = std::uint8_t(V >> 8);
        B[At + 1] = std::uint8_t(V);
    } else {
        PutLE16(B, At, V);
    }
}

void Put32(TBytes &B, std::size_t At, std::uint32_t V, bool Big)
{
    if (Big) {
        Put16(B, At, V >> 16, true);
        Put16(B, At + 2, V & 0xFFFF, true);
    } else {
        PutLE32(B, At, V);
    }
}

// Codes bit by bit, most or least significant bit first.
class TBitWriter
{
public:
    explicit TBitWriter(bool MsbFirst) : FMsb(MsbFirst) {}
    void Put(unsigned Code, int Bits)
    {
        for (int I = 0; I < Bits; ++I) {
            const unsigned Bit = FMsb ? (Code >> (Bits - 1 - I)) & 1 : (Code >> I) & 1;
            // A new byte starts only when a bit needs it, so the unused bits of the last byte stay
            // zero. Code 256 in 9 bits gives 80 00 hex with the most significant bit first, and 00
            // 01 otherwise.
            if (FCount % 8 == 0)
                FBytes.push_back(0);
            if (Bit)
                FBytes.back() |= std::uint8_t(FMsb ? 0x80 >> (FCount % 8) : 1 << (FCount % 8));
            ++FCount;
        }
    }
    const TBytes &Bytes() const { return FBytes; }

private:
    bool FMsb;
    TBytes FBytes;
    int FCount = 0;
};

} // namespace

// Layout is header, strips, directory, then values too long for their entry. Entries is taken by
// value because it is extended and sorted here.
TBytes TiffFile(bool BigEndian, std::vector<TTiffEntry> Entries, const std::vector<TBytes> &StripData,
                bool NoStripOffsets)
{
    TBytes F(8, 0);
    F[0] = F[1] = BigEndian ? 'M' : 'I';
    Put16(F, 2, 42, BigEndian);
    std::vector<std::uint32_t> Offsets;
    for (const TBytes &S : StripData) {
        Offsets.push_back(std::uint32_t(F.size()));
        F.insert(F.end(), S.begin(), S.end());
    }
    const bool HasOffsets =
        std::any_of(Entries.begin(), Entries.end(), [](const TTiffEntry &E) { return E.Tag == 273; });
    // A caller's own tag 273 is kept as given, even when NoStripOffsets is set.
    if (!NoStripOffsets && !HasOffsets)
        Entries.push_back({273, 4, Offsets});
    // TIFF requires directory entries in ascending tag order.
    std::sort(Entries.begin(), Entries.end(),
              [](const TTiffEntry &A, const TTiffEntry &B) { return A.Tag < B.Tag; });
    // The directory must begin on an even offset.
    if (F.size() % 2)
        F.push_back(0);
    const std::size_t Ifd = F.size();
    Put32(F, 4, std::uint32_t(Ifd), BigEndian);
    // The last four bytes stay zero, meaning no further directory follows.
    F.resize(Ifd + 2 + 12 * Entries.size() + 4, 0);
    Put16(F, Ifd, unsigned(Entries.size()), BigEndian);
    for (std::size_t I = 0; I < Entries.size(); ++I) {
        const TTiffEntry &E = Entries[I];
        const std::size_t At = Ifd + 2 + 12 * I;
        const int Size = E.Type == 3 ? 2 : 4;
        Put16(F, At, E.Tag, BigEndian);
        Put16(F, At + 2, E.Type, BigEndian);
        Put32(F, At + 4, std::uint32_t(E.Values.size()), BigEndian);
        std::size_t ValueAt = At + 8;
        // Three values of type 3 take 6 bytes and move to the end of the file, with their offset
        // in the entry; two fit inside it.
        if (E.Values.size() * std::size_t(Size) > 4) {
            ValueAt = F.size();
            Put32(F, At + 8, std::uint32_t(ValueAt), BigEndian);
            F.resize(F.size() + E.Values.size() * std::size_t(Size), 0);
        }
        for (std::size_t V = 0; V < E.Values.size(); ++V) {
            if (Size == 2)
                Put16(F, ValueAt + 2 * V, E.Values[V], BigEndian);
            else
                Put32(F, ValueAt + 4 * V, E.Values[V], BigEndian);
        }
    }
    return F;
}

TBytes TiffLzw(const TBytes &Data)
{
    TBitWriter W(true);
    for (std::size_t I = 0; I < Data.size(); ++I) {
        // A clear code before every 253 bytes keeps all codes at 9 bits. A decoder adds 252
        // entries per group, 258 to 509, just short of where TIFF widens to 10 bits.
        if (I % 253 == 0)
            W.Put(256, 9);
        W.Put(Data[I], 9);
    }
    W.Put(257, 9);
    return W.Bytes();
}

TBytes GifLzw(const TBytes &Pixels, bool EndCode)
{
    TBitWriter W(false);
    for (std::size_t I = 0; I < Pixels.size(); ++I) {
        // GIF widens one code later than TIFF, so 254 pixels fit: the last entry added is 510.
        if (I % 254 == 0)
            W.Put(256, 9);
        W.Put(Pixels[I], 9);
    }
    if (EndCode)
        W.Put(257, 9);
    TBytes Out{8};
    const TBytes &B = W.Bytes();
    // Data is cut into blocks led by their length, so 600 bytes become 255, 255 and 90. The zero
    // byte after the loop ends the chain.
    for (std::size_t I = 0; I < B.size(); I += 255) {
        const std::size_t N = std::min<std::size_t>(255, B.size() - I);
        Out.push_back(std::uint8_t(N));
        Out.insert(Out.end(), B.begin() + std::ptrdiff_t(I), B.begin() + std::ptrdiff_t(I + N));
    }
    Out.push_back(0);
    return Out;
}

namespace {

// Salt makes a local table differ from the global one. Values wrap at 256, so green for entry 7 is
// 246.
void AppendTable(TBytes &F, int Colors, int Salt)
{
    for (int I = 0; I < Colors; ++I) {
        F.push_back(std::uint8_t(I * 40 + Salt));
        F.push_back(std::uint8_t(200 - I * 30));
        F.push_back(std::uint8_t(I + Salt));
    }
}

// Gives the size field, where a table holds 2 << Bits colors: 8 gives 2. AppendTable does not pad,
// so Colors should be a power of two up to 256.
int TableBits(int Colors)
{
    int Bits = 0;
    while ((2 << Bits) < Colors)
        ++Bits;
    return Bits;
}

} // namespace

// Extensions are copied verbatim, so they must be complete blocks. Interlaced only sets the flag;
// Pixels must already be in stored row order.
TBytes GifFile(int Width, int Height, const TBytes &Pixels, int Colors, bool Interlaced, int LocalColors,
               const TBytes &Extensions)
{
    TBytes F = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0};
    PutLE16(F, 6, unsigned(Width));
    PutLE16(F, 8, unsigned(Height));
    if (Colors > 0)
        F[10] = std::uint8_t(0x80 | TableBits(Colors));
    AppendTable(F, Colors, 0);
    F.insert(F.end(), Extensions.begin(), Extensions.end());
    F.push_back(',');
    const std::size_t At = F.size();
    F.resize(F.size() + 9, 0);
    PutLE16(F, At + 4, unsigned(Width));
    PutLE16(F, At + 6, unsigned(Height));
    F[At + 8] = std::uint8_t((Interlaced ? 0x40 : 0) | (LocalColors > 0 ? 0x80 | TableBits(LocalColors) : 0));
    AppendTable(F, LocalColors, 7);
    const TBytes Data = GifLzw(Pixels);
    F.insert(F.end(), Data.begin(), Data.end());
    F.push_back(';');
    return F;
}

TBytes CdrFile(int Width, int Height, int BitCount, std::uint32_t Compression, const TBytes &Data,
               std::uint32_t SizeImage)
{
    // The bitmap file header starts at 20, its info header at 34 and Data at 74. Data must bring
    // any palette and row padding itself.
    TBytes F(20 + 14 + 40, 0);
    F[0] = 'R', F[1] = 'I', F[2] = 'F', F[3] = 'F';
    F[20] = 'B', F[21] = 'M';
    PutLE32(F, 34, 40);
    PutLE32(F, 38, std::uint32_t(Width));
    PutLE32(F, 42, std::uint32_t(Height));
    PutLE16(F, 46, 1);
    PutLE16(F, 48, unsigned(BitCount));
    PutLE32(F, 50, Compression);
    PutLE32(F, 54, SizeImage);
    F.insert(F.end(), Data.begin(), Data.end());
    return F;
}
