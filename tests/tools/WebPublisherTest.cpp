/*
 * Publishes small generated pictures through TWebPublisher into a temporary folder and checks the
 * JPEG files, thumbnails, HTML pages and messages that come out. A test adjusts the shared
 * Options, writes its sources with Write or Tiny, and usually calls the fixture's Publish, which
 * also reads the finished folder into Checked. Tests that need the progress callback or expect a
 * refusal call TWebPublisher directly. Several tests publish more than once, and settings and
 * output files carry over between those calls unless the test resets them or removes Out.
 */
#include "tools/WebPublisher.h"

#include "PublishedFolder.h"
#include "common/ByteNamesTempDir.h"
#include "common/PlainUser.h"
#include "common/TestFiles.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Red rises from left to right and green from top to bottom, so the picture is not one flat colour
// and its orientation is visible.
QImage Gradient(int Width, int Height)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Image.setPixel(X, Y, qRgb(X * 255 / Width, Y * 255 / Height, 128));
    return Image;
}

// Keeps sources and output in two folders under one temporary directory, so that a test can remove
// the output between cases and keep the pictures.
class WebPublisherTest : public ::testing::Test
{
protected:
    // Out is only named here, not created, because making the folder is the publisher's work.
    // Options.Folder is a separate copy of that name: a test that publishes elsewhere and still
    // uses Publish has to change both.
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid());
        Sources = Dir.path() + "/pictures";
        Out = Dir.path() + "/web";
        QDir().mkpath(Sources);
        Options.Folder = Out;
    }

    // A picture written by Qt's writers, the format from the extension unless Format names one.
    QString Write(const QString &Name, int Width, int Height, const char *Format = nullptr)
    {
        // An existing file of the same name is overwritten, so a test may write its sources again
        // for each case.
        const QString Path = Sources + '/' + Name;
        EXPECT_TRUE(Gradient(Width, Height).save(Path, Format, 90)) << Name.toStdString();
        return Path;
    }

    // Publishes with the current Options and then examines the folder, so each call through here
    // also checks the pages and links. Checked describes only the latest call.
    TWebPublishResult Publish(const std::vector<TAlbumEntry> &Entries)
    {
        TWebPublisher Publisher;
        const TWebPublishResult Result = Publisher.Publish(Options, Entries);
        Checked = CheckPublishedFolder(Out, Result.Pages);
        return Result;
    }

    // Pictures of 8 x 6 named p0.png, p1.png and so on, for tests that care about pages and not
    // about image content. Their published names are p0.jpg and tm_p0.jpg, and so on.
    std::vector<TAlbumEntry> Tiny(int Count)
    {
        std::vector<TAlbumEntry> Entries;
        for (int Index = 0; Index < Count; ++Index)
            Entries.push_back(
                {Write(QString("p%1.png").arg(Index), 8, 6), QString("Caption %1").arg(Index), 0});
        return Entries;
    }

    TByteNamesTempDir Dir;
    QString Sources;
    QString Out;
    TWebPublishOptions Options;
    TPublishedFolder Checked;
};

TEST_F(WebPublisherTest, PagesAreNamedAndFilledByTheTableSize)
{
    struct Case
    {
        const char *What;
        int Entries, Cols, Rows;
        QString PageName;
        QStringList Pages;
        QList<int> CellsPerPage;
    };
    // The number of pages is the entries divided by columns times rows, rounded up: 7 at 3 x 2
    // make 2 pages with 6 and 1 cells. Numbers are added to the name only when there is more than
    // one page. With 0 columns taken as 1, two rows hold 2 cells, so 3 entries need 2 pages.
    const Case Cases[] = {
        {"seven at 3 x 2 make two pages",
         7,
         3,
         2,
         "myphotos.html",
         {"myphotos_1.html", "myphotos_2.html"},
         {6, 1}},
        {"six at 3 x 2 make one", 6, 3, 2, "myphotos.html", {"myphotos.html"}, {6}},
        {"a name without a dot", 2, 3, 2, "album", {"album.html"}, {2}},
        {"the base ends at the first dot", 2, 3, 2, "my.photos.html", {"my.html"}, {2}},
        {"no columns count as one", 3, 0, 2, "p.html", {"p_1.html", "p_2.html"}, {2, 1}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        // Pages and pictures of the previous case would otherwise still lie in the folder under
        // similar names.
        QDir(Out).removeRecursively();
        Options.Cols = C.Cols;
        Options.Rows = C.Rows;
        Options.PageName = C.PageName;
        const TWebPublishResult Result = Publish(Tiny(C.Entries));
        EXPECT_EQ(Result.Pages, C.Pages);
        EXPECT_TRUE(Result.Complete);
        EXPECT_TRUE(Result.Messages.isEmpty()) << Result.Messages.join('\n').toStdString();
        // Each cell opens with this text, so counting it counts the pictures on the page.
        for (qsizetype Page = 0; Page < C.Pages.size(); ++Page)
            EXPECT_EQ(Checked.Pages[C.Pages[Page]].count("<td "), C.CellsPerPage[Page]) << Page;
        // The line of page links appears only when there is another page to go to.
        EXPECT_EQ(Checked.Pages.first().contains("<p>Page"), C.Pages.size() > 1);
    }
}

TEST_F(WebPublisherTest, SevenEntriesGiveTheSecondPageAnEmptyRowAndLinksBack)
{
    // With option 1 the caption under a thumbnail is the name of the published file, here p6.jpg,
    // and not the entry's own caption.
    Options.CaptionOption = 1;
    Publish(Tiny(7));
    const QByteArray First = Checked.Pages["myphotos_1.html"];
    const QByteArray Second = Checked.Pages["myphotos_2.html"];
    // The current page stands as a plain number and the other as a link. Line ends are CR LF, so
    // the expected texts spell them out.
    EXPECT_TRUE(First.contains("\r\n<p>Page 1 <a href=\"myphotos_2.html\">2</a></p>\r\n"));
    EXPECT_TRUE(Second.contains("\r\n<p>Page <a href=\"myphotos_1.html\">1</a> 2</p>\r\n"));
    // The seventh picture, p6, fills the first row of the second page. The table still writes its
    // second row, without cells, so that it has the chosen number of rows.
    EXPECT_TRUE(
        Second.contains("<tr>\r\n<td align=\"center\"><a href=\"p6.jpg\"><img border=\"1\" "
                        "src=\"tm_p6.jpg\"><BR>p6.jpg</a></td>\r\n</tr>\r\n<tr>\r\n</tr>\r\n</table>"));
    EXPECT_TRUE(First.startsWith("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                 "charset=windows-1252\">\r\n"));
    EXPECT_TRUE(First.endsWith("</font>\r\n</center>\r\n</div>\r\n</body>\r\n</html>\r\n"));
    // Called directly for a middle page, where links stand on both sides of the plain number.
    EXPECT_EQ(WebPageLinks(2, 3, "myphotos"),
              "<p>Page <a href=\"myphotos_1.html\">1</a> 2 <a href=\"myphotos_3.html\">3</a></p>");
    // Without entries there is no page at all, not an empty first one.
    EXPECT_EQ(WebPageCount(0, 3, 2), 0);
    EXPECT_EQ(WebPageCountText(0), "0 pages");
    EXPECT_EQ(WebPageCountText(1), "1 page");
    EXPECT_EQ(WebPageCountText(2), "2 pages");
}

TEST_F(WebPublisherTest, PicturesAreCopiedScaledOrReencodedByWhatWasRead)
{
    struct Case
    {
        const char *What;
        QString Name;
        const char *Format;
        int Width, Height, Rotation;
        QSize Picture, Thumb;
        bool Copied;
    };
    // A picture is copied byte for byte when its content is JPEG, it is not turned, and it fits
    // the maximum size; otherwise it is encoded anew. The content decides, not the extension.
    // Scaling keeps the proportions and drops fractions: 3000 x 2000 at 2000 gives 1333 rows. A
    // quarter turn swaps width and height before the thumbnail is scaled, so 640 x 480 gives one
    // of 72 x 96.
    const Case Cases[] = {
        {"a JPEG that fits is copied", "fits.jpg", nullptr, 640, 480, 0, {640, 480}, {96, 72}, true},
        {"turned, it is encoded again", "turned.jpg", nullptr, 640, 480, 1, {480, 640}, {72, 96}, false},
        {"a large JPEG is scaled", "large.jpg", nullptr, 3000, 2000, 0, {2000, 1333}, {96, 64}, false},
        {"an upright picture", "upright.png", nullptr, 480, 640, 0, {480, 640}, {72, 96}, false},
        {"a small one is enlarged for the thumbnail",
         "small.png",
         nullptr,
         50,
         50,
         0,
         {50, 50},
         {96, 96},
         false},
        {"a PNG named .JPG is not copied", "png.JPG", "PNG", 64, 48, 0, {64, 48}, {96, 72}, false},
        {"a JPEG named .png is", "jpeg.png", "JPG", 64, 48, 0, {64, 48}, {96, 72}, true},
        {"a long thin picture keeps a row", "thin.png", nullptr, 4000, 3, 0, {2000, 1}, {96, 1}, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        const QString Path = Write(C.Name, C.Width, C.Height, C.Format);
        const TWebPublishResult Result = Publish({{Path, QString(), C.Rotation}});
        // A failed entry has no files to look at, so the case ends here with the publisher's own
        // message.
        ASSERT_EQ(Result.Cells, 1) << Result.Messages.join('\n').toStdString();
        const QString Pic = WebPictureName(C.Name);
        EXPECT_EQ(Checked.Pictures[Pic], C.Picture);
        EXPECT_EQ(Checked.Pictures["tm_" + Pic], C.Thumb);
        // Tested in both directions: a picture marked as not copied has to differ from its source,
        // otherwise an encoding step was left out.
        EXPECT_EQ(ReadWhole(Out + '/' + Pic) == ReadWhole(Path), C.Copied);
    }
}

TEST_F(WebPublisherTest, ScaledSizesNeverReachZero)
{
    struct Case
    {
        int Width, Height, Size, NewWidth, NewHeight;
    };
    // The longer side becomes the wanted size, enlarging where needed, and the other follows in
    // proportion but never falls below 1. For 5000 x 2 at 96 the height would be 0.04, and an
    // image without rows could not be written.
    const Case Cases[] = {{640, 480, 96, 96, 72},         {480, 640, 96, 72, 96}, {50, 50, 96, 96, 96},
                          {3000, 2000, 2000, 2000, 1333}, {5000, 2, 96, 96, 1},   {1, 9000, 40, 1, 40}};
    for (const Case &C : Cases) {
        int Width = 0, Height = 0;
        WebScaledSize(C.Width, C.Height, C.Size, Width, Height);
        EXPECT_EQ(QSize(Width, Height), QSize(C.NewWidth, C.NewHeight)) << C.Width << " x " << C.Height;
    }
}

TEST_F(WebPublisherTest, ProgressiveWritesSof2AndTheLibraryKeepsItsSettings)
{
    // Quality and progressive mode are globals of the image library that other code uses as well.
    // The publisher's own choices must not remain in them, so they are remembered here and
    // compared at the end.
    const std::uint8_t Quality = JPEGQuality;
    const bool Progressive = JPEGProgressive;
    // On comes first and off second, so the second round also shows that the mode does not stick.
    for (const bool On : {true, false}) {
        SCOPED_TRACE(On);
        Options.Progressive = On;
        Publish({{Write("big.png", 300, 200), QString(), 0}});
        // At this limit the 300 x 200 picture has to be scaled before it is encoded, which is a
        // different path from encoding it at full size.
        Options.MaxSize = 100;
        Publish({{Write("big.png", 300, 200), QString(), 0}});
        for (const QString Name : {"big.jpg", "tm_big.jpg"}) {
            // FF C2 opens the frame of a progressive JPEG and FF C0 that of a baseline one. In the
            // compressed data an FF byte is followed by a zero or a restart marker, so neither
            // pair can appear there by chance.
            const QByteArray Bytes = ReadWhole(Out + '/' + Name);
            EXPECT_EQ(Bytes.contains("\xFF\xC2"), On) << Name.toStdString();
            EXPECT_EQ(Bytes.contains("\xFF\xC0"), !On) << Name.toStdString();
        }
        // Put back for the next round, which starts at full size again.
        Options.MaxSize = 2000;
    }
    EXPECT_EQ(JPEGQuality, Quality);
    EXPECT_EQ(JPEGProgressive, Progressive);
}

TEST_F(WebPublisherTest, ColoursAreWrittenRedGreenBlue)
{
    // The number holds red in its lowest byte, while HTML writes red first. So 0x123456 has red
    // 56, green 34 and blue 12 and becomes 563412.
    const std::pair<TColor, const char *> Cases[] = {
        {0xFFFFFF, "FFFFFF"}, {0, "000000"}, {255, "FF0000"}, {0xFF0000, "0000FF"}, {0x123456, "563412"}};
    for (const auto &[Color, Text] : Cases)
        EXPECT_EQ(WebColorText(Color), Text) << Color;
    Options.BackgroundColor = 255;
    Options.TextColor = 0xFF00;
    Publish(Tiny(1));
    EXPECT_TRUE(Checked.Pages.first().contains("\r\n<body bgcolor=\"#FF0000\">\r\n"));
    EXPECT_TRUE(Checked.Pages.first().contains("\r\n<font color=\"#00FF00\">\r\n"));
    // The image takes the place of the colour in the body tag. BackgroundFile stays empty, so this
    // is typed text and no file is looked for; the letter outside ASCII becomes a numeric
    // reference.
    Options.BackgroundImage = "tiles/b\xC3\xA9.gif";
    Options.UseBackgroundImage = true;
    Publish(Tiny(1));
    EXPECT_TRUE(Checked.Pages.first().contains("\r\n<body background=\"tiles/b&#233;.gif\">\r\n"));
}

// Typed texts may contain HTML, so tags and entities pass through unchanged. Only characters
// outside ASCII are rewritten, which keeps the page readable whatever character set it is taken
// for.
TEST_F(WebPublisherTest, TypedTextsAreWrittenAsTypedInAscii)
{
    Options.Title = "Holiday <b>2026</b>";
    // The camera sign is one character of four UTF-8 bytes and two units in a QString. It must
    // come out as the single reference 128247, not as two halves.
    Options.Header = QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x93\xB7");
    Options.Footer = "<a href=\"myphotos.html\">home</a>";
    // Option 2 shows the entry's own caption, of which the part after the last slash is used. Its
    // "&amp;" is not escaped a second time.
    Options.CaptionOption = 2;
    Publish({{Write("a.png", 8, 8), "folder/Sea &amp; sky", 0}});
    const QByteArray Page = Checked.Pages.first();
    EXPECT_TRUE(Page.contains("\r\n<title>Holiday <b>2026</b></title>\r\n"));
    EXPECT_TRUE(Page.contains("\r\n<h1>Caf&#233; &#128247;</h1>\r\n"));
    EXPECT_TRUE(Page.contains("\r\n<I><a href=\"myphotos.html\">home</a></I>\r\n"));
    EXPECT_TRUE(Page.contains("<BR>Sea &amp; sky</a></td>"));
}

TEST_F(WebPublisherTest, EntriesThatFailAreReportedByNameAndGetNoCell)
{
    // Begins with the two bytes of a real JPEG, so it fails while being decoded and not because
    // its type is unknown.
    WriteBytes(Sources + "/broken.jpg", "\xFF\xD8 not really a JPEG");
    // A folder where a picture would go makes that one save fail.
    QDir().mkpath(Out + "/blocked.jpg");
    // Two cells to a page. The five entries would need three pages, but two of them succeed, so
    // one page without a number is expected: pages are counted from finished cells, not from
    // entries.
    Options.Cols = 2;
    Options.Rows = 1;
    const TWebPublishResult Result = Publish({{Write("one.png", 8, 8), QString(), 0},
                                              {Sources + "/missing.png", QString(), 0},
                                              {Sources + "/broken.jpg", QString(), 0},
                                              {Write("blocked.png", 8, 8), QString(), 0},
                                              {Write("two.png", 8, 8), QString(), 0}});
    EXPECT_EQ(Result.Cells, 2);
    EXPECT_EQ(Result.Pages, QStringList{"myphotos.html"});
    // Complete can be true although entries failed; what went wrong with them is told by Messages.
    EXPECT_TRUE(Result.Complete);
    // One message for each failed entry, in the order of the entries. A file that cannot be read
    // is named by its source, one that cannot be written by its target.
    EXPECT_EQ(Result.Messages, QStringList({"Can't load graphic file " + Sources + "/missing.png",
                                            "Can't load graphic file " + Sources + "/broken.jpg",
                                            "Error writing file: " + Out + "/blocked.jpg"}));
    // After the picture failed to save, no thumbnail may be left behind that leads nowhere.
    EXPECT_FALSE(QFile::exists(Out + "/tm_blocked.jpg"));
    EXPECT_EQ(QStringList(Checked.Pictures.keys()),
              QStringList({"one.jpg", "tm_one.jpg", "tm_two.jpg", "two.jpg"}));
}

// The callback is asked after each picture, and its answer decides whether the next one is
// started.
TEST_F(WebPublisherTest, StoppingKeepsThePicturesDoneButIsNotComplete)
{
    TWebPublisher Publisher;
    int Calls = 0;
    Publisher.Progress = [&Calls](int Done, int Total) {
        EXPECT_EQ(Total, 4);
        EXPECT_EQ(Done, ++Calls);
        // True after the first picture and false after the second, so exactly two of the four are
        // done.
        return Done < 2;
    };
    const TWebPublishResult Result = Publisher.Publish(Options, Tiny(4));
    EXPECT_TRUE(Result.Stopped);
    EXPECT_FALSE(Result.Complete);
    EXPECT_EQ(Result.Cells, 2);
    // Whatever pages the result names still have to be sound, with each link leading to a file
    // that exists.
    CheckPublishedFolder(Out, Result.Pages);
}

TEST_F(WebPublisherTest, AFolderThatCannotBeMadeIsReported)
{
    WriteBytes(Dir.path() + "/file");
    // A path below an ordinary file cannot be created as a folder, whatever rights the user has.
    Options.Folder = Dir.path() + "/file/web";
    const TWebPublishResult Result = TWebPublisher().Publish(Options, Tiny(1));
    EXPECT_EQ(Result.Messages, QStringList("Error creating folder " + Options.Folder +
                                           "\r\nPlease use a standard windows path like C:\\MyWebPages"));
    EXPECT_TRUE(Result.Pages.isEmpty());
    EXPECT_FALSE(Result.Complete);
    // A relative folder would depend on the directory the program happens to run in, so it is
    // refused with one message and nothing is created. The temporary folder's name in it keeps it
    // from meeting an existing one.
    Options.Folder = "relative-web-" + QFileInfo(Dir.path()).fileName();
    EXPECT_EQ(TWebPublisher().Publish(Options, Tiny(1)).Messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(Options.Folder));
}

// A file's bytes through its name's own bytes, which Qt's file classes cannot reach when they are
// not UTF-8.
void WriteByName(const QString &Path, const QByteArray &Bytes)
{
    // The name is turned back into its original bytes and given to the C library, which passes
    // them on without interpreting them.
    FILE *File = std::fopen(FileNameToBytes(Path).constData(), "wb");
    ASSERT_NE(File, nullptr) << Path.toStdString();
    EXPECT_EQ(std::fwrite(Bytes.constData(), 1, std::size_t(Bytes.size()), File), std::size_t(Bytes.size()));
    std::fclose(File);
}
QByteArray ReadByName(const QString &Path)
{
    FILE *File = std::fopen(FileNameToBytes(Path).constData(), "rb");
    // An assertion cannot be used in a function that returns a value, so a missing file yields a
    // text that no expected content equals, and the comparison in the test fails.
    if (!File)
        return "<missing>";
    QByteArray Bytes;
    char Buffer[4096];
    for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0;)
        Bytes.append(Buffer, qsizetype(Got));
    std::fclose(File);
    return Bytes;
}

// The body's background attribute of a page.
QByteArray BackgroundOf(const QByteArray &Page)
{
    // Returns what stands between the quotes, still encoded as the page has it. The result is
    // empty when the body tag has no background.
    const QByteArray Start = "<body background=\"";
    const qsizetype At = Page.indexOf(Start);
    if (At < 0)
        return {};
    const qsizetype From = At + Start.size();
    return Page.mid(From, Page.indexOf('"', From) - From);
}

TEST_F(WebPublisherTest, AChosenBackgroundIsEncodedAndLandsInTheFolder)
{
    // A name with "#", a blank and a byte that is not UTF-8: as raw text it would end the link at
    // the "#" or not be ASCII at all.
    const QString Hostile = FileNameFromBytes("bg #1 \xFF.png");
    struct Case
    {
        const char *What;
        QString File;      // where the chosen file lies
        QByteArray Link;   // what the page refers to
        QString Published; // the file the link reaches, in the folder
    };
    // The link is percent-encoded byte by byte: a blank becomes %20, "#" becomes %23 and the lone
    // byte %FF, while the slash of a subfolder stays. In the second case p0.png would be published
    // as p0.jpg too, and the background keeps that name.
    const Case Cases[] = {
        {"outside the folder: copied in under its own name", Sources + "/" + Hostile, "bg%20%231%20%FF.png",
         Hostile},
        {"named like a picture's output: the picture steps aside", Sources + "/back/p0.jpg", "p0.jpg",
         "p0.jpg"},
        {"inside the folder: used where it is", Out + "/my art/bg.png", "my%20art/bg.png", "my art/bg.png"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        // Removed before the folders are made, because in the last case the chosen file itself
        // lies inside the output folder.
        QDir(Out).removeRecursively();
        QDir().mkpath(QFileInfo(C.File).path());
        // No image data, so the file can arrive unchanged only if it is copied without being
        // decoded. The link at its end makes the content different for each case.
        const QByteArray Bytes = "not even a picture: the file goes out byte for byte " + C.Link;
        WriteByName(C.File, Bytes);
        Options.UseBackgroundImage = true;
        Options.BackgroundImage = C.File;
        // BackgroundImage is the text for the page and BackgroundFile says that it names a chosen
        // file. With the second one set, the file is copied where needed and its name encoded.
        Options.BackgroundFile = C.File;
        const TWebPublishResult Result = Publish(Tiny(2));
        EXPECT_TRUE(Result.Complete);
        EXPECT_TRUE(Result.Messages.isEmpty()) << Result.Messages.join('\n').toStdString();
        const QByteArray Page = Checked.Pages.value("myphotos.html");
        EXPECT_EQ(BackgroundOf(Page), C.Link);
        // Follows the link as a browser would, by decoding it first; the next line reads the same
        // file under the name expected for it.
        EXPECT_EQ(ReadByName(Out + "/" + FileNameFromBytes(QByteArray::fromPercentEncoding(C.Link))), Bytes);
        EXPECT_EQ(ReadByName(Out + "/" + C.Published), Bytes);
        // The chosen file stays as it was, also where the published file and the chosen one are
        // the same.
        EXPECT_EQ(ReadByName(C.File), Bytes);
        // A picture and a thumbnail for each of the two entries. The background is not counted
        // among them.
        EXPECT_EQ(Checked.Pictures.size(), 4u);
    }
    // A file of the user's already in the folder under that name is kept: the copy takes another
    // name. A copy of the same bytes from an earlier publishing is used again.
    {
        SCOPED_TRACE("a file of that name already in the folder");
        QDir(Out).removeRecursively();
        QDir().mkpath(Out);
        const QString Chosen = Sources + "/paper.png";
        WriteByName(Chosen, "the chosen background");
        // Same name but different content: it cannot be an earlier copy, so the publisher has to
        // leave it alone and go on to "paper_2.png".
        WriteByName(Out + "/paper.png", "the user's own file");
        Options.BackgroundImage = Chosen;
        Options.BackgroundFile = Chosen;
        Publish(Tiny(1));
        EXPECT_EQ(ReadByName(Out + "/paper.png"), "the user's own file");
        EXPECT_EQ(BackgroundOf(Checked.Pages.value("myphotos.html")), "paper_2.png");
        EXPECT_EQ(ReadByName(Out + "/paper_2.png"), "the chosen background");
        // Published again without clearing the folder. The copy of the first time has the same
        // bytes and is used again, or each publishing would add another file.
        Publish(Tiny(1));
        EXPECT_EQ(BackgroundOf(Checked.Pages.value("myphotos.html")), "paper_2.png");
        EXPECT_FALSE(QFile::exists(Out + "/paper_3.png"));
    }
    // Text the user typed is not a file of ours: it goes out as typed, nothing is copied.
    QDir(Out).removeRecursively();
    // An empty BackgroundFile marks the text as typed, so the blank and the "#" reach the page
    // unencoded.
    Options.BackgroundFile.clear();
    Options.BackgroundImage = "http://example.org/bg #1.png";
    Publish(Tiny(1));
    EXPECT_EQ(BackgroundOf(Checked.Pages.value("myphotos.html")), "http://example.org/bg #1.png");
    // The page, one picture and its thumbnail, and nothing for the background.
    EXPECT_EQ(QDir(Out).entryList(QDir::Files).size(), 3);
}

TEST_F(WebPublisherTest, APageNameOrFolderThatCannotTakeThePagesWritesNothing)
{
    const QString Invalid = "\r\nThe page name is a file name without a folder, like myphotos.html";
    struct Case
    {
        const char *What;
        QString PageName;
    };
    // The longest name counts with the number it will get. Ten entries at one cell to a page end
    // with "_10.html", 8 bytes, and 248 + 8 = 256 is one more than the usual limit of 255 for a
    // file name.
    const Case Cases[] = {
        {"a folder in the name", "albums/myphotos.html"},
        {"no name before the dot", ".html"},
        {"no name at all", ""},
        {"a last page name past the file system's limit", QString(248, 'n') + ".html"},
    };
    Options.Cols = 1;
    Options.Rows = 1;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        QDir(Out).removeRecursively();
        Options.PageName = C.PageName;
        // Called directly, since there is no folder for the fixture's Publish to examine.
        const TWebPublishResult Result = TWebPublisher().Publish(Options, Tiny(10));
        EXPECT_EQ(Result.Messages, QStringList("Invalid page name " + C.PageName + Invalid));
        EXPECT_FALSE(Result.Complete);
        // The name is checked before anything is created, so a refused publishing leaves no empty
        // folder.
        EXPECT_FALSE(QFileInfo::exists(Out)) << "written before the name was checked";
    }
    // 249 bytes of name still take "_10.html".
    Options.PageName = QString(246, 'n') + ".html";
    // 246 letters and the 8 bytes of "_10.html" make 254, which fits.
    EXPECT_TRUE(TWebPublisher().Publish(Options, Tiny(10)).Complete);

    // A folder the user may not write into: one message, not one per picture and page.
    Options.PageName = "myphotos.html";
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
    // The folder can be listed and entered but not written into.
    QFile::setPermissions(Out, QFile::ReadOwner | QFile::ExeOwner);
    // Permission bits do not stop the superuser, so the attempt is made inside AsPlainUser; run as
    // root without it, the publishing would succeed.
    AsPlainUser([&] {
        const TWebPublishResult Result = TWebPublisher().Publish(Options, Tiny(3));
        EXPECT_EQ(Result.Messages, QStringList("Cannot write into folder " + Out));
    });
    // The right to write is given back so that the temporary folder can be emptied at the end.
    QFile::setPermissions(Out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Names that would break a page or a link, and pictures published into their own folder: every
// page stays sound, every link leads to its file, and no source is touched.
TEST_F(WebPublisherTest, HostileNamesPublishedIntoTheirOwnFolder)
{
    const QStringList Names = {"<script>alert(1)<\\script>.jpg",
                               "x&lt;y.jpg",
                               "say \"cheese\".jpg",
                               "it's.jpg",
                               "fish & chips.jpg",
                               "#1.jpg",
                               "100%.jpg",
                               "a b?c=d.jpg",
                               QString::fromUtf8("caf\xC3\xA9 \xE6\x97\xA5.jpg"),
                               "a.jpg",
                               "a.png",
                               "A.gif",
                               "tm_a.jpg"};
    std::vector<TAlbumEntry> Entries;
    QMap<QString, QByteArray> Before;
    for (const QString &Name : Names) {
        // Qt reads GIF files but has no writer for them, so A.gif gets PNG content. The publisher
        // goes by the content, as the table of copied pictures shows.
        const QString Format = Name.section('.', -1).toUpper();
        Entries.push_back({Write(Name, 40, 30, Format == "GIF" ? "PNG" : nullptr), QString(), 0});
        Before[Name] = ReadWhole(Sources + '/' + Name);
    }
    // Source and target are now one folder, and Out changes along with it because Publish examines
    // Out.
    Options.Folder = Sources;
    Out = Sources;
    // The second round finds the output of the first in the folder and must arrive at the same
    // names again, not at higher numbers.
    for (const int Caption : {0, 1}) {
        SCOPED_TRACE(Caption);
        Options.CaptionOption = Caption;
        const TWebPublishResult Result = Publish(Entries);
        EXPECT_TRUE(Result.Complete);
        EXPECT_TRUE(Result.Messages.isEmpty()) << Result.Messages.join('\n').toStdString();
        EXPECT_EQ(Result.Cells, Names.size());
        // One picture and one thumbnail for each entry. A smaller number would mean that two
        // entries had been given the same file.
        EXPECT_EQ(Checked.Pictures.size(), 2 * Names.size());
        for (const QString &Name : Names)
            EXPECT_EQ(ReadWhole(Sources + '/' + Name), Before[Name]) << Name.toStdString();
        // The other side of the same rule: no output may carry the name of a source, even where
        // the source was left unchanged.
        for (const QString &Name : Checked.Pictures.keys())
            EXPECT_FALSE(Names.contains(Name)) << Name.toStdString();
    }
    // The pages are joined because it does not matter here on which one an entry stands.
    const QByteArray Page = QList<QByteArray>(Checked.Pages.values()).join();
    // In a link the angle brackets, parentheses and the backslash are percent-encoded, so the name
    // can neither close the attribute nor open a tag. The "_2" comes from the source that already
    // holds the plain name.
    EXPECT_TRUE(Page.contains("href=\"%3Cscript%3Ealert%281%29%3C%5Cscript%3E_2.jpg\""));
    EXPECT_TRUE(Page.contains("href=\"100%25_2.jpg\""));
    EXPECT_TRUE(Page.contains("href=\"caf%C3%A9%20%E6%97%A5_2.jpg\""));
    // a.jpg is a source, so it becomes a_2.jpg and a.png a_3.jpg; tm_a.jpg steps over both thumbnails.
    EXPECT_TRUE(Page.contains("src=\"tm_a_3.jpg\""));
    EXPECT_TRUE(Page.contains("href=\"tm_a_4.jpg\""));
    // In a caption the name is escaped as HTML instead: its "&" becomes "&amp;", so the reader
    // sees the literal "x&lt;y" of the file name and not "x<y".
    EXPECT_TRUE(Page.contains("<BR>x&amp;lt;y_2.jpg</a>"));
    EXPECT_TRUE(Page.contains("<BR>say &quot;cheese&quot;_2.jpg</a>"));
}

} // namespace
