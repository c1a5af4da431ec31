#pragma once
// Small made-up formats registered for the core's tests, since the real ones live in the format
// library: a format with a signature ("TPIC", extensions tpc and bmp), one without ("nsg"), and
// writers with limited colour resolutions or that fail halfway.

#include "imagelib/core/FileFormat.h"
#include "imagelib/core/PixelGraphic.h"

#include <cstdint>
#include <string>
#include <vector>

// Registers the fake formats once per test program.
void RegisterFakeFormats();

// A "TPIC" file of the picture (its size, depth, gamma, palette and pixel memory).
std::vector<std::uint8_t> EncodeFakePicture(const TPixelGraphic &Picture);

// Bytes that no signature test accepts.
std::vector<std::uint8_t> UnsignedBytes();
