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

// True when the file loaded; else a failure names the file and its error.
bool ExpectLoaded(const CorpusEntry &Entry, const CorpusLoad &Load);

// Decodes CorporaDir()/Path with Qt; a null image when Qt cannot read it.
QImage LoadReferenceImage(const std::string &Path);

// Why the picture cannot be compared with the reference (it could not be decoded, or their sizes
// differ), or an empty string when it can.
std::string ReferenceMismatch(const TPixelGraphic &Graphic, const QImage &Reference);

// Compares the red, green and blue of every pixel (alpha is ignored: our pictures hold none). Returns
// an empty string when they agree within Tolerance, else where they first differ and both values.
std::string CompareColorChannels(const TPixelGraphic &Graphic, const QImage &Reference, int Tolerance = 0);

// The colour the picture shows at (X, Y): palette indices beyond the palette show entry 0 (black
// without a palette), as the picture is drawn.
unsigned PictureColorAt(const TPixelGraphic &Graphic, int X, int Y);

// The labels of the files that may end in a picture or in an error.
inline const std::vector<std::string> kPictureOrErrorLabels = {"questionable", "salvage-or-reject",
                                                               "unsupported-ok"};

// The entries of the given format folders ("bmp", "png", ...) whose label is one of Labels.
std::vector<CorpusEntry> LabelledEntries(const std::vector<std::string> &Formats,
                                         const std::vector<std::string> &Labels);

// Whether the text of the picture error a corpus file ended in is one that file may end in.
using CorpusErrorCheck = std::function<bool(const CorpusEntry &Entry, const std::string &Message)>;
// Any error that says something.
bool NamesAProblem(const CorpusEntry &Entry, const std::string &Message);
// For the formats whose errors start with their prefix: Prefix gives, for a file, the text its error must
// start with; the error must also say more than a format's prefix such as "JPG: ".
using CorpusErrorPrefix = std::function<std::string(const std::string &Path)>;
CorpusErrorCheck StartsWithPrefix(CorpusErrorPrefix Prefix);

// Every file is refused with an error of the picture library that Check accepts, and leaves the picture
// empty.
void ExpectRefused(const std::vector<CorpusEntry> &Entries, const CorpusErrorCheck &Check);
// Every file ends in a picture that is not empty, or in an error of the picture library that Check accepts.
void ExpectPictureOrError(const std::vector<CorpusEntry> &Entries, const CorpusErrorCheck &Check);
