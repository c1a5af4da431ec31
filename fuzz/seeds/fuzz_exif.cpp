// Writes the seed corpus of fuzz_exif into the folder named by its argument: small EXIF blocks as
// cameras and editors write them, in both byte orders, as a TIFF and inside a JPEG's APP1 segment,
// with a chained thumbnail IFD and an EXIF sub-IFD, so that mutation starts from every path of the
// walk.

#include "imagelib/formats/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

struct TTiff
{
    bool Motorola;
    TBytes Bytes;

    TTiff(bool Big, std::size_t Size) : Motorola(Big), Bytes(Size, 0)
    {
        Bytes[0] = Bytes[1] = Big ? 'M' : 'I';
        U16(2, 42);
        U32(4, 8);
    }
    void U16(std::size_t At, std::uint32_t V) { Motorola ? PutBE16(&Bytes[At], V) : PutLE16(&Bytes[At], V); }
    void U32(std::size_t At, std::uint32_t V) { Motorola ? PutBE32(&Bytes[At], V) : PutLE32(&Bytes[At], V); }
    void Text(std::size_t At, const std::string &S)
    {
        std::copy(S.begin(), S.end(), Bytes.begin() + long(At));
    }
    // An IFD at At of entries {tag, type, count, field}; the next IFD's offset after them.
    void Ifd(std::size_t At, const std::vector<std::array<std::uint32_t, 4>> &Entries, std::uint32_t Next)
    {
        U16(At, std::uint32_t(Entries.size()));
        std::size_t P = At + 2;
        for (const auto &[Tag, Type, Count, Field] : Entries) {
            U16(P, Tag);
            U16(P + 2, Type);
            U32(P + 4, Count);
            // A SHORT that fits the field sits at its start.
            if (Type == 3 && Count == 1)
                U16(P + 8, Field);
            else
                U32(P + 8, Field);
            P += 12;
        }
        U32(P, Next);
    }
};

// IFD0 (make, model, orientation, resolution, the sub-IFD), the thumbnail's IFD1, and the EXIF
// sub-IFD (exposure, version, a user comment of undefined bytes, a maker tag the table lacks).
TBytes Camera(bool Motorola)
{
    TTiff T(Motorola, 400);
    T.Ifd(8, {{271, 2, 6, 300}, {272, 2, 4, 0}, {274, 3, 1, 1}, {282, 5, 1, 310}, {34665, 4, 1, 140}}, 74);
    T.Text(8 + 2 + 12 + 8, "D70");
    T.Ifd(74, {{259, 3, 1, 6}, {513, 4, 1, 4000}, {514, 4, 1, 1200}}, 0);
    T.Ifd(140,
          {{33434, 5, 1, 318}, {36864, 7, 4, 0}, {37510, 7, 40, 340}, {50000, 8, 1, 7}, {37381, 10, 1, 326}},
          0);
    T.Text(140 + 2 + 12 + 8, "0220");
    T.Text(300, std::string("Canon\0", 6));
    T.U32(310, 72);
    T.U32(314, 1);
    T.U32(318, 1);
    T.U32(322, 125);
    T.U32(326, 0xFFFFFFFF);
    T.Text(340, std::string("ASCII\0\0\0a comment", 17));
    return T.Bytes;
}

// A JPEG: its start, an APP0 "JFIF" segment, the APP1 "Exif" segment holding Block, and its end.
TBytes Jpeg(const TBytes &Block)
{
    TBytes J = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    const std::size_t Length = 2 + 6 + Block.size();
    const std::uint8_t Segment[] = {
        0xFF, 0xE1, std::uint8_t(Length >> 8), std::uint8_t(Length), 'E', 'x', 'i', 'f', 0, 0};
    J.insert(J.end(), std::begin(Segment), std::end(Segment));
    J.insert(J.end(), Block.begin(), Block.end());
    J.insert(J.end(), {0xFF, 0xD9});
    return J;
}

// A chain that loops back on itself and a sub-IFD pointer into IFD0.
TBytes Loops(bool Motorola)
{
    TTiff T(Motorola, 120);
    T.Ifd(8, {{274, 3, 1, 1}, {34665, 4, 1, 8}}, 40);
    T.Ifd(40, {{256, 3, 1, 640}, {257, 4, 1, 480}}, 8);
    return T.Bytes;
}

// A layered editor's TIFF: a private undefined tag of a few hundred bytes and a long description.
TBytes Editor()
{
    TTiff T(false, 1200);
    T.Ifd(8, {{256, 4, 1, 32}, {270, 2, 300, 100}, {37724, 7, 700, 420}, {305, 2, 12, 80}}, 0);
    T.Text(80, std::string("Editor 1.0\0", 11));
    T.Text(100, std::string(299, 'd'));
    for (std::size_t I = 0; I < 700; ++I)
        T.Bytes[420 + I] = std::uint8_t(I * 7);
    return T.Bytes;
}

bool Write(const std::string &Folder, const char *Name, const TBytes &Bytes)
{
    std::ofstream File(Folder + "/" + Name, std::ios::binary);
    File.write(reinterpret_cast<const char *>(Bytes.data()), std::streamsize(Bytes.size()));
    return bool(File);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_exif_seeds FOLDER\n");
        return 2;
    }
    const std::string Folder = argv[1];
    const bool Ok = Write(Folder, "camera-intel.tif", Camera(false)) &&
                    Write(Folder, "camera-motorola.tif", Camera(true)) &&
                    Write(Folder, "camera-intel.jpg", Jpeg(Camera(false))) &&
                    Write(Folder, "camera-motorola.jpg", Jpeg(Camera(true))) &&
                    Write(Folder, "loops.tif", Loops(true)) && Write(Folder, "editor.tif", Editor());
    return Ok ? 0 : 1;
}
