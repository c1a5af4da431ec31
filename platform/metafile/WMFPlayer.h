#pragma once
// libwmf's raster device, kept apart from Qt: its headers define macros (U8, U16) that Qt's use as names.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Plays a WMF (placeable header in front) stretched to Width x Height into premultiplied 32-bit ARGB
// pixels, rows top-down, each row Stride pixels from the last (Qt's and cairo's layout). False when
// libwmf refuses it. The caller holds the libraries' lock.
bool PlayWMF(std::span<const std::uint8_t> Bytes, int Width, int Height, std::uint32_t *Pixels,
             std::size_t Stride);

// Receives Rows rows of the rendering from row Y on, in the layout above, valid only during the call.
using TWMFBandSink = std::function<void(int Y, int Rows, const std::uint32_t *Pixels, std::size_t Stride)>;

// The same, handed over a band of rows at a time through one small buffer, for callers that keep the
// pixels in another form: no full-size 32-bit copy of the rendering is made.
bool PlayWMF(std::span<const std::uint8_t> Bytes, int Width, int Height, const TWMFBandSink &Sink);
