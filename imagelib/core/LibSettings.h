#pragma once
// The library's global settings. Written at start-up and by the user-interface thread (the tools'
// option dialogs); readers and writers only read them.

#include <cstdint>

// The display gamma of an sRGB screen, as the desktops we run on drive theirs. The library has no
// view of the screen, so a program sets ScreenGamma from its screen layer at start.
inline constexpr double kDefaultScreenGamma = 2.2;

extern double ScreenGamma;            // display gamma; new pictures and loads start with it
extern bool GammaCorrectionOnRead;    // True
extern bool BMPReadExpand16Bit;       // True
extern std::uint8_t JPEGReadDCTMethod;  // 0 integer precise, 1 integer fast, 2 floating point
extern std::uint8_t JPEGWriteDCTMethod; // 2
extern std::uint8_t JPEGQuality;        // 80
extern bool JPEGProgressive;            // False
extern bool PNGReadFileBackground;      // True
extern bool PNGWriteGamma;              // True
extern bool PxMWriteBinary;             // False
extern bool TIFFReadAllImages;          // False
extern int TIFFReadMaxImages;           // 1000
extern int TIFFWriteCompression;        // 1 none, 32773 PackBits
extern bool TIFFWriteCMYK;              // False
extern bool TIFFWriteWhiteIsZero;       // False
extern bool TIFFWriteMotorola;          // False
extern std::uint8_t TIFFWriteResolutionUnit; // 0 none, 1 inch, 2 centimetre
extern int TIFFWriteXResolution[2];          // 300 / 1
extern int TIFFWriteYResolution[2];          // 300 / 1

// Puts every setting back to its default.
void ResetLibSettings();
