/*
 * Loads corpus files and turns each result into a value or a test failure, so one bad file does
 * not stop a run over many. LoadCorpusFile catches the exceptions and hands back an outcome with
 * its text, which ExpectLoaded, ExpectRefused and ExpectPictureOrError then judge. Comparison with
 * a reference goes by size first, then pixel by pixel through PictureColorAt, and reports
 * differences as text, with an empty string meaning agreement. LabelledEntries supplies the lists
 * the tests loop over.
 */
#include "corpora/CorpusHelpers.h"

#include "corpora/Manifest.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

CorpusLoad LoadCorpusFile(const std::string &Path, TPixelGraphic &Graphic)
{
    // Runs on every load, so a test that only uses this helper needs no set-up of its own.
    RegisterStandardFileFormats();
    Graphic.SetReadWarningAction(pgwaIgnore);
    try {
        Graphic.LoadFromFile(CorporaDir() + "/" + Path);
        // A default CorpusLoad has the outcome Loaded and an empty message.
        return {};
    } catch (const EPixelGraphic &E) {
        // This handler has to stand before the general one, which would otherwise report the
        // library's own errors as OtherError.
        return {CorpusLoad::PixelGraphicError, E.what()};
    } catch (const std::exception &E) {
        return {CorpusLoad::OtherError, E.what()};
    }
}

bool ExpectLoaded(const CorpusEntry &Entry, const CorpusLoad &Load)
{
    if (Load.Outcome == CorpusLoad::Loaded)
        return true;
    ADD_FAILURE() << Entry.Path << " did not load: " << Load.Message;
    return false;
}

QImage LoadReferenceImage(const std::string &Path)
{
    return QImage(QString::fromStdString(CorporaDir() + "/" + Path));
}

unsigned PictureColorAt(const TPixelGraphic &Graphic, int X, int Y)
{
    // At 24 bits the pixel value is the colour itself; at lower depths it is a palette index. With
    // a palette of 4 entries, index 3 shows entry 3, and index 7 shows entry 0.
    const int Raw = Graphic.GetPixel(X, Y);
    if (Graphic.GetBitCount() == pgbc24)
        return unsigned(Raw);
    const std::vector<TColor> &Palette = Graphic.Palette();
    if (Raw >= 0 && Raw < int(Palette.size()))
        return Palette[std::size_t(Raw)];
    return Palette.empty() ? TColor(0) : Palette[0];
}

std::string ReferenceMismatch(const TPixelGraphic &Graphic, const QImage &Reference)
{
    if (Reference.isNull())
        return "the reference could not be decoded";
    if (Graphic.GetWidth() == Reference.width() && Graphic.GetHeight() == Reference.height())
        return {};
    std::ostringstream Out;
    Out << "size " << Graphic.GetWidth() << " x " << Graphic.GetHeight() << ", reference "
        << Reference.width() << " x " << Reference.height();
    return Out.str();
}

std::string CompareColorChannels(const TPixelGraphic &Graphic, const QImage &Reference, int Tolerance)
{
    // Must come first: the loops below run over the reference's width and height and use the same
    // coordinates in our picture.
    if (std::string Mismatch = ReferenceMismatch(Graphic, Reference); !Mismatch.empty())
        return Mismatch;
    std::ostringstream Out;
    // ARGB32 stores each pixel as one QRgb, which the cast of the scan line below relies on; a
    // paletted or 24-bit reference would be misread without the conversion.
    const QImage Ref = Reference.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < Ref.height(); ++y) {
        const QRgb *Line = reinterpret_cast<const QRgb *>(Ref.constScanLine(y));
        for (int x = 0; x < Ref.width(); ++x) {
            const TColor Ours = PictureColorAt(Graphic, x, y);
            // TColor and QRgb are unpacked by their own accessors, so the two need not order their
            // channels alike.
            const int R = GetRValue(Ours), G = GetGValue(Ours), B = GetBValue(Ours);
            const QRgb Theirs = Line[x];
            // The limit itself is accepted: with a tolerance of 2, 100 against 102 agrees and 100
            // against 103 does not.
            if (std::abs(R - qRed(Theirs)) > Tolerance || std::abs(G - qGreen(Theirs)) > Tolerance ||
                std::abs(B - qBlue(Theirs)) > Tolerance) {
                Out << "first difference at (" << x << ", " << y << "): ours (" << R << ", " << G << ", " << B
                    << "), reference (" << qRed(Theirs) << ", " << qGreen(Theirs) << ", " << qBlue(Theirs)
                    << ")";
                return Out.str();
            }
        }
    }
    return {};
}

// Labels must match whole and exactly. The result follows the order of Formats, then that of each
// format's entries, and a format given twice yields its entries twice.
std::vector<CorpusEntry> LabelledEntries(const std::vector<std::string> &Formats,
                                         const std::vector<std::string> &Labels)
{
    std::vector<CorpusEntry> Result;
    for (const std::string &Format : Formats)
        for (const CorpusEntry &E : CorpusEntries(Format))
            if (std::find(Labels.begin(), Labels.end(), E.Expectation) != Labels.end())
                Result.push_back(E);
    return Result;
}

bool NamesAProblem(const CorpusEntry &, const std::string &Message)
{
    return !Message.empty();
}

CorpusErrorCheck StartsWithPrefix(CorpusErrorPrefix Prefix)
{
    // The prefix function is moved into the returned check, which can therefore outlive this call.
    // Searching backwards from position 0 tests only the start of the message. The size limit
    // counts the whole message: "JPG: " alone has 5 characters and fails, one character more
    // passes.
    return [Prefix = std::move(Prefix)](const CorpusEntry &E, const std::string &Message) {
        return Message.rfind(Prefix(E.Path), 0) == 0 && Message.size() > 5;
    };
}

void ExpectRefused(const std::vector<CorpusEntry> &Entries, const CorpusErrorCheck &Check)
{
    for (const CorpusEntry &E : Entries) {
        // A fresh graphic for each file, so that the emptiness checked below is the result of this
        // load and not of an earlier one.
        TPixelGraphic G;
        const CorpusLoad Load = LoadCorpusFile(E.Path, G);
        EXPECT_EQ(Load.Outcome, CorpusLoad::PixelGraphicError) << E.Path << ": " << Load.Message;
        // If the file loads after all, its message is empty, so a check such as NamesAProblem
        // fails along with the outcome.
        EXPECT_TRUE(Check(E, Load.Message)) << E.Path << ": " << Load.Message;
        EXPECT_TRUE(G.GetEmpty()) << E.Path << " left pixels behind a failed load";
    }
}

void ExpectPictureOrError(const std::vector<CorpusEntry> &Entries, const CorpusErrorCheck &Check)
{
    for (const CorpusEntry &E : Entries) {
        TPixelGraphic G;
        const CorpusLoad Load = LoadCorpusFile(E.Path, G);
        if (Load.Outcome == CorpusLoad::Loaded) {
            EXPECT_FALSE(G.GetEmpty()) << E.Path << " loaded as an empty picture";
            // A loaded file has no message, so it must skip the checks on the error below.
            continue;
        }
        EXPECT_EQ(Load.Outcome, CorpusLoad::PixelGraphicError) << E.Path << ": " << Load.Message;
        EXPECT_TRUE(Check(E, Load.Message)) << E.Path << ": " << Load.Message;
    }
}
