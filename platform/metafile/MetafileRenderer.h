#pragma once
// Plays a checked metafile, stretched to a given size, into 32-bit pixels. EMF goes through
// libemf2svg to SVG, drawn by librsvg on a cairo image surface; WMF through libwmf's raster device.
// The libraries are not known to be re-entrant, so calls are taken one at a time whatever thread
// makes them. Give it only bytes the metafile checks passed (imagelib/formats/Metafile.h).

#include <QImage>

#include <cstdint>
#include <functional>
#include <span>

// Receives the rendering a piece at a time: Tile (premultiplied ARGB, transparent where nothing
// was drawn) belongs at X, Y of the whole. A tile may come in several pieces (a WMF in bands of rows);
// TileDone is true on its last, so a caller counting tiles counts the same however they are cut.
using TMetafileTileSink = std::function<void(int X, int Y, const QImage &Tile, bool TileDone)>;

class TMetafileRenderer
{
public:
    virtual ~TMetafileRenderer() = default;
    // False when the library refuses the records; what was delivered before stays delivered.
    // Bytes of a WMF start with a placeable header.
    virtual bool Render(std::span<const std::uint8_t> Bytes, bool Enhanced, int Width, int Height,
                        const TMetafileTileSink &Sink) const = 0;
};

// The libraries' renderer.
const TMetafileRenderer &MetafileRenderer();
