/*
 * Builds four mouse cursors from character pictures and hands out references to them. Two pictures
 * are written out as text and two are computed; MakeCursor turns each into a pair of one-bit
 * images. The first call of any accessor builds the whole set and later calls return the same
 * objects. The set is dropped when the application object is destroyed, so a reference must not be
 * used after that.
 */
#include "PGCursors.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QImage>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kSize = 32;
// One string per row: '#' black, '-' white, '.' transparent.
using TCursorArt = std::array<std::string, kSize>;

// Rows and columns count from 0 at the top left. The hot spot 16, 12 falls on a white pixel inside
// the hand both here and in kHandClosedArt, so switching between the two keeps the point in place.
const TCursorArt kHandOpenArt = {
    "................................", "................................",
    "................................", "...............##...............",
    "............##.#--###...........", "...........#--##--#--#..........",
    "...........#--#---#--###........", "...........#--#--#--#--#........",
    "...........#--#--#--#--#........", "...........#--#--#--#--#........",
    ".......##..#--#--#--#--#........", "......#--#.#-----------#........",
    "......#---##-----------#........", ".......#---#-----------#........",
    "........#--------------#........", "........#--------------#........",
    ".........#-------------#........", ".........#------------#.........",
    "..........#-----------#.........", "..........#----------#..........",
    "...........#---------#..........", "...........#---------#..........",
    "...........###########..........", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
};

const TCursorArt kHandClosedArt = {
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "............##.##.##............", "...........#--#--#--###.........",
    "...........#--#--#--#--#........", "..........##--#--#--#--#........",
    ".........#-#--#--#--#--#........", ".........#-------------#........",
    ".........#-------------#........", "..........#------------#........",
    "..........#-----------#.........", "...........#----------#.........",
    "...........#---------#..........", "............#--------#..........",
    "............#--------#..........", "............##########..........",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
};

TCursorArt EmptyArt()
{
    TCursorArt Art;
    // Rows get their full length here because the drawing functions below write single characters
    // by index.
    Art.fill(std::string(kSize, '.'));
    return Art;
}

// Dashes of two black and two white pixels, so the cross-hair shows on any picture; the centre is
// left open so the pixel under the hot spot stays visible.
TCursorArt SelectArt()
{
    constexpr int Centre = 15, Gap = 3;
    TCursorArt Art = EmptyArt();
    // The arms span 0 to 30, symmetric about 15, so row and column 31 stay empty. Positions 12 to
    // 18 are skipped for the open centre. I / 2 changes every two pixels: 0 and 1 are black, 2 and
    // 3 white, 4 and 5 black again.
    for (int I = 0; I <= 2 * Centre; ++I) {
        if (std::abs(I - Centre) <= Gap)
            continue;
        const char Dash = (I / 2) % 2 ? '-' : '#';
        Art[Centre][I] = Dash;
        Art[I][Centre] = Dash;
    }
    return Art;
}

// A black four-headed arrow edged in white.
TCursorArt MoveSelectionArt()
{
    constexpr int CX = 16, CY = 15, Reach = 10, Head = 4;
    TCursorArt Art = EmptyArt();
    auto Black = [&](int X, int Y) { Art[Y][X] = '#'; };
    for (int D = -Reach; D <= Reach; ++D) {
        Black(CX + D, CY);
        Black(CX, CY + D);
    }
    // Each head widens by one pixel on both sides per step back from its tip: K = 0 is a single
    // pixel at distance 10, K = 3 a bar of seven at distance 7.
    for (int K = 0; K < Head; ++K)
        for (int S = -K; S <= K; ++S) {
            Black(CX + Reach - K, CY + S);
            Black(CX - Reach + K, CY + S);
            Black(CX + S, CY + Reach - K);
            Black(CX + S, CY - Reach + K);
        }
    const TCursorArt Shape = Art;
    // Whitens each pixel that is not black but touches a black one, corners included, so the edge
    // grows outwards only. The right tip at 26, 15 whitens 27, 14 to 27, 16.
    for (int Y = 0; Y < kSize; ++Y)
        for (int X = 0; X < kSize; ++X) {
            if (Shape[Y][X] == '#')
                continue;
            for (int DY = -1; DY <= 1; ++DY)
                for (int DX = -1; DX <= 1; ++DX) {
                    const int NX = X + DX, NY = Y + DY;
                    // Pixels at the rim have neighbours outside the picture, which must not be
                    // indexed.
                    if (NX >= 0 && NX < kSize && NY >= 0 && NY < kSize && Shape[NY][NX] == '#')
                        Art[Y][X] = '-';
                }
        }
    return Art;
}

// Qt's cursor rule: bitmap 1 and mask 1 is black, bitmap 0 and mask 1 white, mask 0 transparent.
QCursor MakeCursor(const TCursorArt &Art, int HotX, int HotY)
{
    QImage Bitmap(kSize, kSize, QImage::Format_Mono);
    QImage Mask(kSize, kSize, QImage::Format_Mono);
    // White at index 0 and black at index 1 is the order QBitmap uses, so the bits reach the
    // cursor as they are set below.
    const QList<QRgb> Colours = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    Bitmap.setColorTable(Colours);
    Mask.setColorTable(Colours);
    Bitmap.fill(0);
    Mask.fill(0);
    for (int Y = 0; Y < kSize; ++Y)
        for (int X = 0; X < kSize; ++X) {
            // A row shorter than 32 counts as transparent for the rest. '#' sets both bits, '-'
            // only the mask and '.' neither, so bitmap 1 with mask 0 does not occur.
            const char C = X < int(Art[Y].size()) ? Art[Y][X] : '.';
            Bitmap.setPixel(X, Y, C == '#');
            Mask.setPixel(X, Y, C != '.');
        }
    return QCursor(QBitmap::fromImage(Bitmap), QBitmap::fromImage(Mask), HotX, HotY);
}

// The last two hot spots repeat the centres in SelectArt and MoveSelectionArt; moving a centre
// means changing both places.
struct TCursors
{
    QCursor HandOpen = MakeCursor(kHandOpenArt, 16, 12);
    QCursor HandClosed = MakeCursor(kHandClosedArt, 16, 12);
    QCursor Select = MakeCursor(SelectArt(), 15, 15);
    QCursor MoveSelection = MakeCursor(MoveSelectionArt(), 16, 15);
};

std::unique_ptr<TCursors> Cursors;

const TCursors &GetCursors()
{
    // The routine below leaves the pointer null, so a later call would build a new set and
    // register it again.
    if (!Cursors) {
        Cursors = std::make_unique<TCursors>();
        // Cursor bitmaps belong to the application's graphics system and must go before it does.
        qAddPostRoutine([] { Cursors.reset(); });
    }
    return *Cursors;
}

} // namespace

const QCursor &HandOpenCursor()
{
    return GetCursors().HandOpen;
}
const QCursor &HandClosedCursor()
{
    return GetCursors().HandClosed;
}
const QCursor &SelectCursor()
{
    return GetCursors().Select;
}
const QCursor &MoveSelectionCursor()
{
    return GetCursors().MoveSelection;
}
