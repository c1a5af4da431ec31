// glib names struct members "signals", which Qt's keywords would turn into "public": the C
// libraries come before any Qt header (this file is built without the precompiled Qt header).
#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include "MetafileRenderer.h"
#include "WMFPlayer.h"

#include <QRectF>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Neither library is known to be safe on two threads at once.
std::mutex &LibraryLock()
{
    static std::mutex Lock;
    return Lock;
}

// cairo's surfaces stop at 32767 pixels a side; larger pictures are drawn in tiles of at most this
// many pixels, so a tile's memory stays small whatever the picture's size.
constexpr int kTileSide = 4096;

struct TGFree
{
    void operator()(void *P) const { g_free(P); }
};
struct TObjectUnref
{
    void operator()(void *P) const { g_object_unref(P); }
};
struct TFree
{
    void operator()(char *P) const { std::free(P); }
};

class TLibraryRenderer final : public TMetafileRenderer
{
public:
    bool Render(std::span<const std::uint8_t> Bytes, bool Enhanced, int Width, int Height,
                const TMetafileTileSink &Sink) const override
    {
        if (Width <= 0 || Height <= 0 || Bytes.empty())
            return false;
        const std::lock_guard Guard(LibraryLock());
        return Enhanced ? RenderEMF(Bytes, Width, Height, Sink) : RenderWMF(Bytes, Width, Height, Sink);
    }

private:
    static bool RenderEMF(std::span<const std::uint8_t> Bytes, int Width, int Height,
                          const TMetafileTileSink &Sink);
    static bool RenderWMF(std::span<const std::uint8_t> Bytes, int Width, int Height,
                          const TMetafileTileSink &Sink);
};

// Where the SVG goes in the picture, in picture pixels; the whole picture when Place is empty.
bool DrawSVG(const char *SVG, std::size_t Length, int Width, int Height, const QRectF &Place,
             const TMetafileTileSink &Sink)
{
    GError *Error = nullptr;
    std::unique_ptr<RsvgHandle, TObjectUnref> Handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(SVG), Length, &Error));
    if (!Handle) {
        g_clear_error(&Error);
        return false;
    }
    gdouble SVGWidth = 0, SVGHeight = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(Handle.get(), &SVGWidth, &SVGHeight) || SVGWidth <= 0 ||
        SVGHeight <= 0) {
        SVGWidth = Width;
        SVGHeight = Height;
    }
    const RsvgRectangle Viewport{0, 0, SVGWidth, SVGHeight};
    for (int Y = 0; Y < Height; Y += kTileSide) {
        for (int X = 0; X < Width; X += kTileSide) {
            QImage Tile(std::min(kTileSide, Width - X), std::min(kTileSide, Height - Y),
                        QImage::Format_ARGB32_Premultiplied);
            if (Tile.isNull())
                return false;
            Tile.fill(Qt::transparent);
            // cairo's ARGB32 is Qt's premultiplied ARGB in the machine's byte order.
            cairo_surface_t *Surface = cairo_image_surface_create_for_data(
                Tile.bits(), CAIRO_FORMAT_ARGB32, Tile.width(), Tile.height(), int(Tile.bytesPerLine()));
            cairo_t *Cairo = cairo_create(Surface);
            cairo_translate(Cairo, -X, -Y);
            // Stretched, not letter-boxed: the picture's size is the metafile's box.
            if (Place.isEmpty()) {
                cairo_scale(Cairo, Width / SVGWidth, Height / SVGHeight);
            } else {
                // The SVG keeps its proportions inside its place, centred: the records are drawn in
                // square pixels (a pie is round), whatever the header says of its device's pixels.
                const double Scale = std::min(Place.width() / SVGWidth, Place.height() / SVGHeight);
                cairo_translate(Cairo, Place.x() + (Place.width() - SVGWidth * Scale) / 2,
                                Place.y() + (Place.height() - SVGHeight * Scale) / 2);
                cairo_scale(Cairo, Scale, Scale);
            }
            const gboolean Drawn = rsvg_handle_render_document(Handle.get(), Cairo, &Viewport, &Error);
            g_clear_error(&Error);
            cairo_destroy(Cairo);
            cairo_surface_flush(Surface);
            cairo_surface_destroy(Surface);
            if (!Drawn)
                return false;
            Sink(X, Y, Tile, true);
        }
    }
    return true;
}

std::uint32_t Get32(const char *P)
{
    std::uint32_t V;
    std::memcpy(&V, P, 4);
    return qFromLittleEndian(V);
}

void Put32(char *P, std::uint32_t V)
{
    V = qToLittleEndian(V);
    std::memcpy(P, &V, 4);
}

std::int32_t GetSigned32(const std::uint8_t *P)
{
    std::uint32_t V;
    std::memcpy(&V, P, 4);
    return std::int32_t(qFromLittleEndian(V));
}

// libemf2svg sizes its SVG to the header's bounds (the area the records draw, in the reference
// device's pixels), not to the frame the picture stands for. This is where those bounds lie in a
// Width x Height picture of the frame; empty when the header does not say (no bounds, no frame, no
// reference device), and the SVG then fills the picture.
QRectF DrawnAreaInFrame(std::span<const std::uint8_t> Bytes, int Width, int Height)
{
    if (Bytes.size() < 88)
        return {};
    const std::uint8_t *H = Bytes.data();
    const double BoundsLeft = GetSigned32(H + 8), BoundsTop = GetSigned32(H + 12);
    const double BoundsRight = GetSigned32(H + 16), BoundsBottom = GetSigned32(H + 20);
    const double FrameLeft = GetSigned32(H + 24), FrameTop = GetSigned32(H + 28);
    const double FrameRight = GetSigned32(H + 32), FrameBottom = GetSigned32(H + 36);
    const double DevicePixelsX = GetSigned32(H + 72), DevicePixelsY = GetSigned32(H + 76);
    const double DeviceMillimetresX = GetSigned32(H + 80), DeviceMillimetresY = GetSigned32(H + 84);
    if (BoundsRight <= BoundsLeft || BoundsBottom <= BoundsTop || FrameRight <= FrameLeft ||
        FrameBottom <= FrameTop || DevicePixelsX <= 0 || DevicePixelsY <= 0 || DeviceMillimetresX <= 0 ||
        DeviceMillimetresY <= 0)
        return {};
    // The frame is in hundredths of a millimetre; in the reference device's pixels:
    const double PerHundredthX = DevicePixelsX / (DeviceMillimetresX * 100);
    const double PerHundredthY = DevicePixelsY / (DeviceMillimetresY * 100);
    const double ScaleX = Width / ((FrameRight - FrameLeft) * PerHundredthX);
    const double ScaleY = Height / ((FrameBottom - FrameTop) * PerHundredthY);
    const QRectF Place((BoundsLeft - FrameLeft * PerHundredthX) * ScaleX,
                       (BoundsTop - FrameTop * PerHundredthY) * ScaleY, (BoundsRight - BoundsLeft) * ScaleX,
                       (BoundsBottom - BoundsTop) * ScaleY);
    // Bounds far outside their frame are no measure of it: the drawing fills the picture instead.
    const QRectF Picture(0, 0, Width, Height);
    const double Reach = 16.0 * std::max(Width, Height);
    if (!std::isfinite(Place.x()) || !std::isfinite(Place.y()) || !std::isfinite(Place.width()) ||
        !std::isfinite(Place.height()) || Place.width() < 1e-3 || Place.height() < 1e-3 ||
        !Picture.adjusted(-Reach, -Reach, Reach, Reach).contains(Place))
        return {};
    return Place;
}

// A device context starts with window and viewport extents of 1 x 1, which files that switch to an
// anisotropic mapping and set only the window's rely on; libemf2svg starts them at 0 and then maps
// every point to the origin. The two extent records put in after the header give it the defaults.
std::vector<char> WithDefaultExtents(std::span<const std::uint8_t> Bytes)
{
    constexpr std::uint32_t kSetWindowExtEx = 9, kSetViewportExtEx = 11, kRecordSize = 16;
    std::vector<char> Out(Bytes.begin(), Bytes.end());
    if (Out.size() < 88 || Get32(Out.data() + 4) > Out.size())
        return Out;
    const std::uint32_t HeaderSize = Get32(Out.data() + 4);
    std::array<char, 2 * kRecordSize> Records{};
    for (const std::uint32_t Type : {kSetWindowExtEx, kSetViewportExtEx}) {
        char *R = Records.data() + (Type == kSetWindowExtEx ? 0 : kRecordSize);
        Put32(R, Type);
        Put32(R + 4, kRecordSize);
        Put32(R + 8, 1);
        Put32(R + 12, 1);
    }
    Out.insert(Out.begin() + HeaderSize, Records.begin(), Records.end());
    Put32(Out.data() + 48, std::uint32_t(Out.size()));  // nBytes
    Put32(Out.data() + 52, Get32(Out.data() + 52) + 2); // nRecords
    return Out;
}

bool TLibraryRenderer::RenderEMF(std::span<const std::uint8_t> Bytes, int Width, int Height,
                                 const TMetafileTileSink &Sink)
{
    // Without a namespace prefix: with one the library writes elements its own prefix does not declare.
    generatorOptions Options{};
    Options.nameSpace = nullptr;
    Options.verbose = false;
    Options.emfplus = true;
    Options.svgDelimiter = true;
    Options.imgWidth = Width;
    Options.imgHeight = Height;
    char *Out = nullptr;
    std::size_t OutLength = 0;
    const std::vector<char> Input = WithDefaultExtents(Bytes);
    // The library takes a non-const buffer; it does not write to it.
    const int Ok = emf2svg(const_cast<char *>(Input.data()), Input.size(), &Out, &OutLength, &Options);
    std::unique_ptr<char, TFree> SVG(Out);
    if (!Ok || !SVG || OutLength == 0)
        return false;
    return DrawSVG(SVG.get(), OutLength, Width, Height, DrawnAreaInFrame(Bytes, Width, Height), Sink);
}

bool TLibraryRenderer::RenderWMF(std::span<const std::uint8_t> Bytes, int Width, int Height,
                                 const TMetafileTileSink &Sink)
{
    // Each band is wrapped, not copied, and laid into the picture before the next one overwrites it.
    // The whole picture is one tile, as libwmf draws it in one go.
    return PlayWMF(Bytes, Width, Height,
                   [&](int Y, int Rows, const std::uint32_t *Pixels, std::size_t Stride) {
                       const QImage Band(reinterpret_cast<const uchar *>(Pixels), Width, Rows,
                                         qsizetype(Stride * 4), QImage::Format_ARGB32_Premultiplied);
                       Sink(0, Y, Band, Y + Rows == Height);
                   });
}

} // namespace

const TMetafileRenderer &MetafileRenderer()
{
    static const TLibraryRenderer Renderer;
    return Renderer;
}

// libemf2svg shuts fontconfig down (FcFini) after looking up the font of some texts, while pango and
// Qt still hold fontconfig's caches: fontconfig then aborts the program on its own assertion, and a
// crafted file could take the program down that way. The program keeps fontconfig up for its whole
// life; this empty definition takes the place of fontconfig's for every caller in the process, as
// the executable's own symbols come before a shared library's.
extern "C" void FcFini(void) {}

#if defined(__SANITIZE_ADDRESS__)
// librsvg lays text out with pango, whose font map keeps fontconfig's matched patterns for the life
// of the process and drops its last pointers to them only at exit. That cache is not a leak of ours;
// programs built with the leak checker are told so here, where the cache comes in. The scanner
// library (platform/scan) is the other such case: sane_init keeps copies of its configuration, in
// the library and in its backends, that sane_exit never frees.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libsane.so\nleak:libsane-test.so\n";
}
#endif
