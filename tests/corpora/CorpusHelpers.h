#pragma once
// Shared steps of the corpus tests: loading a corpus file through the registry as the program does,
// and judging the picture against an independent decoder's rendering.

#include <QImage>

#include <functional>
#include <string>
#include <vector>

struct CorpusEntry;

class TPixelGraphic;

struct CorpusLoad
{
    enum Kind { Loaded, PixelGraphicError, OtherError };
    Kind Outcome = Loaded;
    std::string Message; // the exception's text when loading failed
};

// Loads CorporaDir()/Path with LoadFromFile (signature first, then the extension), warnings ignored.
// Registers the standard formats first. An exception outside the EPixelGraphic family is reported
// as OtherError, so a test can say which file escaped the library's errors.
CorpusLoad LoadCorpusFile(const std::string &Path, TPixelGraphic &Graphic);

// Decodes CorporaDir()/Path with Qt; a null image when Qt cannot read it.
QImage LoadReferenceImage(const std::string &Path);

// Compares the red, green and blue of every pixel (alpha is ignored: our pictures hold none). Returns
// an empty string when they agree within Tolerance, else where they first differ and both values.
std::string CompareColorChannels(const TPixelGraphic &Graphic, const QImage &Reference, int Tolerance = 0);

// The colour the picture shows at (X, Y): palette indices beyond the palette show the colour table.
unsigned PictureColorAt(const TPixelGraphic &Graphic, int X, int Y);

// Label checks shared by the formats whose errors start with their prefix. Prefix gives, for a file,
// the text its error must start with.
using CorpusErrorPrefix = std::function<std::string(const std::string &Path)>;
// Every file is refused with an error of the picture library that starts with its prefix and leaves the
// picture empty.
void ExpectRefusedWithPrefix(const std::vector<CorpusEntry> &Entries, const CorpusErrorPrefix &Prefix);
// Every file ends in a picture or in an error that starts with its prefix.
void ExpectPictureOrPrefixedError(const std::vector<CorpusEntry> &Entries, const CorpusErrorPrefix &Prefix);
