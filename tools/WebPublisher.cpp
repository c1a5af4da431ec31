/*
 * Publishes an album as web pages: each entry becomes a picture and a "tm_" thumbnail in the
 * output folder, and table pages link them. Publish checks the page name, the folder and its write
 * access, then a single run object places the background, turns entries into cells and writes the
 * pages from the cells that succeeded. All output names except the pages' are taken from one name
 * book, which learns the album's sources before anything is written. A file that fails adds a
 * message to the result and the run goes on. The free functions further down count, name, encode
 * and scale.
 */
#include "WebPublisher.h"

#include "AlbumPages.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/Filters.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/SafeFileWrite.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/JPEG.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOperations.h"
#include "viewer/Form1.h"

#include <QDir>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// A file's identity, so an output name that reaches an album picture by another spelling or a
// link is still recognised.
using TFileId = std::pair<dev_t, ino_t>;

// Follows links, so a link and its target give the same pair. Empty when stat fails, for instance
// because nothing is at Path.
std::optional<TFileId> FileIdOf(const QString &Path)
{
    struct stat Info;
    if (::stat(FileNameToBytes(Path).constData(), &Info) != 0)
        return std::nullopt;
    return TFileId{Info.st_dev, Info.st_ino};
}

std::string NativeName(const QString &Path)
{
    return FileNameToBytes(Path).toStdString();
}

// The names a run hands out. Names are compared without regard to case, so a run into a folder on
// a file system that folds case still gives every picture its own file.
class TOutputNames
{
public:
    // Entries with no file behind them are left out. absoluteFilePath keeps an absolute Background
    // and resolves a relative one against Folder; typed text that names no file adds nothing.
    TOutputNames(const QString &Folder, const std::vector<TAlbumEntry> &Entries, const QString &Background)
        : FFolder(Folder)
    {
        for (const TAlbumEntry &Entry : Entries)
            if (const auto Id = FileIdOf(Entry.Path))
                FSources.insert(*Id);
        if (!Background.isEmpty())
            if (const auto Id = FileIdOf(QDir(Folder).absoluteFilePath(Background)))
                FSources.insert(*Id);
    }

    // Whether writing Name into the folder would replace an album source.
    bool IsSource(const QString &Name) const
    {
        // FFolder is joined without a separator, so it has to arrive with its trailing slash. A
        // name with no file behind it has no identity and is no source.
        const auto Id = FileIdOf(FFolder + Name);
        return Id && FSources.count(*Id) > 0;
    }

    // FileName's own name when free, else with _2, _3, ... before its extension: a name of this
    // run that names no source.
    QString TakeFileName(const QString &FileName)
    {
        const QString Plain = FileName.mid(FileName.lastIndexOf('/') + 1);
        // A dot in first place belongs to the stem, so ".tile" becomes ".tile_2" and not
        // "_2.tile".
        const qsizetype Dot = Plain.lastIndexOf('.');
        const QString Stem = Dot > 0 ? Plain.left(Dot) : Plain;
        const QString Extension = Dot > 0 ? Plain.mid(Dot) : QString();
        for (int Number = 1;; ++Number) {
            const QString Name = Number == 1 ? Plain : Stem + '_' + QString::number(Number) + Extension;
            if (FTaken.count(Name.toLower()) || IsSource(Name))
                continue;
            // The name stays reserved even if the caller then turns it down, so the next call
            // moves on to the next number. PlaceBackground's loop relies on this.
            FTaken.insert(Name.toLower());
            return Name;
        }
    }

    // The picture name for FileName: its own when free, else with _2, _3, ... before ".jpg", so
    // that neither the picture nor its thumbnail repeats a name of this run or names a source.
    QString Take(const QString &FileName)
    {
        const QString Plain = WebPictureName(FileName);
        // WebPictureName ends its result in ".jpg", so cutting four characters leaves the stem: a
        // second "trip.png" gets "trip_2.jpg" and "tm_trip_2.jpg".
        const QString Stem = Plain.chopped(4);
        for (int Number = 1;; ++Number) {
            const QString Name = Number == 1 ? Plain : Stem + '_' + QString::number(Number) + ".jpg";
            // Picture and thumbnail names are checked and reserved as a pair. After "a.png" has
            // taken "a.jpg" and "tm_a.jpg", an album picture called "tm_a.png" finds its name gone
            // and becomes "tm_a_2.jpg".
            const QString Thumb = "tm_" + Name;
            if (FTaken.count(Name.toLower()) || FTaken.count(Thumb.toLower()) || IsSource(Name) ||
                IsSource(Thumb))
                continue;
            FTaken.insert(Name.toLower());
            FTaken.insert(Thumb.toLower());
            return Name;
        }
    }

private:
    QString FFolder;
    std::set<TFileId> FSources;
    // Lower-cased names, thumbnails included; a lookup has to lower-case its name too.
    std::set<QString> FTaken;
};

// One table cell, made for an entry whose picture and thumbnail were both written. Pic and Thumb
// are bare names in the output folder.
struct TCell
{
    QString Pic;
    QString Thumb;
    QString Caption;
};

// Callers wrap this in a try block: a failed read means an occupied name for FreeForCopy and a
// message for the others.
std::vector<std::uint8_t> ReadWholeFile(const QString &Path)
{
    TFileStream Stream(NativeName(Path), TFileMode::fmOpenRead);
    std::vector<std::uint8_t> Bytes(std::size_t(Stream.Size()));
    if (!Bytes.empty())
        Stream.ReadBuffer(Bytes.data(), Bytes.size());
    return Bytes;
}

// Whether a copy of Bytes may be written at Path: nothing is there yet, or a file holding these very
// bytes (the same background published before). Anything else there, a link included, is the user's.
bool FreeForCopy(const QString &Path, const std::vector<std::uint8_t> &Bytes)
{
    struct stat Info;
    // lstat looks at the link itself, so a link fails the regular-file test below even when it
    // leads to identical bytes.
    if (::lstat(NativeName(Path).c_str(), &Info) != 0)
        return errno == ENOENT;
    // The size is compared first, so a file of another length is refused without being read.
    if (!S_ISREG(Info.st_mode) || std::uint64_t(Info.st_size) != Bytes.size())
        return false;
    try {
        return ReadWholeFile(Path) == Bytes;
    } catch (const std::exception &) {
        return false;
    }
}

void SavePicture(TPixelGraphic &Picture, const QString &Path)
{
    Picture.SetSaveColorResWarningAction(pgwaIgnore);
    Picture.SaveToFile(NativeName(Path));
}

// Option 1 prints the picture's file name, option 2 the part of the caption after its last slash,
// and other values no text. A caption without a slash is printed whole, since lastIndexOf gives -1
// and the cut starts at 0.
QByteArray CellLine(const TCell &Cell, int CaptionOption)
{
    QByteArray Line = "<td align=\"center\"><a href=\"" + WebEncodedName(Cell.Pic) +
                      "\"><img border=\"1\" src=\"" + WebEncodedName(Cell.Thumb) + "\">";
    if (CaptionOption == 1)
        Line += "<BR>" + WebEscapedName(Cell.Pic);
    else if (CaptionOption == 2)
        Line += "<BR>" + WebAscii(Cell.Caption.mid(Cell.Caption.lastIndexOf('/') + 1));
    return Line + "</a>" + "</td>";
}

// The background image as a path, relative ones to the web folder: a file no picture may replace.
QString BackgroundPath(const TWebPublishOptions &Options)
{
    // Empty text makes the name book skip the background. Otherwise a chosen file goes before
    // typed text, the same choice PlaceBackground makes.
    if (!Options.UseBackgroundImage)
        return {};
    return Options.BackgroundFile.isEmpty() ? Options.BackgroundImage : Options.BackgroundFile;
}

// The state of one run. PlaceBackground comes first, then PublishEntry for each entry, then
// WritePages, which reads what the others left. It keeps references to the options and the result,
// so both must outlive it.
class TPublishRun
{
public:
    TPublishRun(const TWebPublishOptions &Options, const std::vector<TAlbumEntry> &Entries,
                TWebPublishResult &Result)
        : FOptions(Options), FFolder(TForm1::AddBackslash(Options.Folder)),
          FNames(FFolder, Entries, BackgroundPath(Options)), FResult(Result)
    {
    }

    // The page background as the body's attribute holds it; a chosen file outside the folder is
    // copied in first.
    void PlaceBackground();
    std::optional<TCell> PublishEntry(const TAlbumEntry &Entry);
    void WritePages(const std::vector<TCell> &Cells);

private:
    void Fail(const QString &Text) { FResult.Messages << Text; }
    QString Shown(const QString &Name) const { return FileNameForDisplay(FFolder + Name); }
    QByteArray PageText(int Page, int Pages, const QString &Base, const std::vector<TCell> &Cells) const;

    const TWebPublishOptions &FOptions;
    // Has to stay declared before FNames, whose constructor reads it: members are initialised in
    // the order of declaration.
    QString FFolder;
    TOutputNames FNames;
    TWebPublishResult &FResult;
    QByteArray FBackground; // empty: the background colour
};

// Returning early after a failure leaves FBackground empty, so the pages use the background colour
// instead of pointing at a file that was not written.
void TPublishRun::PlaceBackground()
{
    if (!FOptions.UseBackgroundImage)
        return;
    const QString Chosen = FOptions.BackgroundFile;
    if (Chosen.isEmpty()) {
        // Typed text may be an address or markup on purpose: it goes out as typed.
        FBackground = WebAscii(FOptions.BackgroundImage);
        return;
    }
    // For the folder /web, the file /web/img/bg.png gives "img/bg.png" and is linked where it
    // lies, while /home/bg.png gives "../home/bg.png" and goes on to be copied.
    const QString Inside = QDir(FFolder).relativeFilePath(QDir::cleanPath(Chosen));
    if (!Inside.startsWith("../") && Inside != ".." && !QDir::isAbsolutePath(Inside)) {
        FBackground = WebEncodedPath(Inside);
        return;
    }
    std::vector<std::uint8_t> Bytes;
    try {
        // Read before a name is picked, because FreeForCopy compares these bytes with the file
        // already there.
        Bytes = ReadWholeFile(Chosen);
    } catch (const std::exception &) {
        Fail("Can't load graphic file " + FileNameForDisplay(Chosen));
        return;
    }
    QString Name;
    // Each turn takes another name: if "sky.png" holds something else, "sky_2.png" is tried. An
    // identical earlier copy ends the loop and is written over with the same bytes, so publishing
    // again adds no further copy.
    do
        Name = FNames.TakeFileName(Chosen);
    while (!FreeForCopy(FFolder + Name, Bytes));
    try {
        WriteFileReplacing(NativeName(FFolder + Name),
                           [&Bytes](TStream &Out) { Out.WriteBuffer(Bytes.data(), Bytes.size()); });
    } catch (const std::exception &) {
        Fail("Error writing file: " + Shown(Name));
        return;
    }
    FBackground = WebEncodedName(Name);
}

// Returns a cell only when both files are written. On failure it adds a message and returns
// nothing, so the entry leaves no gap in the tables and the run goes on.
std::optional<TCell> TPublishRun::PublishEntry(const TAlbumEntry &Entry)
{
    const std::string Extension = GetFileExtension(NativeName(Entry.Path));
    std::vector<std::uint8_t> Bytes;
    auto Source = std::make_unique<TPixelGraphic>();
    bool ReadAsJPEG = false;
    try {
        Bytes = ReadWholeFile(Entry.Path);
        TMemoryStream Stream(Bytes);
        // The reader found for the stream, not the extension alone, decides whether the bytes may
        // later be copied unchanged. A null reader casts to null and counts as not JPEG.
        ReadAsJPEG = dynamic_cast<const TJPGFileFormatReader *>(FindFileFormatReader(Stream, Extension));
        Source->SetReadWarningAction(pgwaIgnore);
        Source->LoadFromStreamAs(Stream, Extension, 0);
        // Thrown only to reach the handler below, which reports the file's path and drops this
        // text.
        if (Source->GetWidth() <= 0 || Source->GetHeight() <= 0)
            throw EPixelGraphic("Empty picture");
    } catch (const std::exception &) {
        Fail("Can't load graphic file " + FileNameForDisplay(Entry.Path));
        return std::nullopt;
    }
    // Only the low two bits count: 5 turns like 1, and 4 does not turn at all.
    const int Rotation = Entry.Rotation & 3;
    if (Rotation > 0) {
        try {
            // Ownership of the picture moves into the call, so after a throw Source must not be
            // used again and the entry ends.
            Source = RotatePicture(std::move(Source), Rotation);
        } catch (const std::exception &) {
            Fail("Error Rotating Image: " + FileNameForDisplay(Entry.Path));
            return std::nullopt;
        }
    }
    TCell Cell;
    // Names are taken once the picture has loaded and turned, so an unreadable entry uses up no
    // name.
    Cell.Pic = FNames.Take(Entry.Path);
    Cell.Thumb = "tm_" + Cell.Pic;
    Cell.Caption = Entry.Caption;
    TPixelGraphic Work;
    try {
        const auto Thumb = ScaleForWeb(*Source, Work, FOptions.ThumbnailSize, FOptions.AutoSharpen,
                                       FOptions.SharpeningFactor);
        SavePicture(*Thumb, FFolder + Cell.Thumb);
    } catch (const std::exception &) {
        Fail("Error writing file: " + Shown(Cell.Thumb));
        return std::nullopt;
    }
    const int MaxSize = std::max(1, FOptions.MaxSize);
    try {
        // With a MaxSize of 800, a 1200 by 600 picture is scaled to 800 by 400 and a 640 by 480
        // PNG is saved at its own size. An unturned 640 by 480 JPEG is copied byte for byte, so
        // the quality setting does not touch it. A turned JPEG has to be saved from Source,
        // because its original bytes still hold the unturned picture.
        if (Source->GetWidth() > MaxSize || Source->GetHeight() > MaxSize) {
            const auto Picture =
                ScaleForWeb(*Source, Work, MaxSize, FOptions.AutoSharpen, FOptions.SharpeningFactor);
            SavePicture(*Picture, FFolder + Cell.Pic);
        } else if (!ReadAsJPEG || Rotation > 0) {
            SavePicture(*Source, FFolder + Cell.Pic);
        } else {
            // A JPEG that fits goes out as it came: no second loss of quality.
            WriteFileReplacing(NativeName(FFolder + Cell.Pic),
                               [&Bytes](TStream &Out) { Out.WriteBuffer(Bytes.data(), Bytes.size()); });
        }
    } catch (const std::exception &) {
        // A thumbnail without its picture would only be a dead link left behind.
        RemoveFile(FFolder + Cell.Thumb);
        Fail("Error writing file: " + Shown(Cell.Pic));
        return std::nullopt;
    }
    return Cell;
}

QByteArray TPublishRun::PageText(int Page, int Pages, const QString &Base,
                                 const std::vector<TCell> &Cells) const
{
    // The same lower limit of one as in WebPageCount, so the cells cut out here agree with the
    // number of pages.
    const int Cols = std::max(1, FOptions.Cols);
    const int Rows = std::max(1, FOptions.Rows);
    QList<QByteArray> Lines;
    // The helpers bring inserted text down to ASCII, so the declared charset does not affect how
    // it reads.
    Lines << "<html>"
          << "<head>"
          << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
          << "<meta name=\"GENERATOR\" content=\"Morvane Internet ThumbVane\">"
          << "<meta name=\"ProgId\" content=\"Morvane Document\">"
          << "<title>" + WebAscii(FOptions.Title) + "</title>"
          << "</head>";
    if (!FBackground.isEmpty())
        Lines << "<body background=\"" + FBackground + "\">";
    else
        Lines << "<body bgcolor=\"#" + WebColorText(FOptions.BackgroundColor) + "\">";
    Lines << "<div align=\"center\">"
          << "<center>"
          << "<font color=\"#" + WebColorText(FOptions.TextColor) + "\">";
    if (Pages > 1)
        Lines << WebPageLinks(Page, Pages, Base);
    Lines << "<h1>" + WebAscii(FOptions.Header) + "</h1>"
          << "<table border=\"" + QByteArray(FOptions.PrintFrames ? "3" : "0") +
                 "\" width=\"1\" height = \"1\" cellspacing=\"0\" cellpadding=\"12\">";
    // Pages count from 1: with 4 columns and 5 rows, page 3 starts at cell 40.
    std::size_t Index = std::size_t(Page - 1) * std::size_t(Cols) * std::size_t(Rows);
    for (int Row = 0; Row < Rows; ++Row) {
        Lines << "<tr>";
        // Index runs on from row to row. With 22 cells on 4 by 5 pages, page 2 gets cells 20 and
        // 21 in its first row, then four empty rows.
        for (int Col = 0; Col < Cols && Index < Cells.size(); ++Col)
            Lines << CellLine(Cells[Index++], FOptions.CaptionOption);
        Lines << "</tr>";
    }
    Lines << "</table>"
          << "<I>" + WebAscii(FOptions.Footer) + "</I>"
          << "</font>"
          << "</center>"
          << "</div>"
          << "</body>"
          << "</html>";
    QByteArray Text;
    for (const QByteArray &Line : Lines)
        Text += Line + kCrLf;
    return Text;
}

void TPublishRun::WritePages(const std::vector<TCell> &Cells)
{
    // Counts the cells that succeeded, not the album's entries, so failed entries can make for
    // fewer pages.
    const int Pages = WebPageCount(int(Cells.size()), FOptions.Cols, FOptions.Rows);
    const QString Base = WebPageBase(FOptions.PageName);
    // With no cells there are no pages, and such a run does not count as complete.
    bool AllWritten = Pages > 0;
    for (int Page = 1; Page <= Pages; ++Page) {
        const QString Name = WebPageFileName(Base, Page, Pages);
        const QByteArray Text = PageText(Page, Pages, Base, Cells);
        try {
            // Links on the other pages count on this exact name, so a clash with a source is
            // refused rather than renumbered. The throw reuses the message below, and the
            // remaining pages are still written.
            if (FNames.IsSource(Name))
                throw EPixelGraphic("the page would replace an album picture");
            WriteFileReplacing(NativeName(FFolder + Name), [&Text](TStream &Out) {
                Out.WriteBuffer(Text.constData(), std::size_t(Text.size()));
            });
            FResult.Pages << Name;
        } catch (const std::exception &) {
            Fail("Error writing file: " + Shown(Name));
            AllWritten = false;
        }
    }
    // Tells only of the pages and of a stop. A picture that failed shows up in Messages but does
    // not clear this flag. Stopped has to be set before this call.
    FResult.Complete = AllWritten && !FResult.Stopped;
}

} // namespace

// Division rounded up: 41 entries on 4 by 5 pages give 41 / 20 = 2 and a remainder, so 3 pages. No
// entries give 0.
int WebPageCount(int Entries, int Cols, int Rows)
{
    const int PerPage = std::max(1, Cols) * std::max(1, Rows);
    return Entries / PerPage + (Entries % PerPage > 0 ? 1 : 0);
}

QString WebPageCountText(int Pages)
{
    return Pages == 1 ? QStringLiteral("1 page") : QString::number(Pages) + " pages";
}

// Cuts at the first dot, so "my.photos.html" gives "my". A name that starts with a dot gives an
// empty base, which WebPageNameError refuses.
QString WebPageBase(const QString &PageName)
{
    const int Dot = PageName.indexOf('.');
    return Dot < 0 ? PageName : PageName.left(Dot);
}

// A lone page carries no number: "trip.html" for one page, but "trip_2.html" for the second of
// three.
QString WebPageFileName(const QString &Base, int Page, int Pages)
{
    return Pages == 1 ? Base + ".html" : Base + '_' + QString::number(Page) + ".html";
}

// Spells out the numbered names itself, so it must keep step with WebPageFileName. It fits only
// runs of several pages, and PageText calls it only for those. The current page is plain text, the
// others are links.
QByteArray WebPageLinks(int Page, int Pages, const QString &Base)
{
    QByteArray Line = "<p>Page";
    const QByteArray Target = WebEncodedName(Base);
    for (int Number = 1; Number <= Pages; ++Number) {
        const QByteArray Text = QByteArray::number(Number);
        if (Number == Page)
            Line += " " + Text;
        else
            Line += " <a href=\"" + Target + "_" + Text + ".html\">" + Text + "</a>";
    }
    return Line + "</p>";
}

// Red sits in the lowest byte of the colour but comes first in the page's text: 255 gives "FF0000"
// and 16711680 gives "0000FF". Padding keeps two digits for each part.
QByteArray WebColorText(TColor Color)
{
    const auto Hex = [](unsigned Value) {
        return QByteArray::number(Value, 16).toUpper().rightJustified(2, '0');
    };
    return Hex(Color & 0xFF) + Hex((Color >> 8) & 0xFF) + Hex((Color >> 16) & 0xFF);
}

// The cut at the first dot can make different files share a name: "beach.1.png" and "beach.2.png"
// both give "beach.jpg". Take numbers the second.
QString WebPictureName(const QString &FileName)
{
    const QString Name = FileName.mid(FileName.lastIndexOf('/') + 1);
    return WebPageBase(Name) + ".jpg";
}

QByteArray WebAscii(const QString &Text)
{
    QByteArray Result;
    Result.reserve(Text.size());
    // toUcs4 joins surrogate pairs, so a character beyond the basic plane becomes one reference,
    // such as &#128512; for U+1F600, instead of two halves.
    for (const char32_t Code : Text.toUcs4()) {
        if (Code < 0x80)
            Result += char(Code);
        else
            Result += "&#" + QByteArray::number(quint32(Code)) + ';';
    }
    return Result;
}

QByteArray WebEscapedName(const QString &FileName)
{
    QString Text = FileNameForDisplay(FileName);
    // The ampersand has to go first, or the one in "&lt;" would be escaped again. WebAscii runs
    // last because the references it adds must keep theirs.
    Text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
    return WebAscii(Text);
}

// Takes a single name, not a path, since a slash is encoded too: "my pic.jpg" becomes
// "my%20pic.jpg". Quotes are encoded as well, so the result cannot end the attribute it stands in.
QByteArray WebEncodedName(const QString &FileName)
{
    // The bytes on disk, so a name that is not valid UTF-8 still leads to its file.
    const QByteArray Bytes = FileNameToBytes(FileName);
    QByteArray Result;
    for (const char Char : Bytes) {
        // Plain char may be signed, and bytes from 0x80 up would then turn into negative numbers.
        const auto Byte = static_cast<unsigned char>(Char);
        if ((Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') || (Byte >= '0' && Byte <= '9') ||
            Byte == '-' || Byte == '.' || Byte == '_' || Byte == '~')
            Result += char(Byte);
        else
            Result += '%' + QByteArray::number(Byte, 16).toUpper().rightJustified(2, '0');
    }
    return Result;
}

// Encodes the parts one by one so that the slashes stay separators: "img/a b.png" becomes
// "img/a%20b.png".
QByteArray WebEncodedPath(const QString &Path)
{
    QList<QByteArray> Names;
    for (const QString &Name : Path.split('/'))
        Names << WebEncodedName(Name);
    return Names.join('/');
}

// Returns empty text for a usable name. Entries is the whole album; failed entries can only lower
// the page count, so the real names get no longer than the one measured here.
QString WebPageNameError(const QString &PageName, int Entries, int Cols, int Rows)
{
    const QString Base = WebPageBase(PageName);
    // At least one page is assumed, so the name is measured even for an empty album.
    const int Pages = std::max(1, WebPageCount(Entries, Cols, Rows));
    // The longest name the pages take: base_N.html for the last of several.
    const qsizetype Longest = FileNameToBytes(WebPageFileName(Base, Pages, Pages)).size();
    if (Base.isEmpty() || PageName.contains('/') || PageName.contains(QChar(0)) || Longest > NAME_MAX)
        return "Invalid page name " + FileNameForDisplay(PageName) + "\r\n" +
               "The page name is a file name without a folder, like myphotos.html";
    return {};
}

// Fits the longer side to Size and rounds the other down, enlarging small pictures as well: at
// 100, 50 by 25 becomes 100 by 50. A 1000 by 3 picture gives 0.3, which is cut to 0 and raised to
// 1 at the end.
void WebScaledSize(int Width, int Height, int Size, int &NewWidth, int &NewHeight)
{
    if (Width == Height) {
        NewWidth = NewHeight = Size;
    } else if (Width > Height) {
        NewWidth = Size;
        NewHeight = int(double(Height) / Width * Size);
    } else {
        NewHeight = Size;
        NewWidth = int(double(Width) / Height * Size);
    }
    // A long, thin picture keeps one row or column rather than becoming no picture at all.
    NewWidth = std::max(1, NewWidth);
    NewHeight = std::max(1, NewHeight);
}

// Work is the caller's scratch picture, overwritten by each call; PublishEntry uses one for both
// the thumbnail and the picture.
std::unique_ptr<TPixelGraphic> ScaleForWeb(const TPixelGraphic &Source, TPixelGraphic &Work, int Size,
                                           bool AutoSharpen, int SharpeningFactor)
{
    int Width = 0, Height = 0;
    WebScaledSize(Source.GetWidth(), Source.GetHeight(), std::max(1, Size), Width, Height);
    // Mode, size and depth are set on Work beforehand, as StretchFrom is given only the source.
    Work.SetStretchMode(smPrecise);
    Work.SetSize(Width, Height, pgbc24);
    Work.StretchFrom(Source);
    auto Result = std::make_unique<TPixelGraphic>();
    if (AutoSharpen) {
        TConvFilter Sharpen;
        Sharpen.SetupSharpen(dsTent, false, 0.75, SharpeningFactor);
        Result->ApplyFilter(Sharpen, Work);
    } else {
        Result->Assign(&Work);
    }
    return Result;
}

TWebPublishResult TWebPublisher::Publish(const TWebPublishOptions &Options,
                                         const std::vector<TAlbumEntry> &Entries)
{
    TWebPublishResult Result;
    // Everything that would fail every page is checked before the first file is written: a run
    // that fails only at its pages leaves pictures no page links to.
    const QString PageNameError =
        WebPageNameError(Options.PageName, int(Entries.size()), Options.Cols, Options.Rows);
    if (!PageNameError.isEmpty()) {
        Result.Messages << PageNameError;
        return Result;
    }
    const QString Folder = Options.Folder;
    // A relative path is refused before mkpath could create it under the current directory. mkpath
    // also succeeds for a folder that already exists.
    if (!QDir::isAbsolutePath(Folder) || !QDir().mkpath(Folder) || !IsDirectoryPath(Folder)) {
        Result.Messages << "Error creating folder " + FileNameForDisplay(Folder) + "\r\n" +
                               "Please use a standard windows path like C:\\MyWebPages";
        return Result;
    }
    // The process's own rights, as its writes will meet them.
    if (::faccessat(AT_FDCWD, FileNameToBytes(Folder).constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        Result.Messages << "Cannot write into folder " + FileNameForDisplay(Folder);
        return Result;
    }
    // The writer's settings are the library's; the rest of the program keeps its own.
    const std::uint8_t SavedQuality = JPEGQuality;
    const bool SavedProgressive = JPEGProgressive;
    // Puts both settings back on each way out from here, exceptions included.
    const auto Restore = qScopeGuard([&] {
        JPEGQuality = SavedQuality;
        JPEGProgressive = SavedProgressive;
    });
    // Clamped before it is narrowed to eight bits, so 300 becomes 100 and does not wrap to 44.
    JPEGQuality = std::uint8_t(std::clamp(Options.Quality, 1, 100));
    JPEGProgressive = Options.Progressive;
    // Built once the folder exists and before any output is written, because it reads the
    // identities of the sources from disk.
    TPublishRun Run(Options, Entries, Result);
    // Goes before the pictures, so a copied background takes its name first and a picture wanting
    // the same one is numbered.
    Run.PlaceBackground();
    std::vector<TCell> Cells;
    const int Total = int(Entries.size());
    for (int Index = 0; Index < Total; ++Index) {
        if (auto Cell = Run.PublishEntry(Entries[std::size_t(Index)]))
            Cells.push_back(std::move(*Cell));
        // Called after each entry, failed ones included, with the number handled so far. A refusal
        // after the last entry is not a stop, as nothing was left to do.
        if (Progress && !Progress(Index + 1, Total)) {
            Result.Stopped = Index + 1 < Total;
            break;
        }
    }
    Result.Cells = int(Cells.size());
    // Runs after a stop too, so the pictures already written get pages that link to them.
    Run.WritePages(Cells);
    return Result;
}
