/*
 * Lets a handler choose how much to catch by type alone: one cause, a whole branch, or everything
 * through Exception or std::runtime_error. Below Exception the tree splits into stream failures
 * and picture failures, and neither branch catches the other. The derived types add no data or
 * behaviour, only inherited constructors, so the thrower supplies the complete message text. Where
 * several handlers follow one try, the derived types must come first, or the base handler takes
 * their exceptions.
 */
#pragma once
// The library's exception family: one class per cause, message texts from the language table.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string &Message) : std::runtime_error(Message) {}
    // Returns a copy of the text, which may outlive the exception, unlike the pointer from what().
    std::string Message() const { return what(); }
};

// Stream failures (short reads, failed writes, files that cannot be opened or created).
class EStreamError : public Exception
{
public:
    using Exception::Exception;
};
class EReadError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
// Derives from EStreamError directly, so a handler for EReadError does not catch a failed open.
class EFOpenError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

// Root of the picture branch; code that also reads or writes streams needs a handler for
// EStreamError too.
class EPixelGraphic : public Exception
{
public:
    using Exception::Exception;
};

class EPGXYIndexOutOfRange : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGNoPalette : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGInvalidPaletteIndex : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGUnknownClipboardFormat : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGUnknownFileFormat : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGEmpty : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGFileFormatWritersEmpty : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGCanWriteResolutionsEmpty : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGCannotWriteColorRes : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGUnknownExtension : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGInvalidBitCountNum : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGInvalidSize : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGFilter : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
// Thrown by HSVToRGB and HLSToRGB when the saturation is 0 but a hue is given.
class EPGSaturationHue : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
// Thrown by TConvFilter for a cell outside the kernel and for a side outside 1..99.
class EPGConvFilter : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
// Format errors: the message starts with the format's prefix ("BMP: ", "JPG: ", ...).
class EPGBMPFileFormatReader : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
// Reading and writing share this type, while PxM and TIF have one for each direction.
class EPGJPGFileFormatReaderWriter : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGPNGFileFormatReaderWriter : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGPCXFileFormatReader : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGPxMFileFormatReader : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGPxMFileFormatWriter : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGTGAFileFormatReader : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGTIFFileFormatReader : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
class EPGTIFFileFormatWriter : public EPixelGraphic
{
public:
    using EPixelGraphic::EPixelGraphic;
};
