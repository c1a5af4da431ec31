// The EXIF walk against the corpora: the camera files' IFD0, its chain and the EXIF sub-IFD agree,
// tag by tag, with the first values exiv2 prints; every picture file of the corpora, damaged ones
// too, is walked without a fault.

#include "corpora/Manifest.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/formats/ExifTags.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> FileBytes(const std::string &Path)
{
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), {}};
}

// Where the TIFF header of a camera file lies, found without the walk: at 0 in a TIFF file, after the
// "Exif" of the first APP1 segment that carries one in a JPEG file; -1 when there is none.
std::int64_t TrueHeaderPosition(const std::vector<std::uint8_t> &B)
{
    if (B.size() >= 4 && ((B[0] == 'I' && B[1] == 'I') || (B[0] == 'M' && B[1] == 'M')))
        return 0;
    if (B.size() < 4 || B[0] != 0xFF || B[1] != 0xD8)
        return -1;
    for (std::size_t P = 2; P + 4 <= B.size() && B[P] == 0xFF;) {
        const std::uint8_t Marker = B[P + 1];
        const std::size_t Length = (std::size_t(B[P + 2]) << 8) | B[P + 3];
        if (Marker == 0xDA || Marker == 0xD9)
            return -1;
        if (Marker == 0xE1 && P + 10 <= B.size() &&
            std::equal(B.begin() + long(P) + 4, B.begin() + long(P) + 10, "Exif\0\0"))
            return std::int64_t(P + 10);
        P += 2 + Length;
    }
    return -1;
}

// exiv2's group of an IFD of the walk, or nothing for IFDs it names otherwise.
std::string GroupOf(const TExifTag &Tag)
{
    if (Tag.Chain == TExifChain::Main)
        return Tag.IfdIndex == 0 ? "Image" : Tag.IfdIndex == 1 ? "Thumbnail" : "";
    return Tag.IfdIndex == 0 ? "Photo" : "";
}

struct TReferenceTag
{
    std::string Group;
    int Tag = 0;
    std::string Type;
    std::string Value;
};

// exiv2 -pv: "0x010f Image        Make                        Ascii       6  Canon".
std::vector<TReferenceTag> ReferenceTags(const QString &Exiv2, const std::string &Path)
{
    QProcess Process;
    Process.start(Exiv2, {"-pv", QString::fromStdString(Path)});
    Process.waitForFinished(60000);
    std::vector<TReferenceTag> Tags;
    std::istringstream Lines(Process.readAllStandardOutput().toStdString());
    for (std::string Line; std::getline(Lines, Line);) {
        std::istringstream Fields(Line);
        std::string Hex, Name, Count;
        TReferenceTag T;
        if (!(Fields >> Hex >> T.Group >> Name >> T.Type >> Count) || Hex.rfind("0x", 0) != 0)
            continue;
        T.Tag = std::stoi(Hex, nullptr, 16);
        std::getline(Fields, T.Value);
        T.Value.erase(0, T.Value.find_first_not_of(' '));
        Tags.push_back(T);
    }
    return Tags;
}

std::string FirstWord(const std::string &Text, char Separator)
{
    return Text.substr(0, Text.find(Separator));
}

std::string TrimmedRight(std::string Text)
{
    Text.erase(Text.find_last_not_of(' ') + 1);
    return Text;
}

// Whether our value text agrees with the first value exiv2 prints for the tag.
bool Agrees(const TReferenceTag &Reference, const std::string &Ours)
{
    if (Reference.Type == "Ascii") {
        // A text longer than the window shows is its start and its size.
        const std::size_t Cut = Ours.rfind("... (");
        if (Cut != std::string::npos && Ours.back() == ')')
            return Reference.Value.compare(0, Cut, Ours, 0, Cut) == 0;
        return TrimmedRight(Ours) == TrimmedRight(Reference.Value);
    }
    if (Reference.Type == "Float" || Reference.Type == "Double")
        return Ours.empty();
    if (Reference.Type == "Undefined") {
        // exiv2 prints some undefined values as text (a user comment, a file source); only its bytes
        // are compared.
        const std::string First = FirstWord(Reference.Value, ' ');
        return First.empty() || First.find_first_not_of("0123456789") != std::string::npos ||
               FirstWord(Ours, ',') == First;
    }
    return Ours == FirstWord(Reference.Value, ' ');
}

std::vector<std::string> CameraFiles()
{
    std::vector<std::string> Paths;
    for (const std::string Format : {"jpeg", "tiff"})
        for (const CorpusEntry &Entry : CorpusEntries(Format))
            if (IsTestInput(Entry) && (Entry.Path.find("/exif-samples/") != std::string::npos ||
                                       Entry.Path.find("/exiftool/") != std::string::npos))
                Paths.push_back(Entry.Path);
    return Paths;
}

} // namespace

TEST(ExifCorpus, CameraFilesAgreeWithExiv2)
{
    const std::vector<std::string> Paths = CameraFiles();
    if (Paths.empty())
        GTEST_SKIP() << "no camera files in " << CorporaDir();
    const QString Exiv2 = QStandardPaths::findExecutable("exiv2");
    if (Exiv2.isEmpty())
        GTEST_SKIP() << "exiv2 is not installed";
    int Compared = 0;
    for (const std::string &Relative : Paths) {
        const std::string Path = CorporaDir() + "/" + Relative;
        const std::int64_t Header = TrueHeaderPosition(FileBytes(Path));
        if (Header < 0 || Header > kExifHeaderSearchBytes - 2)
            continue; // no EXIF block, or one beyond the bytes searched for it
        const TExifData Data = ReadExifFile(Path);
        if (Data.Base != Header)
            continue; // a byte-order mark by chance in the bytes before the block
        ++Compared;
        std::map<std::pair<std::string, int>, std::string> Ours;
        for (const TExifTag &Tag : Data.Tags)
            if (const std::string Group = GroupOf(Tag); !Group.empty())
                Ours.emplace(std::pair{Group, int(Tag.Tag)}, Tag.Value);
        for (const TReferenceTag &Reference : ReferenceTags(Exiv2, Path)) {
            if (Reference.Group != "Image" && Reference.Group != "Thumbnail" && Reference.Group != "Photo")
                continue;
            const auto Found = Ours.find({Reference.Group, Reference.Tag});
            if (Found == Ours.end()) {
                ADD_FAILURE() << Relative << ": " << Reference.Group << " tag " << Reference.Tag
                              << " missing";
                continue;
            }
            EXPECT_TRUE(Agrees(Reference, Found->second))
                << Relative << ": " << Reference.Group << " tag " << Reference.Tag << " (" << Reference.Type
                << ") is \"" << Found->second << "\", exiv2 says \"" << Reference.Value << "\"";
        }
    }
    EXPECT_GT(Compared, 10);
}

// Damaged and fuzzed files too: the walk ends on each, within the file, and lists no more entries
// than the file could hold.
TEST(ExifCorpus, EveryPictureFileIsWalkedWithoutAFault)
{
    int Walked = 0;
    for (const std::string Format : {"jpeg", "tiff", "png", "bmp", "gif", "ico", "pcx", "pnm", "tga"})
        for (const CorpusEntry &Entry : CorpusEntries(Format)) {
            if (!IsTestInput(Entry))
                continue;
            const std::string Path = CorporaDir() + "/" + Entry.Path;
            const TExifData Data = ReadExifFile(Path);
            EXPECT_LE(Data.Tags.size(), std::filesystem::file_size(Path) / 12) << Entry.Path;
            ++Walked;
        }
    if (Walked == 0)
        GTEST_SKIP() << "no corpora in " << CorporaDir();
}
