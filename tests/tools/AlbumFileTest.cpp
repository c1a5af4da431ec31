/*
 * Pins the album file format byte by byte and checks that reading and writing agree on its limits.
 * An album is a 67-byte header of fixed-width fields, a 1000-byte version block and then the
 * entries, each a rotation byte, a path, a tab, a caption and CR LF. The tests build such bytes by
 * hand or from settings, pass them through Parse, Load, Bytes or Save, and expect an EAlbumFile
 * that names the file and the reason when something does not fit. A refused save must leave the
 * file on disk as it was.
 */
#include "tools/AlbumFile.h"

#include "platform/files/FileNames.h"
#include "tests/common/QtPrinters.h"
#include "tests/common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Has to describe the same values as SampleHeader(), since one is checked against the other;
// Italic is left at its default, which is written as "0".
TAlbumSettings SampleSettings()
{
    TAlbumSettings Settings;
    Settings.Rows = 3;
    Settings.Cols = 2;
    Settings.Border = 100;
    Settings.PrintFrames = true;
    Settings.CaptionOption = 2;
    Settings.FontName = "Arial";
    Settings.FontSize = 8;
    Settings.FontColor = 0;
    Settings.Bold = true;
    return Settings;
}

// Fields are padded on the left with blanks. By offset: rows 0, columns 3, border 6, frames 9,
// caption option 10, font name 11 (40 bytes), font size 51, colour 53 (12 bytes), bold 65, italic
// 66. The widths add up to 3+3+3+1+1+40+2+12+1+1 = 67. The border of 100 fills its field, so it
// follows the columns without a blank: "  2100".
QByteArray SampleHeader()
{
    return "  3  2100" + QByteArray("1") + "2" + QByteArray(35, ' ') + "Arial" + " 8" + QByteArray(11, ' ') +
           "0" + "1" + "0";
}

TEST(AlbumFileTest, OneEntryIsWrittenByteForByte)
{
    const QByteArray Header = SampleHeader();
    ASSERT_EQ(Header.size(), 67);
    EXPECT_EQ(TAlbumFile::HeaderBytes(SampleSettings()), Header);

    const TAlbumContents Album{SampleSettings(), {{"/pictures/a.jpg", "Summer", 0}}};
    // The rotation byte is built as QByteArray(1, '\0') because a zero inside a plain string
    // literal would end the text there.
    const QByteArray Expected =
        Header + "7.80" + QByteArray(996, ' ') + QByteArray(1, '\0') + "/pictures/a.jpg\tSummer\r\n";
    EXPECT_EQ(TAlbumFile::Bytes(Album, "x.alb"), Expected);
}

TEST(AlbumFileTest, RoundTripKeepsRotationsCaptionsAndNameBytes)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("round.alb");
    TAlbumContents Album;
    Album.Settings = SampleSettings();
    Album.Settings.FontName = QString::fromUtf8("Déjà Vu Sans");
    Album.Settings.FontColor = 0x00FF8040;
    Album.Settings.Italic = true;
    // The four entries cover each rotation from 0 to 3, an empty caption, text beyond ASCII and a
    // path that is not valid UTF-8.
    Album.Entries = {{"/p/a.jpg", "", 0},
                     {"/p/b.png", QString::fromUtf8("Crème brûlée"), 1},
                     {FileNameFromBytes("/p/caf\xE9.gif"), "raw byte name", 2},
                     {"/p/d.bmp", "last", 3}};
    TAlbumFile::Save(Name, Album);
    const TAlbumContents Read = TAlbumFile::Load(Name);
    EXPECT_EQ(Read.Settings, Album.Settings);
    EXPECT_EQ(Read.Entries, Album.Entries);
    // The name keeps its own byte, not the bytes of a replacement character.
    EXPECT_TRUE(ReadBytes(Name).contains("/p/caf\xE9.gif\t"));
}

TEST(AlbumFileTest, FileWithoutTheSevenMarkHasNoRotationBytes)
{
    // The version starts with 6, so each path follows the previous line break directly. Reading a
    // rotation here would swallow the leading '/' of the path.
    const QByteArray Bytes =
        SampleHeader() + "6.00" + QByteArray(996, ' ') + "/p/a.jpg\tone\r\n/p/b.jpg\ttwo\r\n";
    const TAlbumContents Read = TAlbumFile::Parse(Bytes, "old.alb");
    const std::vector<TAlbumEntry> Expected{{"/p/a.jpg", "one", 0}, {"/p/b.jpg", "two", 0}};
    EXPECT_EQ(Read.Entries, Expected);
}

// A font name in some other code page than UTF-8 names no font here and would not fit its field once
// decoded: the album opens with the default font, and saves again.
TEST(AlbumFileTest, AFontNameThatIsNotUtf8KeepsTheDefaultFont)
{
    QByteArray Header = SampleHeader();
    // The replacement is 30 + 10 = 40 bytes, the width of the font field, so the fields after it
    // keep their offsets.
    Header.replace(11, 40, QByteArray(30, ' ') + QByteArray(10, '\xE9'));
    const TAlbumContents Read = TAlbumFile::Parse(Header + "7.80" + QByteArray(996, ' '), "latin.alb");
    EXPECT_EQ(Read.Settings.FontName, TAlbumSettings().FontName);
    EXPECT_EQ(Read.Settings.Rows, 3);
    EXPECT_NO_THROW(TAlbumFile::Bytes(Read, "latin.alb"));
}

TEST(AlbumFileTest, MalformedFilesAreRefusedNamingTheFile)
{
    const QByteArray Version = "7.80" + QByteArray(996, ' ');
    const QByteArray Good = SampleHeader() + Version;
    // The shortest entry there is: rotation, an empty path, TAB, an empty caption, CR LF.
    const auto EmptyEntries = [](int Count) { return QByteArray(1, '\0').append("\t\r\n").repeated(Count); };
    // Overwrites as many bytes as Field holds, so the header keeps its length and the one field is
    // the only thing wrong with it.
    const auto WithHeader = [&](int At, const QByteArray &Field) {
        QByteArray Bytes = Good;
        Bytes.replace(At, Field.size(), Field);
        return Bytes;
    };
    // Says is a part of the message expected, which makes sure that a case is refused for its own
    // reason and not for another fault met earlier. In the NUL case the length 13 is given
    // explicitly (6 + 1 + 6), since the text would otherwise end at the NUL.
    const struct
    {
        const char *What;
        QByteArray Bytes;
        const char *Says;
    } Cases[] = {
        {"rows not a number", WithHeader(0, "  x"), "not a number"},
        {"no rows", WithHeader(0, "  0"), "outside 1..6"},
        {"seven rows", WithHeader(0, "  7"), "outside 1..6"},
        {"seven columns", WithHeader(3, "  7"), "outside 1..6"},
        {"border not a number", WithHeader(6, "1-0"), "not a number"},
        {"blank font size", WithHeader(51, "  "), "not a number"},
        {"colour not a number", WithHeader(53, "      12ab34"), "not a number"},
        {"caption option 5", WithHeader(10, "5"), "outside 0..2"},
        {"header cut short", Good.left(40), "cut short"},
        {"version block cut short", Good.left(500), "cut short"},
        {"rotation above 3", Good + QByteArray(1, '\4') + "/a.jpg\tc\r\n", "rotation 4"},
        {"path without its tab", Good + QByteArray(1, '\0') + "/a.jpg", "cut short"},
        {"caption without its CR", Good + QByteArray(1, '\0') + "/a.jpg\tcap", "cut short"},
        {"line feed missing at the end", Good + QByteArray(1, '\0') + "/a.jpg\tcap\r", "cut short"},
        {"NUL byte in a path", Good + QByteArray(1, '\0') + QByteArray("/a.jpg\0/b.jpg", 13) + "\tc\r\n",
         "entry 1 holds a NUL byte"},
        {"path over 2000 bytes", Good + QByteArray(1, '\0') + QByteArray(2001, 'p') + "\tc\r\n",
         "longer than 2000"},
        {"more entries than an album holds", Good + EmptyEntries(TAlbumFile::kMaxEntries + 1),
         "at most 100000 entries"},
        // Entries the writer refuses, since they would split when read back.
        {"path holding a line break", Good + QByteArray(1, '\0') + "/a\r\n.jpg\tc\r\n", "tab or a line break"},
        {"caption holding a tab", Good + QByteArray(1, '\0') + "/a.jpg\tc\td\r\n", "tab or a line break"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        try {
            TAlbumFile::Parse(Case.Bytes, "/albums/bad.alb");
            // Parse returning at all is the failure. It is recorded without leaving the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const EAlbumFile &Error) {
            const std::string Text = Error.what();
            EXPECT_NE(Text.find("/albums/bad.alb"), std::string::npos) << Text;
            EXPECT_NE(Text.find(Case.Says), std::string::npos) << Text;
        }
    }
    // A path of exactly 2000 bytes is still an album.
    EXPECT_NO_THROW(
        TAlbumFile::Parse(Good + QByteArray(1, '\0') + QByteArray(2000, 'p') + "\t\r\n", "ok.alb"));
    // The limit itself is allowed: kMaxEntries entries load, and one more, in the table above, is
    // refused.
    EXPECT_EQ(TAlbumFile::Parse(Good + EmptyEntries(TAlbumFile::kMaxEntries), "ok.alb").Entries.size(),
              std::size_t(TAlbumFile::kMaxEntries));
}

TEST(AlbumFileTest, SavesThatCannotBeReadBackAreRefusedAndLeaveTheOldFile)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("kept.alb");
    WriteBytes(Name, "old album");
    // Starts each case from an album that can be saved and applies one change, so the refusal can
    // come from that change alone.
    const auto With = [](auto Change) {
        TAlbumContents Album{SampleSettings(), {{"/p/a.jpg", "cap", 1}}};
        Change(Album);
        return Album;
    };
    // Lengths count in UTF-8 bytes, not characters: 21 letters U+00E9 take 42 bytes and exceed the
    // 40-byte field. In the long-line case the path takes 8 bytes and tab, CR and LF take 3, so a
    // caption of 1990 makes 2001.
    const struct
    {
        const char *What;
        TAlbumContents Album;
        const char *Says;
    } Cases[] = {
        {"font name of 41 bytes", With([](TAlbumContents &A) { A.Settings.FontName = QString(41, 'F'); }),
         "font name"},
        {"font name of 42 UTF-8 bytes",
         With([](TAlbumContents &A) { A.Settings.FontName = QString(21, QChar(0xE9)); }), "font name"},
        {"tab in a path", With([](TAlbumContents &A) { A.Entries[0].Path = "/p/a\tb.jpg"; }),
         "tab or a line break"},
        {"CR in a caption", With([](TAlbumContents &A) { A.Entries[0].Caption = "a\rb"; }),
         "tab or a line break"},
        {"LF in a caption", With([](TAlbumContents &A) { A.Entries[0].Caption = "a\nb"; }),
         "tab or a line break"},
        {"line of 2001 bytes",
         With([](TAlbumContents &A) { A.Entries[0].Caption = QString(2001 - 3 - 8, 'c'); }),
         "longer than 2000"},
        {"more entries than an album holds", With([](TAlbumContents &A) {
             // Copied out first, because the resize may move the storage that the first entry
             // lives in.
             const TAlbumEntry First = A.Entries[0];
             A.Entries.resize(TAlbumFile::kMaxEntries + 1, First);
         }),
         "at most 100000 entries"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        try {
            TAlbumFile::Save(Name, Case.Album);
            ADD_FAILURE() << "saved";
        } catch (const EAlbumFile &Error) {
            const std::string Text = Error.what();
            EXPECT_NE(Text.find(Name.toStdString()), std::string::npos) << Text;
            EXPECT_NE(Text.find(Case.Says), std::string::npos) << Text;
        }
        // Checked after each case, so a save that had already touched the file before refusing
        // would be caught.
        EXPECT_EQ(ReadBytes(Name), "old album");
    }
    // The longest line that fits, and a 40-byte font name, are saved.
    EXPECT_NO_THROW(TAlbumFile::Save(Name, With([](TAlbumContents &A) {
                                         // 20 letters of 2 bytes each fill the 40-byte font field
                                         // exactly.
                                         A.Settings.FontName = QString(20, QChar(0xE9));
                                         // 1989 bytes of caption, 8 of path and 3 for tab, CR and
                                         // LF give a line of exactly 2000.
                                         A.Entries[0].Caption = QString(2000 - 3 - 8, 'c');
                                     })));
    // Header, version block, rotation byte and line: 3068 bytes. The rotation byte does not count
    // towards the 2000.
    EXPECT_EQ(ReadBytes(Name).size(), 67 + 1000 + 1 + 2000);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"kept.alb"}) << "no temporary file stays";
}

TEST(AlbumFileTest, FailedWriteLeavesTheOldFileAndNamesTheNewOne)
{
    QTemporaryDir Dir;
    // A folder in the way of the file: nothing can be renamed over it.
    const QString Name = Dir.filePath("folder.alb");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.alb"));
    WriteBytes(Dir.filePath("folder.alb/inside"), "kept");
    try {
        TAlbumFile::Save(Name, {SampleSettings(), {{"/p/a.jpg", "", 0}}});
        ADD_FAILURE() << "saved over a folder";
    } catch (const EAlbumFile &Error) {
        EXPECT_NE(std::string(Error.what()).find(Name.toStdString()), std::string::npos) << Error.what();
    }
    EXPECT_EQ(ReadBytes(Dir.filePath("folder.alb/inside")), "kept");
    // Files alone are listed, so the folder in the way does not show; what would show is a
    // temporary file left by the failed save.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{});

    try {
        TAlbumFile::Load(Dir.filePath("missing.alb"));
        ADD_FAILURE() << "read a missing file";
    } catch (const EAlbumFile &Error) {
        EXPECT_NE(std::string(Error.what()).find("missing.alb"), std::string::npos) << Error.what();
    }
}

} // namespace
