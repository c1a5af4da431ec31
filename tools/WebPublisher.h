#pragma once
// WebPublisher: turns an album into a small web site in a folder: pages with a table of thumbnails,
// each linking to a web-sized JPEG copy of its picture. No window: the wizard hands it its options
// and the album's entries and shows what comes back.

#include "AlbumFile.h"
#include "imagelib/core/Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TPixelGraphic;

struct TWebPublishOptions
{
    QString Folder; // the web folder; made with its parents when missing
    int ThumbnailSize = 96;
    int Cols = 3;
    int Rows = 2;
    bool PrintFrames = false;
    int MaxSize = 2000;
    int Quality = 80;
    bool AutoSharpen = true;
    int SharpeningFactor = 60;
    bool Progressive = true;
    int CaptionOption = 0; // 0 none, 1 file name, 2 caption
    QString PageName = QStringLiteral("myphotos.html");
    // What the user typed reaches the pages as typed: it may be markup on purpose.
    QString Title;
    QString Header;
    QString Footer;
    TColor BackgroundColor = 0xFFFFFF;
    TColor TextColor = 0;
    QString BackgroundImage;
    bool UseBackgroundImage = false;
    // A background image chosen as a file rather than typed: the pages refer to it by its
    // percent-encoded path within the folder, and a file from outside the folder is copied in
    // first, since the folder is what gets uploaded. Takes the place of BackgroundImage.
    QString BackgroundFile;
};

struct TWebPublishResult
{
    QStringList Pages;    // the pages written, in order, as file names in the folder
    QStringList Messages; // one per entry or page that failed, naming it
    int Cells = 0;        // pictures published
    bool Stopped = false; // the progress handler asked to stop
    // Every page of the pictures published was written and nothing was stopped: only then is the
    // album worth opening in the browser. An entry that failed has no cell and does not count.
    bool Complete = false;
};

// The number of pages for Entries pictures at Cols x Rows per page (both taken as at least 1).
int WebPageCount(int Entries, int Cols, int Rows);
// "1 page", else the count and " pages".
QString WebPageCountText(int Pages);
// The page name up to its first ".", or the whole name without one.
QString WebPageBase(const QString &PageName);
// Page Page (1-based) of Pages: base.html alone, else base_1.html, base_2.html, ...
QString WebPageFileName(const QString &Base, int Page, int Pages);
// The line of links to the other pages, the current page's number unlinked.
QByteArray WebPageLinks(int Page, int Pages, const QString &Base);
// A colour value (blue in the high byte) as the pages write it: RRGGBB.
QByteArray WebColorText(TColor Color);
// The file name (no folder) up to its first "." + ".jpg".
QString WebPictureName(const QString &FileName);
// Text made ASCII for a windows-1252 page: other characters become numeric references.
QByteArray WebAscii(const QString &Text);
// A file name as page text: & < > " escaped as well.
QByteArray WebEscapedName(const QString &FileName);
// A file name as a link target: its bytes percent-encoded but for letters, digits and - . _ ~.
QByteArray WebEncodedName(const QString &FileName);
// A relative path as a link target: each of its names encoded as WebEncodedName, "/" kept.
QByteArray WebEncodedPath(const QString &Path);
// Why a page name cannot name the pages of Entries pictures: it must be a file name without a
// folder whose longest page name fits the file system. Empty when it can.
QString WebPageNameError(const QString &PageName, int Entries, int Cols, int Rows);

// The size ScaleForWeb gives a Width x Height picture for Size: the long side Size, the other in
// proportion, truncated, never below 1.
void WebScaledSize(int Width, int Height, int Size, int &NewWidth, int &NewHeight);
// Source scaled to Size on its long side through Work (precise stretch), then sharpened into a new
// 24-bit picture when AutoSharpen is on.
std::unique_ptr<TPixelGraphic> ScaleForWeb(const TPixelGraphic &Source, TPixelGraphic &Work, int Size,
                                           bool AutoSharpen, int SharpeningFactor);

class TWebPublisher
{
public:
    // Called after each entry with the entries done and the total; false stops publishing after
    // the entry: the pages then hold the pictures published so far.
    std::function<bool(int Done, int Total)> Progress;

    TWebPublishResult Publish(const TWebPublishOptions &Options, const std::vector<TAlbumEntry> &Entries);
};
