/*
 * Holds the library's global settings and puts them back to their defaults. Each default is
 * written twice, in the initialiser and in ResetLibSettings, so a change has to be made in both;
 * ScreenGamma takes its value from kDefaultScreenGamma in both places.
 */
#include "LibSettings.h"

// Statically initialised to the defaults, so the settings are right even before start-up runs.
double ScreenGamma = kDefaultScreenGamma;
bool GammaCorrectionOnRead = true;
bool BMPReadExpand16Bit = true;
std::uint8_t JPEGReadDCTMethod = 0;
std::uint8_t JPEGWriteDCTMethod = 2;
std::uint8_t JPEGQuality = 80;
bool JPEGProgressive = false;
bool PNGReadFileBackground = true;
bool PNGWriteGamma = true;
bool PxMWriteBinary = false;
bool TIFFReadAllImages = false;
int TIFFReadMaxImages = 1000;
int TIFFWriteCompression = 1;
bool TIFFWriteCMYK = false;
bool TIFFWriteWhiteIsZero = false;
bool TIFFWriteMotorola = false;
std::uint8_t TIFFWriteResolutionUnit = 1;
int TIFFWriteXResolution[2] = {300, 1};
int TIFFWriteYResolution[2] = {300, 1};

// Also discards a ScreenGamma that the program took from its screen, so a caller who needs that
// value has to set it again afterwards.
void ResetLibSettings()
{
    ScreenGamma = kDefaultScreenGamma;
    GammaCorrectionOnRead = true;
    BMPReadExpand16Bit = true;
    JPEGReadDCTMethod = 0;
    JPEGWriteDCTMethod = 2;
    JPEGQuality = 80;
    JPEGProgressive = false;
    PNGReadFileBackground = true;
    PNGWriteGamma = true;
    PxMWriteBinary = false;
    TIFFReadAllImages = false;
    TIFFReadMaxImages = 1000;
    TIFFWriteCompression = 1;
    TIFFWriteCMYK = false;
    TIFFWriteWhiteIsZero = false;
    TIFFWriteMotorola = false;
    TIFFWriteResolutionUnit = 1;
    TIFFWriteXResolution[0] = 300;
    TIFFWriteXResolution[1] = 1;
    TIFFWriteYResolution[0] = 300;
    TIFFWriteYResolution[1] = 1;
}
