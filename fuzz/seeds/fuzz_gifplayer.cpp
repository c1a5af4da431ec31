// Writes the seed files of fuzz_gifplayer into the folder named by its argument: a still picture,
// an animation using every disposal method with a transparent frame, an interlaced frame, a file
// with a loop extension and comments, and one whose screen is far larger than its frame.

#include "tests/common/GIFLiteralLZW.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

void Put16(TBytes &B, int V)
{
    B.push_back(std::uint8_t(V));
    B.push_back(std::uint8_t(V >> 8));
}

// A header and a logical screen with a global table of four colours.
TBytes Screen(int Width, int Height)
{
    TBytes B = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(B, Width);
    Put16(B, Height);
    B.insert(B.end(), {0x81, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    return B;
}

void Control(TBytes &B, int Disposal, int Transparent)
{
    B.insert(B.end(), {0x21, 0xF9, 4, std::uint8_t(Disposal << 2 | (Transparent >= 0 ? 1 : 0)), 5, 0,
                       std::uint8_t(Transparent < 0 ? 0 : Transparent), 0});
}

// A frame of Width x Height pixels with the given indices.
void Frame(TBytes &B, int Left, int Top, int Width, int Height, const std::vector<int> &Pixels,
           bool Interlaced = false)
{
    B.push_back(0x2C);
    Put16(B, Left);
    Put16(B, Top);
    Put16(B, Width);
    Put16(B, Height);
    B.push_back(Interlaced ? 0x40 : 0);
    const TBytes Data = LiteralLZW(Pixels, 2);
    B.insert(B.end(), Data.begin(), Data.end());
}

std::vector<int> Solid(int Count, int Index)
{
    return std::vector<int>(std::size_t(Count), Index);
}

void Write(const std::string &Folder, const char *Name, TBytes B)
{
    B.push_back(0x3B);
    std::ofstream(Folder + "/" + Name, std::ios::binary)
        .write(reinterpret_cast<const char *>(B.data()), std::streamsize(B.size()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const std::string Folder = argv[1];

    TBytes Still = Screen(4, 3);
    Frame(Still, 0, 0, 4, 3, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2});
    Write(Folder, "still.gif", Still);

    TBytes Animation = Screen(6, 6);
    Animation.insert(Animation.end(),
                     {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    Control(Animation, 1, -1);
    Frame(Animation, 0, 0, 6, 6, Solid(36, 1));
    Control(Animation, 2, 0);
    Frame(Animation, 1, 1, 3, 3, {0, 2, 0, 2, 0, 2, 0, 2, 0});
    Control(Animation, 3, -1);
    Frame(Animation, 2, 2, 4, 4, Solid(16, 3));
    Control(Animation, 0, 3);
    Frame(Animation, 0, 3, 6, 3, {3, 3, 1, 1, 2, 2, 3, 0, 3, 0, 3, 0, 1, 2, 3, 1, 2, 3});
    Write(Folder, "disposals.gif", Animation);

    TBytes Interlaced = Screen(3, 9);
    Interlaced.insert(Interlaced.end(), {0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0});
    std::vector<int> Rows;
    for (int Y = 0; Y < 9; ++Y)
        for (int X = 0; X < 3; ++X)
            Rows.push_back(Y % 4);
    Frame(Interlaced, 0, 0, 3, 9, Rows, true);
    Write(Folder, "interlaced.gif", Interlaced);

    TBytes FarScreen = Screen(11000, 11000);
    Frame(FarScreen, 5000, 5000, 2, 2, {1, 2, 3, 0});
    Frame(FarScreen, 10990, 10990, 2, 1, {3, 3});
    Write(Folder, "far-screen.gif", FarScreen);
    return 0;
}
