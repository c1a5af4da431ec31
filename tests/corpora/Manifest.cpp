/*
 * Turns the tables of MANIFEST.md into a list of corpus entries and ties reference pictures to the
 * files they show. CorpusEntries goes through the manifest line by line: a heading selects the
 * folder, and the table rows under it become entries. Only when the list is complete does
 * AttachReferences run over it and fill in the References of the test inputs. Nothing is kept
 * between calls, so each call reads the manifest again.
 */
#include "corpora/Manifest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string Trim(const std::string &S)
{
    // Cutting \r as well lets a manifest with Windows line ends give the same cells.
    const auto First = S.find_first_not_of(" \t\r");
    if (First == std::string::npos)
        return {};
    const auto Last = S.find_last_not_of(" \t\r");
    return S.substr(First, Last - First + 1);
}

std::vector<std::string> SplitRow(const std::string &Line)
{
    std::vector<std::string> Cells;
    std::stringstream In(Line);
    std::string Cell;
    std::getline(In, Cell, '|'); // before the first bar
    while (std::getline(In, Cell, '|'))
        Cells.push_back(Trim(Cell));
    // Text after the last bar, such as a lone \r, leaves an empty cell that is no column. An empty
    // last column is dropped too, so callers must check the count before using a late cell.
    if (!Cells.empty() && Cells.back().empty())
        Cells.pop_back();
    return Cells;
}

std::string FileName(const std::string &Path)
{
    const auto Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string Folder(const std::string &Path)
{
    const auto Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash);
}

// Cuts at the last dot only: "pal8.png" gives "pal8", but "pal8v4.bmp.png" gives "pal8v4.bmp".
std::string Stem(const std::string &Name)
{
    const auto Dot = Name.rfind('.');
    return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}

std::string LowerExtension(const std::string &Name)
{
    // The cast to unsigned char below is needed because std::tolower is undefined for negative
    // values other than EOF.
    const auto Dot = Name.rfind('.');
    std::string Ext = Dot == std::string::npos ? std::string() : Name.substr(Dot + 1);
    std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return Ext;
}

// Counts the leading folders two paths share: "bmp/bmpsuite/g" and "bmp/bmpsuite/html" give 2.
std::size_t CommonFolderDepth(const std::string &A, const std::string &B)
{
    std::size_t Depth = 0;
    std::stringstream SA(A), SB(B);
    std::string PA, PB;
    while (std::getline(SA, PA, '/') && std::getline(SB, PB, '/') && PA == PB)
        ++Depth;
    return Depth;
}

// A reference names its test file either outright ("rendering of pal8.bmp") or by sharing its stem
// ("rendering of the same-named test file", bmpsuite's html/ folder). Of several files that fit, the
// one nearest in the folder tree is meant.
void AttachReferences(std::vector<CorpusEntry> &Entries)
{
    // The name must contain a dot and no space, so "rendering of the same-named test file" does
    // not match and the stem decides.
    static const std::regex Named(R"(rendering of (\S+\.\S+))");
    for (const CorpusEntry &Ref : Entries) {
        if (Ref.Expectation != "reference")
            continue;
        const std::string Ext = LowerExtension(Ref.Path);
        if (Ext != "png" && Ext != "gif" && Ext != "bmp")
            continue; // lossy or textual references cannot be compared pixel for pixel
        std::smatch Match;
        const bool ByName = std::regex_search(Ref.Note, Match, Named);
        const std::string Wanted = ByName ? std::string(Match[1]) : Stem(FileName(Ref.Path));
        // These pointers go into Entries, which must not grow or be reordered while they are in
        // use.
        std::vector<CorpusEntry *> Best;
        std::size_t BestDepth = 0;
        for (CorpusEntry &E : Entries) {
            if (!IsTestInput(E))
                continue;
            const std::string Name = FileName(E.Path);
            if ((ByName ? Name : Stem(Name)) != Wanted)
                continue;
            const std::size_t Depth = CommonFolderDepth(Folder(E.Path), Folder(Ref.Path));
            // The empty check lets the first fit in even at depth 0. A deeper fit replaces the
            // list and an equal one joins it, so files that tie all get the reference.
            if (Best.empty() || Depth > BestDepth) {
                Best = {&E};
                BestDepth = Depth;
            } else if (Depth == BestDepth) {
                Best.push_back(&E);
            }
        }
        for (CorpusEntry *E : Best)
            E->References.push_back(Ref.Path);
    }
}

} // namespace

std::string CorporaDir()
{
    // A variable that is set but empty counts as unset.
    if (const char *Env = std::getenv("MORVANE_CORPORA_DIR"); Env && *Env)
        return Env;
    return MORVANE_CORPORA_DIR;
}

bool IsTestInput(const CorpusEntry &Entry)
{
    return Entry.Expectation == "valid" || Entry.Expectation == "questionable" ||
           Entry.Expectation == "reject" || Entry.Expectation == "salvage-or-reject" ||
           Entry.Expectation == "unsupported-ok";
}

std::vector<CorpusEntry> CorpusEntries(const std::string &Format)
{
    const std::filesystem::path Dir(CorporaDir());
    std::ifstream In(Dir / "MANIFEST.md");
    if (!In || !std::filesystem::is_directory(Dir / Format))
        return {};
    static const std::regex Section(R"(^### (\S+) from )");
    std::vector<CorpusEntry> Entries;
    std::string SectionFolder; // the folder of the current section when it belongs to Format
    std::string Line;
    while (std::getline(In, Line)) {
        std::smatch Match;
        // Any heading of two or more # ends the current section, so rows under an unrelated
        // heading are not taken for files of the last folder.
        if (Line.rfind("##", 0) == 0) {
            SectionFolder.clear();
            if (std::regex_search(Line, Match, Section)) {
                std::string F = Match[1];
                while (!F.empty() && F.back() == '/')
                    F.pop_back();
                // The added slash keeps "bmp" from matching a folder that merely begins with those
                // letters.
                if (F == Format || F.rfind(Format + "/", 0) == 0)
                    SectionFolder = F;
            }
            continue;
        }
        if (SectionFolder.empty() || Line.rfind("|", 0) != 0)
            continue;
        const std::vector<std::string> Cells = SplitRow(Line);
        // Skips the column titles and the dashed line below them. The cells used are 0 for the
        // file, 2 for the label and 4 for the note, which may be absent.
        if (Cells.size() < 3 || Cells[0] == "file" || Cells[0].rfind("---", 0) == 0)
            continue;
        CorpusEntry E;
        E.Path = SectionFolder + "/" + Cells[0];
        E.Expectation = Cells[2];
        E.Note = Cells.size() > 4 ? Cells[4] : std::string();
        Entries.push_back(std::move(E));
    }
    // Has to wait for the last row, as a reference may be listed before its test file.
    AttachReferences(Entries);
    return Entries;
}
