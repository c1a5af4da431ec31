/*
 * Exercises loading, saving and querying pictures through fake readers and writers, which the
 * fixture registers before each test runs. A typical test builds a small picture, sends it through
 * a memory stream or a temporary folder, and compares pixels, palette, raw bytes or the exact
 * exception text. EncodeFakePicture supplies the expected bytes for the save tests, and a prompter
 * with a preset answer records what the library asks. Library settings are process-wide, so the
 * fixture resets them afterwards to keep the tests independent of their order.
 */
#include "FakeFormats.h"
#include "common/RecordingPrompter.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Prompter.h"
#include "imagelib/core/Stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Owns a fresh directory and deletes it with its contents on destruction. Since nothing else
// writes there, Names() reveals exactly which files a save has left behind.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to live in a
        // writable named string.
        std::string Pattern = (fs::temp_directory_path() / "morvane-core-XXXXXX").string();
        Path = mkdtemp(Pattern.data());
    }
    ~TempFolder()
    {
        std::error_code Ignored;
        // A test may have taken away the owner's write permission and then stopped early; without
        // giving it back, the entries could not be deleted. The error_code overloads keep a failed
        // cleanup from throwing out of the destructor.
        fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add, Ignored);
        fs::remove_all(Path, Ignored);
    }
    std::string File(const std::string &Name) const { return (fs::path(Path) / Name).string(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> Result;
        for (const auto &Entry : fs::directory_iterator(Path))
            Result.push_back(Entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to be comparable with
        // a literal list.
        std::sort(Result.begin(), Result.end());
        return Result;
    }
    fs::path Path;
};

void WriteBytes(const std::string &FileName, const std::vector<std::uint8_t> &Bytes)
{
    std::ofstream Out(FileName, std::ios::binary);
    Out.write(reinterpret_cast<const char *>(Bytes.data()), std::streamsize(Bytes.size()));
}

std::string ReadText(const std::string &FileName)
{
    std::ifstream In(FileName, std::ios::binary);
    // Stream buffer iterators copy the raw characters, whitespace included. A file that cannot be
    // opened gives an empty string, so a comparison with "OLD" also proves that the file still
    // exists.
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Runs F and turns the outcome into a string, so one EXPECT_EQ checks both the exception type and
// its text. Another standard exception comes back with a prefix, and a normal return gives "(no
// exception)"; both then show up in the failure output. An exception not derived from
// std::exception passes through.
template <typename E> std::string MessageOf(const std::function<void()> &F)
{
    try {
        F();
    } catch (const E &Error) {
        return Error.what();
    } catch (const std::exception &Other) {
        return std::string("wrong exception: ") + Other.what();
    }
    return "(no exception)";
}

// Installed as the library's prompter for as long as it lives.
class ScriptedPrompter : public TRecordingPrompter
{
public:
    // The library is handed a pointer to this object, so the destructor must take it out again
    // before the object's memory goes away.
    explicit ScriptedPrompter(bool Answer) : TRecordingPrompter(Answer) { SetPGPrompter(this); }
    ~ScriptedPrompter() override { SetPGPrompter(nullptr); }
};

class LoadSave : public ::testing::Test
{
protected:
    // Runs before each test in the same process, so registering the fake formats has to tolerate
    // repetition.
    void SetUp() override { RegisterFakeFormats(); }
    // ScreenGamma and GammaCorrectionOnRead are globals that the gamma test overwrites; left as
    // they were, they would affect later loads.
    void TearDown() override { ResetLibSettings(); }

    // Builds a 3 by 2 picture of 256 colours. Entry 7 is changed after the grey ramp is set, so a
    // round trip that merely rebuilt the ramp would lose a colour. The two marked pixels sit in
    // opposite corners, which exposes swapped rows or columns.
    static void MakeSample(TPixelGraphic &G)
    {
        G.SetSize(3, 2, pgbc8);
        G.SetPaletteIdent(pGray256);
        G.SetPaletteEntry(7, RGB(1, 2, 3));
        G.SetPixel(2, 1, 7);
        G.SetPixel(0, 0, 200);
    }
};

// Reader choice ----------------------------------------------------------------------------------

TEST_F(LoadSave, ListsAreSortedByExtensionAtRegistration)
{
    std::vector<std::string> Readers, Writers;
    for (const auto &R : FileFormatReaders())
        Readers.push_back(R->Extension);
    for (const auto &W : FileFormatWriters())
        Writers.push_back(W->Extension);
    // is_sorted accepts equal neighbours, so two handlers with the same extension do not break the
    // rule.
    EXPECT_TRUE(std::is_sorted(Readers.begin(), Readers.end())) << ::testing::PrintToString(Readers);
    EXPECT_TRUE(std::is_sorted(Writers.begin(), Writers.end())) << ::testing::PrintToString(Writers);
    // The comparison ignores case and returns -1, 0 or 1. "jpg" and "jpeg" differ at the third
    // letter, where g comes after e, giving 1; "tif" is the beginning of "tiff" and therefore
    // sorts first, giving -1.
    EXPECT_EQ(CompareFileFormatExtensions("BMP", "bmp"), 0);
    EXPECT_EQ(CompareFileFormatExtensions("jpg", "jpeg"), 1);
    EXPECT_EQ(CompareFileFormatExtensions("tif", "tiff"), -1);
}

TEST_F(LoadSave, FileExtensionIsTheLowerCasedNamePart)
{
    EXPECT_EQ(GetFileExtension("/a/b/Photo.JPG"), "jpg");
    // The dot belongs to the folder name, so the search for an extension must not reach back past
    // the last slash.
    EXPECT_EQ(GetFileExtension("/a.b/photo"), "");
    EXPECT_EQ(GetFileExtension("photo."), "");
    EXPECT_EQ(GetFileExtension("x.tar.GZ"), "gz");
}

struct ChoiceCase
{
    const char *What;
    bool Signed;           // the bytes carry the fake signature
    const char *Extension; // the extension hint
    const char *Reader;    // the reader's extension, or "" for none
};

TEST_F(LoadSave, SignatureBeforeExtensionAndExtensionOnlyWithoutSignature)
{
    TPixelGraphic Sample;
    MakeSample(Sample);
    // Signed bytes go to the "bmp" reader whatever the hint says. Without a signature the hint can
    // select just a reader that declares none: "nsg" is found, while "tpc" yields nothing because
    // that reader would have recognised its own bytes.
    const ChoiceCase Cases[] = {
        {"signed bytes under a foreign extension", true, "nsg", "bmp"},
        {"signed bytes with no extension", true, "", "bmp"},
        {"unsigned bytes named for a reader without signature", false, "nsg", "nsg"},
        {"extension with a leading dot and capitals", false, ".NSG", "nsg"},
        {"unsigned bytes named for a reader with a signature", false, "tpc", ""},
        {"unsigned bytes with an unknown extension", false, "dat", ""},
        {"unsigned bytes with no extension", false, "", ""},
    };
    for (const ChoiceCase &C : Cases) {
        TMemoryStream Stream(C.Signed ? EncodeFakePicture(Sample) : UnsignedBytes());
        // Going to 2 and then back by 2 ends at position 0, which is where the lookup must leave
        // the stream again.
        Stream.SetPosition(2);
        Stream.Seek(-2, TSeekOrigin::soCurrent);
        TFileFormatReader *Reader = FindFileFormatReader(Stream, C.Extension);
        // A null result is mapped to an empty string so that the "no reader" rows fit the same
        // comparison.
        EXPECT_EQ(Reader ? Reader->Extension : std::string(), C.Reader) << C.What;
        EXPECT_EQ(Stream.Position(), 0) << C.What << ": the header read is undone";
    }
}

TEST_F(LoadSave, ShortAndUnreadableStreamsFindNoReader)
{
    // Two bytes, or none, are too few for a full header. The lookup has to answer with null here
    // instead of letting a read error escape.
    TMemoryStream Short(std::vector<std::uint8_t>{'T', 'P'});
    EXPECT_EQ(FindFileFormatReader(Short, ""), nullptr);
    TMemoryStream Empty;
    EXPECT_EQ(FindFileFormatReader(Empty, "dat"), nullptr);
}

// Loading ----------------------------------------------------------------------------------------

TEST_F(LoadSave, UnknownFormatLeavesAnEmptyPictureAndFiresOnce)
{
    TPixelGraphic G;
    MakeSample(G);
    int Changes = 0;
    // The hook is set after the sample is drawn, so the count covers the load alone. Dropping the
    // old picture and failing to read a new one must be announced as a single change.
    G.SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });
    TMemoryStream Stream(UnsignedBytes());
    EXPECT_EQ(MessageOf<EPGUnknownFileFormat>([&] { G.LoadFromStreamAs(Stream, "dat", 0); }),
              "Unknown file format");
    EXPECT_TRUE(G.GetEmpty());
    EXPECT_EQ(G.GetWidth(), 0);
    EXPECT_EQ(Changes, 1);
}

TEST_F(LoadSave, ReaderFailureLeavesAnEmptyPicture)
{
    TPixelGraphic G;
    // These bytes are claimed by a fake reader that then throws, so the failure happens during
    // reading and not during the choice of reader.
    TMemoryStream Stream(std::vector<std::uint8_t>{'F', 'A', 'I', 'L', 0, 0});
    EXPECT_THROW(G.LoadFromStream(Stream), EPGBMPFileFormatReader);
    EXPECT_TRUE(G.GetEmpty());
    EXPECT_EQ(G.GetWidth(), 0);
    EXPECT_EQ(G.GetHeight(), 0);
    // An empty picture has a definite state: 0 by 0, 24 bits per pixel and no palette entries.
    EXPECT_EQ(G.GetBitCount(), pgbc24);
    EXPECT_EQ(G.GetPaletteCount(), 0);
}

TEST_F(LoadSave, ChangeHookThatThrowsReachesTheCallerWithoutEndingTheProgram)
{
    // Not derived from std::exception, so it cannot be mistaken for one of the library's own
    // errors.
    struct HookError
    {
    };
    TPixelGraphic G;
    G.SetOnPixelGraphicChange([](TPixelGraphic *) { throw HookError{}; });
    // While the reader's error unwinds, the hook's own error cannot leave the closing bracket.
    TMemoryStream Failing(std::vector<std::uint8_t>{'F', 'A', 'I', 'L', 0, 0});
    EXPECT_THROW(G.LoadFromStream(Failing), EPGBMPFileFormatReader);
    EXPECT_TRUE(G.GetEmpty());
    // Otherwise it reaches the caller, once the bracket has closed.
    TPixelGraphic Source;
    MakeSample(Source);
    EXPECT_THROW(G.Assign(&Source), HookError);
    // The hook threw after the assignment was complete, so the target already has the source's
    // width of 3.
    EXPECT_EQ(G.GetWidth(), Source.GetWidth());
    int Changes = 0;
    G.SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });
    G.SetSize(1, 1, pgbc24);
    EXPECT_EQ(Changes, 1); // both brackets closed, so changes are announced again
}

TEST_F(LoadSave, LoadRecognisesThePalette)
{
    TPixelGraphic Sample;
    Sample.SetSize(2, 2, pgbc4);
    Sample.SetPaletteIdent(pGray16);
    TMemoryStream Stream(EncodeFakePicture(Sample));
    TPixelGraphic G;
    G.LoadFromStream(Stream);
    EXPECT_EQ(G.GetPaletteIdent(), pGray16) << "the reader's entries made it pUnknown first";
    EXPECT_TRUE(G.GetAllGray());
}

struct GammaCase
{
    const char *What;
    double FileGamma;
    bool CorrectionOn;
    bool Corrected;
    double GammaAfter;
};

TEST_F(LoadSave, GammaCorrectionAfterReading)
{
    // The test is the ratio of file gamma to screen gamma: 1.85 / 1.8 is about 1.03 and is left
    // alone, 2.2 / 1.8 is about 1.22 and is corrected. After a correction the picture carries the
    // screen's gamma, otherwise it keeps the file's.
    const GammaCase Cases[] = {
        {"same as the screen", 1.8, true, false, 1.8},
        {"within five per cent keeps the file's gamma", 1.85, true, false, 1.85},
        {"beyond five per cent", 2.2, true, true, 1.8},
        {"correction switched off", 2.2, false, false, 2.2},
    };
    ScreenGamma = 1.8;
    for (const GammaCase &C : Cases) {
        GammaCorrectionOnRead = C.CorrectionOn;
        // With a palette the colour comes from an entry, at 24 bits from the pixel bytes
        // themselves; both must end up with the same corrected colour.
        for (TPGBitCount Depth : {pgbc8, pgbc24}) {
            TPixelGraphic Sample;
            Sample.SetSize(2, 1, Depth);
            if (Depth == pgbc8) {
                Sample.SetPaletteCount(2);
                Sample.SetPaletteEntry(1, RGB(10, 100, 200));
                Sample.SetPixel(1, 0, 1);
            } else {
                // At 24 bits SetPixel takes the colour value itself, not a palette index.
                Sample.SetPixel(1, 0, int(RGB(10, 100, 200)));
            }
            Sample.SetGamma(C.FileGamma);
            TMemoryStream Stream(EncodeFakePicture(Sample));
            TPixelGraphic G;
            G.LoadFromStream(Stream);
            // Scales to 0..1, raises to file gamma over screen gamma, then scales back and rounds.
            // For 2.2 the exponent is about 1.22, so 10 becomes 5 and 100 becomes 81.
            auto Expected = [&](int v) {
                return C.Corrected ? int(std::nearbyint(255 * std::pow(v / 255.0, C.FileGamma / 1.8))) : v;
            };
            EXPECT_EQ(G.GetPixelColor(1, 0), RGB(Expected(10), Expected(100), Expected(200)))
                << C.What << ", depth " << int(Depth);
            EXPECT_DOUBLE_EQ(G.GetGamma(), C.GammaAfter) << C.What;
            // Two pixels of 3 bytes fill bytes 0 to 5 and the row is padded to 8, so byte 6 is the
            // first padding byte.
            if (Depth == pgbc24) {
                EXPECT_EQ(G.GetScanLine(0)[6], 0) << "row padding is left alone";
            }
        }
    }
}

TEST_F(LoadSave, LoadFromMissingFileNamesIt)
{
    TempFolder Folder;
    TPixelGraphic G;
    const std::string Name = Folder.File("missing.tpc");
    EXPECT_EQ(MessageOf<EFOpenError>([&] { G.LoadFromFile(Name); }),
              "Cannot open file \"" + Name + "\". No such file or directory");
    // On POSIX systems a folder can be opened for reading, so a successful open alone does not
    // show that the name is a picture file.
    EXPECT_THROW(G.LoadFromFile(Folder.Path.string()), EFOpenError) << "a folder is no picture file";
}

// Saving -----------------------------------------------------------------------------------------

TEST_F(LoadSave, SaveAndLoadRoundTripThroughAFile)
{
    TempFolder Folder;
    TPixelGraphic G;
    MakeSample(G);
    G.SaveToFile(Folder.File("a.TPC"));
    // The capitals in the extension do not hinder finding the writer, yet the file name must be
    // kept exactly as given.
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"a.TPC"});
    TPixelGraphic Loaded;
    Loaded.LoadFromFile(Folder.File("a.TPC"));
    EXPECT_EQ(Loaded.GetPixel(2, 1), 7);
    EXPECT_EQ(Loaded.GetPixel(0, 0), 200);
    EXPECT_EQ(Loaded.Palette(), G.Palette());
}

TEST_F(LoadSave, UnknownExtensionIsQuotedAndCreatesNoFile)
{
    TempFolder Folder;
    TPixelGraphic G;
    MakeSample(G);
    // The message shows the extension in lower case, as GetFileExtension returns it. The writer
    // must be looked up before anything is created, or the folder would not stay empty.
    EXPECT_EQ(MessageOf<EPGUnknownExtension>([&] { G.SaveToFile(Folder.File("x.XYZ")); }),
              "Unknown file extension \"xyz\"");
    EXPECT_TRUE(Folder.Names().empty());
}

TEST_F(LoadSave, WriterWithoutResolutionsIsReported)
{
    TPixelGraphic G;
    MakeSample(G);
    TMemoryStream Stream;
    // This is message 16, "%S1 is empty", filled with the writer's class name and member so that
    // the faulty writer can be identified.
    EXPECT_EQ(MessageOf<EPGCanWriteResolutionsEmpty>([&] { G.SaveToStreamAs(Stream, "nowr"); }),
              "TNoResWriter.CanWriteResolutions is empty");
}

TEST_F(LoadSave, RefusedColourResolutionRaisesAndCreatesNoFile)
{
    TempFolder Folder;
    TPixelGraphic G;
    G.SetSize(2, 2, pgbc24);
    // Message 18 with the writer's description and the name of the picture's resolution. Raising
    // at once and cancelling the question must both end in this text.
    const std::string Refusal = "The graphic cannot be saved with to a Fake bwx file with the current color "
                                "resolution (16.7 million colors)";

    G.SetSaveColorResWarningAction(pgwaRaise);
    EXPECT_EQ(MessageOf<EPGCannotWriteColorRes>([&] { G.SaveToFile(Folder.File("r.bwx")); }), Refusal);

    // Installed after the raising case, so the single recorded text below belongs to the question
    // alone. Its answer of false stands for Cancel.
    ScriptedPrompter Cancel(false);
    G.SetSaveColorResWarningAction(pgwaOKCancelBox);
    EXPECT_EQ(MessageOf<EPGCannotWriteColorRes>([&] { G.SaveToFile(Folder.File("c.bwx")); }), Refusal);
    // ASSERT stops the test here if nothing was recorded; the lines below index the first element.
    ASSERT_EQ(Cancel.Texts.size(), 1u);
    EXPECT_EQ(Cancel.Captions[0], "Warning");
    EXPECT_EQ(Cancel.LastButtons, TPromptButtons::OKCancel);
    EXPECT_EQ(Cancel.Texts[0],
              "The graphic cannot be saved to a Fake bwx file with the current color resolution "
              "(16.7 million colors).\r\rThe graphic will be saved with a different color "
              "resolution (black and white).");
    EXPECT_TRUE(Folder.Names().empty());
    EXPECT_EQ(G.GetBitCount(), pgbc24) << "saving never changes the picture";
}

TEST_F(LoadSave, StoredResolutionIsWrittenWithoutAsking)
{
    // A refusing prompter combined with pgwaRaise means that any doubt about the resolution would
    // surface as a question or an exception.
    ScriptedPrompter Prompter(false);
    TPixelGraphic G;
    G.SetSize(2, 2, pgbc1);
    G.SetPaletteIdent(pBlackWhite);
    G.SetSaveColorResWarningAction(pgwaRaise);
    TMemoryStream Stream;
    G.SaveToStreamAs(Stream, ".bwx");
    // Byte equality with the picture's own encoding shows that no conversion took place.
    EXPECT_EQ(Stream.Data(), EncodeFakePicture(G));
    EXPECT_TRUE(Prompter.Texts.empty());
}

// Black and white, the grey ramps and the system colours are palettes like any other: a writer that
// stores any palette of the picture's depth writes it unchanged, without asking.
TEST_F(LoadSave, SpecialPaletteIsWrittenUnchangedByAWriterOfAnyPaletteOfItsDepth)
{
    const struct
    {
        const char *What;
        TPGBitCount Depth;
        TPaletteIdent Ident;
        const char *Extension;
    } Cases[] = {
        {"black and white to 2 colours", pgbc1, pBlackWhite, "c2x"},
        {"16 greys to 16 colours", pgbc4, pGray16, "c16x"},
        {"16 system colours to 16 colours", pgbc4, pSys16, "c16x"},
        {"256 greys to 256 colours", pgbc8, pGray256, "tgx"},
    };
    for (const auto &C : Cases) {
        ScriptedPrompter Prompter(false);
        TPixelGraphic G;
        // 17 columns do not fill whole bytes at 1 or 4 bits per pixel, so partly used bytes and
        // row padding are covered as well.
        G.SetSize(17, 3, C.Depth);
        G.SetPaletteIdent(C.Ident);
        // The value repeats the column number in both halves of a byte: x = 3 gives 51, which is
        // 0x33.
        for (int x = 0; x < 17; ++x)
            G.SetPixel(x, 1, x * 16 + x % 16);
        G.SetSaveColorResWarningAction(pgwaRaise);
        TMemoryStream Stream;
        EXPECT_NO_THROW(G.SaveToStreamAs(Stream, C.Extension)) << C.What;
        EXPECT_EQ(Stream.Data(), EncodeFakePicture(G)) << C.What;
        EXPECT_TRUE(Prompter.Texts.empty()) << C.What;
    }
}

struct FallbackCase
{
    const char *What;
    TPGBitCount Depth;
    TPaletteIdent Ident;
    const char *Extension;
    TPGBitCount WrittenDepth;
    TPaletteIdent WrittenIdent;
    const char *Names; // current and written resolution in the warning
};

// A writer that cannot store the picture's resolution gets a converted copy at the first resolution
// of the fallback row it can store; the picture itself is not changed.
TEST_F(LoadSave, ColourResolutionFallback)
{
    // The written depth and the written palette are checked separately. In the third row the 16
    // system colours go into an 8-bit file: the warning speaks of 256 colours, but the palette is
    // still recognised as pSys16.
    const FallbackCase Cases[] = {
        {"true colour to black and white only", pgbc24, pTrueColor, "bwx", pgbc1, pBlackWhite,
         "(16.7 million colors).\r\rThe graphic will be saved with a different color resolution (black and "
         "white)"},
        {"16 greys to 256 greys or true colour", pgbc4, pGray16, "jpx", pgbc8, pGray256,
         "(16 shades of gray).\r\rThe graphic will be saved with a different color resolution (256 shades of "
         "gray)"},
        {"16 system colours to 256 colours or true colour: the same 16 colours", pgbc4, pSys16, "tgx", pgbc8,
         pSys16,
         "(16 system colors).\r\rThe graphic will be saved with a different color resolution (256 colors)"},
        {"2 colours to 256 greys only", pgbc1, pUnknown, "pgx", pgbc8, pGray256,
         "(2 colors).\r\rThe graphic will be saved with a different color resolution (256 shades of gray)"},
    };
    for (const FallbackCase &C : Cases) {
        TPixelGraphic G;
        G.SetSize(6, 2, C.Depth);
        // pUnknown has no predefined entries, so a red and a blue are set by hand. Neither is
        // grey, so writing 256 greys has to convert the colours and not just widen the indices.
        if (C.Ident == pUnknown) {
            G.SetPaletteCount(2);
            G.SetPaletteEntry(0, RGB(200, 10, 10));
            G.SetPaletteEntry(1, RGB(10, 10, 200));
        } else {
            G.SetPaletteIdent(C.Ident);
        }
        for (int x = 0; x < 6; ++x)
            G.SetPixelColor(x, 0, RGB(40 * x, 40 * x, 40 * x));
        // A copy of the raw pixel bytes, taken before saving, to prove afterwards that the
        // conversion worked on a separate picture.
        const std::vector<std::uint8_t> Before(G.GetBits(), G.GetBits() + G.GetImageSize());

        ScriptedPrompter Prompter(true);
        G.SetSaveColorResWarningAction(pgwaOKBox);
        TMemoryStream Stream;
        G.SaveToStreamAs(Stream, C.Extension);
        ASSERT_EQ(Prompter.Texts.size(), 1u) << C.What;
        EXPECT_EQ(Prompter.LastButtons, TPromptButtons::OK);
        // The expected part starts at the current resolution, so the writer's name at the
        // beginning of the message need not be repeated for each case.
        EXPECT_NE(Prompter.Texts[0].find(C.Names), std::string::npos) << C.What << ": " << Prompter.Texts[0];

        Stream.SetPosition(0);
        TPixelGraphic Written;
        // No extension is passed, so the signature selects the reader. This works for the
        // different writers because they produce the same fake encoding.
        Written.LoadFromStream(Stream);
        EXPECT_EQ(Written.GetBitCount(), C.WrittenDepth) << C.What;
        EXPECT_EQ(Written.GetPaletteIdent(), C.WrittenIdent) << C.What;
        EXPECT_EQ(Written.GetWidth(), 6);
        EXPECT_EQ(G.GetBitCount(), C.Depth) << C.What << ": the picture is not changed";
        EXPECT_TRUE(std::equal(Before.begin(), Before.end(), G.GetBits())) << C.What;
    }
}

TEST_F(LoadSave, IgnoredWarningWritesTheConvertedFileWithoutAsking)
{
    TempFolder Folder;
    ScriptedPrompter Prompter(false);
    TPixelGraphic G;
    // Cleared pixels are black, which leaves pixel 1 as the sole white one. In the black and white
    // palette that gives index 1 there and index 0 elsewhere.
    G.SetSizeCleared(4, 1, pgbc24);
    G.SetPixel(1, 0, int(RGB(255, 255, 255)));
    G.SetSaveColorResWarningAction(pgwaIgnore);
    G.SaveToFile(Folder.File("i.bwx"));
    EXPECT_TRUE(Prompter.Texts.empty());
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"i.bwx"});
    TPixelGraphic Written;
    Written.LoadFromFile(Folder.File("i.bwx"));
    EXPECT_EQ(Written.GetPaletteIdent(), pBlackWhite);
    EXPECT_EQ(Written.GetPixel(1, 0), 1);
    EXPECT_EQ(Written.GetPixel(0, 0), 0);
}

// A failed save never destroys or truncates an existing file and leaves nothing behind.
TEST_F(LoadSave, FailedSaveKeepsTheExistingFileAndLeavesNoTemporaryFile)
{
    TempFolder Folder;
    TPixelGraphic G;
    MakeSample(G);
    const std::string Existing = Folder.File("keep.fwr");
    // The old content is three recognisable bytes, so truncation, partial output and replacement
    // would each be noticed.
    WriteBytes(Existing, {'O', 'L', 'D'});
    EXPECT_THROW(G.SaveToFile(Existing), EWriteError);
    EXPECT_EQ(ReadText(Existing), "OLD");
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"keep.fwr"});

    // Without an earlier file, a failed save must not leave a new one either; the folder still
    // lists just the old file.
    EXPECT_THROW(G.SaveToFile(Folder.File("new.fwr")), EWriteError);
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"keep.fwr"});
}

TEST_F(LoadSave, SaveReplacesAFileKeepingItsPermissions)
{
    TempFolder Folder;
    TPixelGraphic G;
    MakeSample(G);
    const std::string Name = Folder.File("p.tpc");
    WriteBytes(Name, {'O', 'L', 'D'});
    // Mode 0640 differs from what a newly created file commonly gets, so a replacement that did
    // not take over the old permissions would be caught.
    fs::permissions(Name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    G.SaveToFile(Name);
    const auto Bytes = EncodeFakePicture(G);
    EXPECT_EQ(ReadText(Name), std::string(Bytes.begin(), Bytes.end()));
    EXPECT_EQ(fs::status(Name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link is followed: the file it points to is replaced and the link stays.
    fs::create_symlink(Name, Folder.File("link.tpc"));
    // Changes the picture so that the save through the link can be told apart from the first save.
    G.SetPixel(0, 1, 5);
    G.SaveToFile(Folder.File("link.tpc"));
    EXPECT_TRUE(fs::is_symlink(Folder.File("link.tpc")));
    TPixelGraphic Loaded;
    // Loads by the target's own name, not through the link, to show that the new content arrived
    // in the file itself.
    Loaded.LoadFromFile(Name);
    EXPECT_EQ(Loaded.GetPixel(0, 1), 5);
}

// A link whose target does not exist yet stays a link: the target is made where the link points.
TEST_F(LoadSave, SaveThroughADanglingLinkCreatesItsTarget)
{
    struct TCase
    {
        const char *What;
        std::vector<std::pair<std::string, std::string>> Links; // name, what it points to, in order made
        std::string Created;                                    // the file the save makes, folder-relative
    } const Cases[] = {
        {"relative target beside the link", {{"link.tpc", "new.tpc"}}, "new.tpc"},
        {"relative target in a subfolder", {{"link.tpc", "sub/new.tpc"}}, "sub/new.tpc"},
        {"absolute target", {{"link.tpc", "@/new.tpc"}}, "new.tpc"},
        {"a link to a dangling link", {{"second", "new.tpc"}, {"link.tpc", "second"}}, "new.tpc"},
        {"a link from a subfolder pointing up",
         {{"sub/inner", "../new.tpc"}, {"link.tpc", "sub/inner"}},
         "new.tpc"},
    };
    for (const TCase &C : Cases) {
        TempFolder Folder;
        // The subfolder has to exist beforehand; a save creates the target file but no missing
        // folders, as the refused case further down shows.
        fs::create_directory(Folder.File("sub"));
        // A leading "@/" stands for the temporary folder: "@/new.tpc" loses two characters and
        // becomes an absolute path. Other targets are stored as written, and the system resolves
        // them from the folder holding the link, so "../new.tpc" in "sub" points to the top
        // folder.
        for (const auto &[Name, To] : C.Links)
            fs::create_symlink(To.starts_with('@') ? Folder.File(To.substr(2)) : To, Folder.File(Name));
        TPixelGraphic G;
        MakeSample(G);
        ASSERT_NO_THROW(G.SaveToFile(Folder.File("link.tpc"))) << C.What;
        for (const auto &[Name, To] : C.Links)
            EXPECT_TRUE(fs::is_symlink(Folder.File(Name))) << C.What << ": " << Name;
        const auto Bytes = EncodeFakePicture(G);
        // symlink_status does not follow links, so this proves that a real file was created at the
        // expected place and not another link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Folder.File(C.Created)))) << C.What;
        // Reading through the first link also checks that the whole chain now leads to the new
        // file.
        EXPECT_EQ(ReadText(Folder.File("link.tpc")), std::string(Bytes.begin(), Bytes.end())) << C.What;
    }

    // Where the target cannot be made the save is refused, and the links stay as they were.
    TempFolder Folder;
    // The target's folder does not exist, so the file cannot be made there.
    fs::create_symlink("missing/new.tpc", Folder.File("nowhere.tpc"));
    // Two links that point at each other have no final target; resolving them must end with an
    // error instead of running on.
    fs::create_symlink("loop2.tpc", Folder.File("loop1.tpc"));
    fs::create_symlink("loop1.tpc", Folder.File("loop2.tpc"));
    TPixelGraphic G;
    MakeSample(G);
    // The message names the path the caller passed, not the target the link points to.
    EXPECT_EQ(MessageOf<EFCreateError>([&] { G.SaveToFile(Folder.File("nowhere.tpc")); }),
              "Cannot create file \"" + Folder.File("nowhere.tpc") + "\". No such file or directory");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { G.SaveToFile(Folder.File("loop1.tpc")); }),
              "Cannot create file \"" + Folder.File("loop1.tpc") + "\". Too many levels of symbolic links");
    EXPECT_EQ(Folder.Names(), (std::vector<std::string>{"loop1.tpc", "loop2.tpc", "nowhere.tpc"}));
    EXPECT_TRUE(fs::is_symlink(Folder.File("nowhere.tpc")));
}

TEST_F(LoadSave, WriteProtectedFileOrFolderIsRefusedAndKept)
{
    // Root bypasses permission checks, so the refusals expected below would not occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    TempFolder Folder;
    TPixelGraphic G;
    MakeSample(G);
    const std::string Name = Folder.File("ro.tpc");
    WriteBytes(Name, {'O', 'L', 'D'});
    // The folder is still writable, so renaming a new file over this one would succeed. The file's
    // own write protection therefore has to be respected separately.
    fs::permissions(Name, fs::perms::owner_read);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { G.SaveToFile(Name); }),
              "Cannot create file \"" + Name + "\". Permission denied");
    EXPECT_EQ(ReadText(Name), "OLD");

    // In a folder that takes no new files, a new file is refused and a writable file is overwritten
    // only once the writer has finished.
    const std::string Writable = Folder.File("rw.fwr");
    WriteBytes(Writable, {'O', 'L', 'D'});
    // Read and execute permission still allow opening existing files, but no new file, not even a
    // temporary one, can be created beside them.
    fs::permissions(Folder.Path, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(G.SaveToFile(Folder.File("new.tpc")), EFCreateError);
    // EWriteError, not EFCreateError: the save got as far as the failing writer, and the old
    // content must survive that.
    EXPECT_THROW(G.SaveToFile(Writable), EWriteError);
    EXPECT_EQ(ReadText(Writable), "OLD");
    fs::permissions(Folder.Path, fs::perms::owner_all);
    EXPECT_EQ(Folder.Names(), (std::vector<std::string>{"ro.tpc", "rw.fwr"}));
}

// The "Data" property and packed DIBs ----------------------------------------------------------------

TEST_F(LoadSave, DataRoundTripLeavesTheStreamAfterTheData)
{
    TPixelGraphic G;
    MakeSample(G);
    TMemoryStream Stream;
    // Two leading bytes make the data start away from position 0, so code that assumes the start
    // of the stream would fail.
    Stream.WriteBuffer("ab", 2);
    G.WriteData(Stream);
    EXPECT_EQ(Stream.Position(), Stream.Size());
    Stream.WriteBuffer("zz", 2);

    const auto Picture = EncodeFakePicture(G);
    const auto &Bytes = Stream.Data();
    // Two leading bytes, a 4-byte length, the picture and two trailing bytes.
    ASSERT_EQ(Bytes.size(), 2 + 4 + Picture.size() + 2);
    // The length is stored with the lowest byte first: 258 would appear as 2, 1, 0, 0. It counts
    // the picture alone, without its own four bytes.
    EXPECT_EQ(Bytes[2] | Bytes[3] << 8 | Bytes[4] << 16 | Bytes[5] << 24, int(Picture.size()));

    Stream.SetPosition(2);
    TPixelGraphic Read;
    Read.ReadData(Stream);
    // Reading must stop just before the two trailing bytes, so that whatever follows in the stream
    // can be read next.
    EXPECT_EQ(Stream.Position(), std::int64_t(Bytes.size() - 2));
    EXPECT_EQ(Read.GetPixel(2, 1), 7);
    EXPECT_EQ(Read.Palette(), G.Palette());

    // A length past the end of the stream is refused.
    TMemoryStream Short(std::vector<std::uint8_t>{0xFF, 0, 0, 0, 'T'});
    // The length claims 255 bytes while a single one follows.
    EXPECT_THROW(Read.ReadData(Short), EReadError);
}

TEST_F(LoadSave, PackedDIBGoesThroughTheRegisteredHandlers)
{
    TPixelGraphic G;
    MakeSample(G);
    TMemoryStream Stream;
    G.SaveToPackedDIB(Stream);
    // Loading starts at the current position, so the stream is rewound first.
    Stream.SetPosition(0);
    TPixelGraphic Read;
    Read.LoadFromPackedDIB(Stream);
    EXPECT_EQ(Read.GetPixel(2, 1), 7);
    EXPECT_DOUBLE_EQ(Read.GetGamma(), ScreenGamma);
}

// File information ---------------------------------------------------------------------------------

TEST_F(LoadSave, FileInformation)
{
    TempFolder Folder;
    TGraphicInfo Info;
    // A leftover value, so that the check for 0 below proves a failed query resets the record.
    Info.Width = 5;
    EXPECT_FALSE(GetGraphicFileInfo(Folder.File("missing.tpc"), 0, Info));
    EXPECT_EQ(Info.ImageCount, 0);
    EXPECT_EQ(Info.Width, 0);
    EXPECT_FALSE(GetGraphicFileInfo(Folder.Path.string() + "/", 0, Info)) << "no name part";

    TPixelGraphic G;
    MakeSample(G);
    G.SaveToFile(Folder.File("i.tpc"));
    ASSERT_TRUE(GetGraphicFileInfo(Folder.File("i.tpc"), 0, Info));
    EXPECT_EQ(Info.Description, "Fake picture");
    EXPECT_EQ(Info.Width, 3);
    EXPECT_EQ(Info.Height, 2);
    EXPECT_EQ(Info.ImageCount, 1);

    TMemoryStream Stream(EncodeFakePicture(G));
    Stream.SetPosition(0);
    ASSERT_TRUE(GetGraphicStreamInfo(Stream, "", 0, Info));
    // The query restores the position, so the same stream can be loaded straight afterwards.
    EXPECT_EQ(Stream.Position(), 0);

    TMemoryStream Unknown(UnsignedBytes());
    // Info still holds the successful result from above; an ImageCount of 0 shows that it was
    // cleared and not merely left untouched.
    EXPECT_FALSE(GetGraphicStreamInfo(Unknown, "dat", 0, Info));
    EXPECT_EQ(Info.ImageCount, 0);
}

} // namespace
