// Metafiles from the corpus loaded through the readers, at their natural size and fitted for a
// 130-pixel preview, beside the libraries alone on the same files at the same sizes: libemf2svg then
// librsvg for EMF, libwmf's raster device for WMF. The readers' goal is within 1.1 times the
// libraries. Skips a file the corpora do not hold.

// glib's headers come before any Qt header: glib names struct members "signals".
#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/Metafile.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGMeta.h"
#include "platform/metafile/WMFPlayer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string CorpusFile(const std::string &Path)
{
    const char *Dir = std::getenv("MORVANE_CORPORA_DIR");
    return std::string(Dir ? Dir : MORVANE_CORPORA_DIR) + "/" + Path;
}

std::vector<std::uint8_t> ReadFile(const std::string &Path)
{
    std::ifstream In(CorpusFile(Path), std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

struct TCase
{
    const char *Path;
    bool Enhanced;
};
constexpr TCase kCases[] = {{"emf/libemf2svg/test-003.emf", true}, {"wmf/libwmf/fulltest.wmf", false}};

// Natural size, or the preview's fit when Preview.
bool SizeOf(const std::vector<std::uint8_t> &File, bool Enhanced, bool Preview, TCheckedMetafile &Metafile,
            int &Width, int &Height)
{
    if (!(Enhanced ? LoadEMFDirect(File, 96, Metafile) : LoadWMFWithHeader(File, 96, Metafile)))
        return false;
    Width = Metafile.Width;
    Height = Metafile.Height;
    if (Preview)
        FitMetafileSize(Width, Height, kMetafilePreviewBox);
    return true;
}

void BM_Reader(benchmark::State &State)
{
    RegisterStandardFileFormats();
    RegisterMetafileFormats();
    const TCase &Case = kCases[State.range(0)];
    const std::vector<std::uint8_t> File = ReadFile(Case.Path);
    if (File.empty())
        return State.SkipWithError("corpus file absent");
    for (auto _ : State) {
        TMyMemoryStream Stream(static_cast<const void *>(File.data()), File.size());
        TPixelGraphic Picture;
        Picture.SetPreviewLoad(State.range(1) != 0);
        Picture.LoadFromStream(Stream);
        benchmark::DoNotOptimize(Picture.GetBits());
    }
    State.SetLabel(Case.Path);
}

// libemf2svg and librsvg as a program would call them, without our checks or our picture.
void DrawEMFAlone(std::vector<char> &Input, int Width, int Height)
{
    generatorOptions Options{};
    Options.svgDelimiter = true;
    Options.emfplus = true;
    Options.imgWidth = Width;
    Options.imgHeight = Height;
    char *SVG = nullptr;
    std::size_t Length = 0;
    emf2svg(Input.data(), Input.size(), &SVG, &Length, &Options);
    RsvgHandle *Handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(SVG), Length, nullptr);
    cairo_surface_t *Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t *Cairo = cairo_create(Surface);
    gdouble W = Width, H = Height;
    rsvg_handle_get_intrinsic_size_in_pixels(Handle, &W, &H);
    cairo_scale(Cairo, Width / W, Height / H);
    const RsvgRectangle Viewport{0, 0, W, H};
    rsvg_handle_render_document(Handle, Cairo, &Viewport, nullptr);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(Surface));
    cairo_destroy(Cairo);
    cairo_surface_destroy(Surface);
    g_object_unref(Handle);
    std::free(SVG);
}

// The libraries alone. Argument three 0: the result in new memory each time, as a load takes new
// memory for its picture and cairo a new surface for the EMF, left unset as the picture's since every
// pixel is written. 1 (WMF only): libwmf into one buffer taken before the loop, as this benchmark first
// measured the libraries, the floor without any memory for the result.
void BM_LibrariesAlone(benchmark::State &State)
{
    const TCase &Case = kCases[State.range(0)];
    const std::vector<std::uint8_t> File = ReadFile(Case.Path);
    TCheckedMetafile Metafile;
    int Width = 0, Height = 0;
    if (File.empty() || !SizeOf(File, Case.Enhanced, State.range(1) != 0, Metafile, Width, Height))
        return State.SkipWithError("corpus file absent");
    const std::size_t Count = std::size_t(Width) * std::size_t(Height);
    const bool OneBuffer = State.range(2) != 0;
    std::vector<char> Input(File.begin(), File.end());
    std::vector<std::uint32_t> Buffer(OneBuffer ? Count : 0);
    for (auto _ : State) {
        if (Case.Enhanced) {
            DrawEMFAlone(Input, Width, Height);
            continue;
        }
        const std::unique_ptr<std::uint32_t[]> Fresh(OneBuffer ? nullptr : new std::uint32_t[Count]);
        std::uint32_t *Pixels = OneBuffer ? Buffer.data() : Fresh.get();
        PlayWMF(Metafile.Bytes, Width, Height, Pixels, std::size_t(Width));
        benchmark::DoNotOptimize(Pixels);
    }
    State.SetLabel(Case.Path);
}

} // namespace

// Arguments: the case (0 EMF, 1 WMF), then 0 for the natural size or 1 for the preview.
BENCHMARK(BM_Reader)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
// BM_LibrariesAlone's third: 0 a new result each time, 1 one buffer for all (WMF only).
BENCHMARK(BM_LibrariesAlone)
    ->ArgsProduct({{0, 1}, {0, 1}, {0}})
    ->ArgsProduct({{1}, {0, 1}, {1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
