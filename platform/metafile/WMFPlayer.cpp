#include "WMFPlayer.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The image is laid out as the gd header libwmf publishes says: the pixel array the library itself
// hands out sits where the header puts it. Checked before any other field is trusted, since the
// header and the installed library come from two packages.
bool HasPublishedLayout(void *Image)
{
    const auto *Im = static_cast<const gdImage *>(Image);
    return Im && Im->_tpixels && wmf_gd_image_pixels(Image) == Im->_tpixels && Im->trueColor;
}

// libwmf hands the image of its raster device over to the caller and exports no way to free it. Its
// published gd header gives the layout: a true-colour image is the struct, its row pointers, one
// contiguous pixel array, the polygon and line-style buffers drawing grew, and the clip set, each
// from malloc. An image of another layout is left alone: a leak is better than a wrong free.
void FreeTrueColorImage(void *Image)
{
    auto *Im = static_cast<gdImage *>(Image);
    if (!Im)
        return;
    if (Im->clip)
        std::free(Im->clip->list);
    std::free(Im->clip);
    std::free(Im->polyInts);
    std::free(Im->style);
    std::free(Im->_tpixels);
    std::free(Im->tpixels);
    std::free(Im);
}

struct TImageOwner
{
    void *Image = nullptr;
    bool Known = false; // laid out as the published header says
    ~TImageOwner()
    {
        if (Known)
            FreeTrueColorImage(Image);
    }
};

// Rows of a band: a band of a wide picture still fits the processor's cache, and a call per band
// costs nothing beside its pixels.
constexpr int kBandRows = 64;

// gd's pixels of Rows rows, Width each, into premultiplied 32-bit ARGB rows Stride pixels apart.
void ConvertRows(const int *Source, int Width, int Rows, std::uint32_t *Pixels, std::size_t Stride)
{
    for (int Y = 0; Y < Rows; ++Y) {
        const int *From = Source + std::size_t(Y) * std::size_t(Width);
        std::uint32_t *To = Pixels + std::size_t(Y) * Stride;
        for (int X = 0; X < Width; ++X) {
            // gd keeps 7 bits of transparency above red, green and blue; 0 is opaque.
            const std::uint32_t P = std::uint32_t(From[X]);
            const std::uint32_t Transparency = (P >> 24) & 0x7F;
            if (Transparency == 0) {
                To[X] = 0xFF000000 | (P & 0xFFFFFF);
                continue;
            }
            const std::uint32_t Alpha = 255 - Transparency * 255 / 127;
            const auto Channel = [&](int Shift) {
                return (((P >> Shift) & 0xFF) * Alpha + 127) / 255 << Shift;
            };
            To[X] = (Alpha << 24) | Channel(16) | Channel(8) | Channel(0);
        }
    }
}

// Plays the WMF at Width x Height and hands libwmf's pixels, Width x Height gd pixels top-down, to
// Take before the image is freed.
bool PlayGD(std::span<const std::uint8_t> Bytes, int Width, int Height,
            const std::function<void(const int *Source)> &Take)
{
    wmfAPI_Options Options{};
    Options.function = wmf_gd_function;
    const unsigned long Flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI *API = nullptr;
    const wmf_error_t Created = wmf_api_create(&API, Flags, &Options);
    const std::unique_ptr<wmfAPI, decltype(&wmf_api_destroy)> Guard(API, &wmf_api_destroy);
    if (Created != wmf_E_None || !API)
        return false;
    // libwmf reads through a non-const pointer; it does not write.
    std::vector<unsigned char> Input(Bytes.begin(), Bytes.end());
    wmfD_Rect Box{};
    if (wmf_mem_open(API, Input.data(), long(Input.size())) != wmf_E_None ||
        wmf_scan(API, 0, &Box) != wmf_E_None)
        return false;
    wmf_gd_t *Device = WMF_GD_GetData(API);
    Device->type = wmf_gd_image;
    Device->bbox = Box;
    Device->width = unsigned(Width);
    Device->height = unsigned(Height);
    TImageOwner Owner;
    const wmf_error_t Played = wmf_play(API, 0, &Box);
    Owner.Image = Device->gd_image;
    Owner.Known = HasPublishedLayout(Owner.Image);
    // The pixels are read as Width x Height: an image of another size would be read past its end.
    if (Played != wmf_E_None || !Owner.Known || static_cast<gdImage *>(Owner.Image)->sx != Width ||
        static_cast<gdImage *>(Owner.Image)->sy != Height)
        return false;
    Take(wmf_gd_image_pixels(Device->gd_image));
    return true;
}

} // namespace

bool PlayWMF(std::span<const std::uint8_t> Bytes, int Width, int Height, std::uint32_t *Pixels,
             std::size_t Stride)
{
    return PlayGD(Bytes, Width, Height,
                  [&](const int *Source) { ConvertRows(Source, Width, Height, Pixels, Stride); });
}

bool PlayWMF(std::span<const std::uint8_t> Bytes, int Width, int Height, const TWMFBandSink &Sink)
{
    return PlayGD(Bytes, Width, Height, [&](const int *Source) {
        std::vector<std::uint32_t> Band(std::size_t(Width) * std::size_t(std::min(kBandRows, Height)));
        for (int Y = 0; Y < Height; Y += kBandRows) {
            const int Rows = std::min(kBandRows, Height - Y);
            ConvertRows(Source + std::size_t(Y) * std::size_t(Width), Width, Rows, Band.data(),
                        std::size_t(Width));
            Sink(Y, Rows, Band.data(), std::size_t(Width));
        }
    });
}
