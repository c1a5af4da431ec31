#include "imagelib/formats/StandardFormats.h"

#include "imagelib/core/FileFormat.h"
#include "imagelib/formats/BMP.h"
#include "imagelib/formats/GIF.h"
#include "imagelib/formats/ICO.h"
#include "imagelib/formats/JPEG.h"
#include "imagelib/formats/PCX.h"
#include "imagelib/formats/PNG.h"
#include "imagelib/formats/PxM.h"
#include "imagelib/formats/TGA.h"
#include "imagelib/formats/TIFF.h"

#include <mutex>

void RegisterStandardFileFormats()
{
    static std::once_flag Once;
    std::call_once(Once, [] {
        PGraphicStartup();
        // The fixed order of the lists: readers bmp, dib, rle, jpg, jpeg, jif, png, pcx, pbm, pgm, ppm,
        // tga, tif, tiff, then wmf, emf, gif, ico; writers bmp, dib, jpg, jpeg, jif, png, pbm, pgm,
        // ppm, tga, tif, tiff. Each format registers its readers and writers in that order.
        RegisterBMPFormats();
        RegisterJPEGFormats();
        RegisterPNGFormats();
        RegisterPCXFormats();
        RegisterPxMFormats();
        RegisterTGAFormats();
        RegisterTIFFFormats();
        // The plug-in readers come after the built-in ones: wmf, emf, gif, then ico.
        RegisterGIFFormats();
        RegisterICOFormats();
    });
}
