/*
 * Keeps the process-wide list of file format readers and writers and picks one for a stream or an
 * extension. Registration hands over ownership and files each object in extension order; lookups
 * return borrowed pointers. A reader is chosen by its signature first and by extension only if it
 * has none, a writer by extension alone. The information functions build on the reader lookup,
 * turn failures into false and put the stream back where it was. No lock is taken, so registering
 * must not overlap with lookups.
 */
#include "FileFormat.h"

#include "Exceptions.h"
#include "LangStr.h"
#include "Stream.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <sys/stat.h>

namespace {

// Registration happens at start-up (and in tests), lookups from any thread afterwards. The lists
// are kept in extension order as they are filled, so a lookup never reorders them.
struct TRegistry
{
    std::vector<std::unique_ptr<TFileFormatReader>> Readers;
    std::vector<std::unique_ptr<TFileFormatWriter>> Writers;
    // Held apart from Writers, so FindFileFormatWriter does not come across it.
    std::unique_ptr<TFileFormatWriter> SpareBMPWriter;
    // Both handlers stay nullptr until SetPackedDIBHandlers installs them.
    TPackedDIBReader PackedDIBReader = nullptr;
    TPackedDIBWriter PackedDIBWriter = nullptr;
};

TRegistry &Registry()
{
    // Built on the first call, so registrations made by static initialisers work whatever order
    // the source files are initialised in.
    static TRegistry R;
    return R;
}

template <typename T> void InsertSorted(std::vector<std::unique_ptr<T>> &List, std::unique_ptr<T> Item)
{
    if (!Item)
        return;
    Item->Extension = LowerCase(Item->Extension);
    // After every entry that sorts equal, so among equal extensions the first registered wins.
    auto Pos = std::upper_bound(List.begin(), List.end(), Item->Extension,
                                [](const std::string &Ext, const std::unique_ptr<T> &Entry) {
                                    return CompareFileFormatExtensions(Ext, Entry->Extension) < 0;
                                });
    // Inserting moves the owning pointers, not the objects: readers and writers handed out earlier
    // stay valid, but iterators over the list do not.
    List.insert(Pos, std::move(Item));
}

std::string DropLeadingDot(std::string Extension)
{
    // Takes off one dot only, so ".bmp" and "bmp" mean the same in a lookup.
    if (!Extension.empty() && Extension[0] == '.')
        Extension.erase(0, 1);
    return Extension;
}

} // namespace

// Base classes -------------------------------------------------------------------------------------

bool TFileFormatReader::IsFormat(const TFileHeader &) const
{
    // Without an override a reader matches no header, even when HasSignature is set.
    return false;
}

void TFileFormatReader::ReadImage(TStream &, TPixelGraphic &, int) const {}

// The default reports one image of unknown size and leaves Description alone, which
// GetGraphicStreamInfo fills in.
void TFileFormatReader::GetInfo(TStream &, int, TGraphicInfo &Info) const
{
    Info.Details.clear();
    Info.Remarks.clear();
    Info.ColorText.clear();
    Info.Width = 0;
    Info.Height = 0;
    Info.BitCount = 0;
    Info.ImageCount = 1;
}

// The writer defaults do nothing and report nothing, so a format overrides the calls it supports.
void TFileFormatWriter::WriteImage(TStream &, const TPixelGraphic &) {}
void TFileFormatWriter::BeginFile(TStream &) {}
void TFileFormatWriter::AddImage(TStream &, const TPixelGraphic &) {}
void TFileFormatWriter::EndFile(TStream &) {}

// Registry -----------------------------------------------------------------------------------------

const std::vector<std::unique_ptr<TFileFormatReader>> &FileFormatReaders()
{
    return Registry().Readers;
}

const std::vector<std::unique_ptr<TFileFormatWriter>> &FileFormatWriters()
{
    return Registry().Writers;
}

void RegisterFileFormatReader(std::unique_ptr<TFileFormatReader> Reader)
{
    InsertSorted(Registry().Readers, std::move(Reader));
}

void RegisterFileFormatWriter(std::unique_ptr<TFileFormatWriter> Writer)
{
    InsertSorted(Registry().Writers, std::move(Writer));
}

void SetSpareBMPWriter(std::unique_ptr<TFileFormatWriter> Writer)
{
    // Destroys the previous spare writer, so pointers obtained from SpareBMPWriter() before this
    // call must no longer be used.
    Registry().SpareBMPWriter = std::move(Writer);
}

TFileFormatWriter *SpareBMPWriter()
{
    return Registry().SpareBMPWriter.get();
}

void SetPackedDIBHandlers(TPackedDIBReader Reader, TPackedDIBWriter Writer)
{
    Registry().PackedDIBReader = Reader;
    Registry().PackedDIBWriter = Writer;
}

TPackedDIBReader PackedDIBReader()
{
    return Registry().PackedDIBReader;
}

TPackedDIBWriter PackedDIBWriter()
{
    return Registry().PackedDIBWriter;
}

// Returns -1, 0 or 1, ignoring case. "jpg" sorts after "jpeg" because 'g' follows 'e'; "tif" sorts
// before "tiff" because a prefix comes first.
int CompareFileFormatExtensions(const std::string &A, const std::string &B)
{
    const std::string a = LowerCase(A), b = LowerCase(B);
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string LowerCase(std::string S)
{
    // Changes ASCII letters only, so the result does not depend on the locale and the bytes of
    // UTF-8 sequences stay intact.
    for (char &c : S)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return S;
}

std::string GetFileExtension(const std::string &FileName)
{
    const std::size_t Slash = FileName.find_last_of('/');
    const std::size_t Dot = FileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/file" has no extension, while
    // "x.tar.gz" gives "gz".
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return {};
    return LowerCase(FileName.substr(Dot + 1));
}

TFileFormatReader *FindFileFormatReader(TStream &Stream, std::string Extension)
{
    try {
        Extension = LowerCase(DropLeadingDot(std::move(Extension)));
        // Zero-filled, so the signature tests see zeros rather than stray memory where a short
        // stream delivers nothing.
        TFileHeader Header{};
        const std::int64_t Pos = Stream.Position();
        try {
            Stream.Read(Header.data(), Header.size());
        } catch (...) {
            // Puts the stream back even when reading fails; the outer handler then turns the error
            // into nullptr.
            Stream.SetPosition(Pos);
            throw;
        }
        Stream.SetPosition(Pos);

        const auto &Readers = FileFormatReaders();
        // All signatures are tried before any extension, so the content outweighs a misleading
        // file name.
        for (const auto &Reader : Readers)
            if (Reader->HasSignature && Reader->IsFormat(Header))
                return Reader.get();
        // A reader with a signature test is never chosen by the extension alone.
        if (!Extension.empty())
            for (const auto &Reader : Readers)
                if (!Reader->HasSignature && LowerCase(Reader->Extension) == Extension)
                    return Reader.get();
    } catch (...) {
    }
    // A failed read and an unknown format look the same to the caller.
    return nullptr;
}

TFileFormatWriter *FindFileFormatWriter(std::string Extension)
{
    Extension = LowerCase(DropLeadingDot(std::move(Extension)));
    for (const auto &Writer : FileFormatWriters())
        if (LowerCase(Writer->Extension) == Extension)
            return Writer.get();
    return nullptr;
}

// File information ---------------------------------------------------------------------------------

bool GetGraphicStreamInfo(TStream &Stream, const std::string &Extension, int ImageIndex, TGraphicInfo &Info)
{
    Info = TGraphicInfo{};
    // Zero images marks a failure, so a caller who ignores the return value can still tell.
    Info.ImageCount = 0;
    try {
        const std::int64_t Pos = Stream.Position();
        TFileFormatReader *Reader = FindFileFormatReader(Stream, Extension);
        if (!Reader)
            return false;
        Info.Description = Reader->Description;
        try {
            Reader->GetInfo(Stream, ImageIndex, Info);
        } catch (...) {
            // Restores the position before the outer handler discards whatever GetInfo had filled
            // in.
            Stream.SetPosition(Pos);
            throw;
        }
        // Set again because GetInfo receives Info by reference and may have overwritten the
        // description.
        Info.Description = Reader->Description;
        Stream.SetPosition(Pos);
        return true;
    } catch (...) {
        Info = TGraphicInfo{};
        Info.ImageCount = 0;
        return false;
    }
}

bool GetGraphicFileInfo(const std::string &FileName, int ImageIndex, TGraphicInfo &Info)
{
    Info = TGraphicInfo{};
    Info.ImageCount = 0;
    const std::size_t Slash = FileName.find_last_of('/');
    const std::string Name = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
    struct stat St
    {
    };
    // An empty Name means the path is empty or ends in a slash. Only regular files go on, since
    // opening a pipe could block; stat follows symbolic links, so a link to a file is accepted.
    if (Name.empty() || ::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode))
        return false;
    try {
        TFileStream Stream(FileName, TFileMode::fmOpenRead);
        return GetGraphicStreamInfo(Stream, GetFileExtension(FileName), ImageIndex, Info);
    } catch (...) {
        // Reached when the file exists but cannot be opened, for instance for lack of permission;
        // Info still holds the cleared values.
        return false;
    }
}
