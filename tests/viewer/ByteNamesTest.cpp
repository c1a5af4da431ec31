// Names that are not valid UTF-8 beside their look-alikes: the file list, the command line and
// commands on items named by path reach the named file and never the other one. The folder tree, the preview
// and the names kept in text are tried with the tree's and the main window's tests.
#include "common/LookAlikeNames.h"
#include "common/QtPrinters.h"
#include "common/ShellTestTree.h"
#include "viewer/FileList.h"
#include "viewer/Program.h"
#include "viewer/controls/ItemProp.h"

#include <gtest/gtest.h>

namespace {

// The two files of a pair differ in length, "raw" being 3 bytes and "the look-alike" 14. The size
// listed for a name therefore tells which file was really looked up: a raw name that was decoded
// with loss on the way would report 14 or be missing.
TEST(ByteNamesList, EachNameListsItsOwnFile)
{
    TByteNamesTempDir Temp;
    const QByteArray Folder = FileNameToBytes(Temp.path());
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        WriteFileBytes(Folder + '/' + Case.Raw + ".jpg", "raw");
        WriteFileBytes(Folder + '/' + Case.LookAlike() + ".jpg", "the look-alike");
    }
    const std::vector<TFileEntry> Entries = ListFolderFiles(FileNameFromBytes(Folder), "*.jpg;", false);
    // Two rows for each case: a listing that merged a pair, or dropped a name it could not decode,
    // fails here before the names are searched.
    ASSERT_EQ(Entries.size(), 2 * LookAlikeNames().size());
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        for (const auto &[Name, Size] : {std::pair(Case.Name(), 3), std::pair(Case.LookAlikeName(), 14)}) {
            const auto Found = std::find_if(Entries.begin(), Entries.end(), [&](const TFileEntry &Entry) {
                return Entry.Name == Name + ".jpg";
            });
            ASSERT_NE(Found, Entries.end()) << Case.What;
            EXPECT_EQ(Found->Size, Size) << Case.What;
        }
    }
}

// Characters past U+FFFF whose second half lies where raw bytes are carried (U+1F480-U+1F4FF among
// them) are text: listed under a mask and shown as they are.
TEST(ByteNamesList, CharactersPastTheBasicPlaneAreText)
{
    TByteNamesTempDir Temp;
    const QByteArray Folder = FileNameToBytes(Temp.path());
    // The names are written as bytes, so the loop below can compare what the listing gives back
    // with exactly what was put on the disk.
    const QByteArray Names[] = {"\xF0\x9F\x92\xA9.jpg", "\xF0\x9F\x98\x80.jpg", "\xF0\xA0\x82\x80.jpg"};
    for (const QByteArray &Name : Names)
        WriteFileBytes(Folder + '/' + Name, "x");
    const std::vector<TFileEntry> Entries = ListFolderFiles(FileNameFromBytes(Folder), "*.jpg;", false);
    ASSERT_EQ(Entries.size(), std::size(Names));
    for (const TFileEntry &Entry : Entries) {
        const QByteArray Bytes = FileNameToBytes(Entry.Name);
        EXPECT_NE(std::find(std::begin(Names), std::end(Names), Bytes), std::end(Names))
            << Bytes.toHex().constData();
        // These names are valid UTF-8, so the form for display has to equal plain decoding, with
        // no character replaced.
        EXPECT_EQ(FileNameForDisplay(Entry.Name), QString::fromUtf8(Bytes));
    }
}

TEST(ByteNamesCommandLine, ArgumentsKeepTheirBytes)
{
    // The second argument holds a lone byte that is not UTF-8, the last holds the encoded
    // replacement character. Ordinary decoding would turn the first into the second, and the two
    // paths would start alike.
    const QByteArray Arguments[] = {"morvane", "/tmp/caf\xE9/a.jpg", "plain.png", "/tmp/caf\xEF\xBF\xBD"};
    char *Argv[] = {
        const_cast<char *>(Arguments[0].constData()), const_cast<char *>(Arguments[1].constData()),
        const_cast<char *>(Arguments[2].constData()), const_cast<char *>(Arguments[3].constData())};
    const QStringList Parsed = CommandLineArguments(4, Argv);
    // Four arguments go in and three come out: the program's own name is dropped, hence the Index
    // + 1 below.
    ASSERT_EQ(Parsed.size(), 3);
    for (int Index = 0; Index < 3; ++Index)
        EXPECT_EQ(FileNameToBytes(Parsed[Index]), Arguments[Index + 1]);
    // Nine characters are the eight of "/tmp/caf" and the one after them, the part in which the
    // two paths must stay apart.
    EXPECT_NE(Parsed[0].left(9), Parsed[2]);
}

// Runs commands by path in three rounds: a mask that must open every picture, a delete that must
// take one of a pair, and properties of a folder reached through a roundabout path. The tree
// records what was opened or shown, and the disk shows what was deleted.
TEST(ByteNamesCommands, MaskAndNameReachTheNamedItems)
{
    ShellTestTree Tree;
    const QByteArray Pictures = FileNameToBytes(Tree.Path("home/Pictures"));
    auto Command = [](const QString &FileName, TShellCommandMode Mode, const QString &Verb) {
        return ShellItemCommand(FileName, nullptr, {}, 0, Mode, Verb, nullptr, QPoint());
    };
    // The test tree brings a.jpg of its own, which the mask matches as well.
    QStringList Expected{FileNameUrl(Tree.Path("home/Pictures/a.jpg")).toString()};
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        WriteFileBytes(Pictures + '/' + Case.Raw + ".jpg", "raw");
        WriteFileBytes(Pictures + '/' + Case.LookAlike() + ".jpg", "look-alike");
        Expected << FileNameUrl(FileNameFromBytes(Pictures + '/' + Case.Raw + ".jpg")).toString()
                 << FileNameUrl(FileNameFromBytes(Pictures + '/' + Case.LookAlike() + ".jpg")).toString();
    }
    EXPECT_TRUE(Command(Tree.Path("home/Pictures/*.jpg"), TShellCommandMode::NamedVerb, "open"));
    // Both lists are sorted because the order in which a mask opens its files is not part of the
    // check.
    Tree.Opened.sort();
    Expected.sort();
    EXPECT_EQ(Tree.Opened, Expected);

    for (const TLookAlikeName &Case : LookAlikeNames()) {
        EXPECT_TRUE(Command(FileNameFromBytes(Pictures + '/' + Case.Raw + ".jpg"),
                            TShellCommandMode::NamedVerb, "delete"))
            << Case.What;
        EXPECT_FALSE(ExistsBytes(Pictures + '/' + Case.Raw + ".jpg")) << Case.What;
        EXPECT_TRUE(ExistsBytes(Pictures + '/' + Case.LookAlike() + ".jpg")) << Case.What;
    }

    // A path the system resolves first ("." and "..") resolves through the bytes too.
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        MakeFolderBytes(Pictures + '/' + Case.Raw);
        MakeFolderBytes(Pictures + '/' + Case.LookAlike());
        // The inner folder has to exist, since the system follows "inner/.." through real folders.
        MakeFolderBytes(Pictures + '/' + Case.Raw + "/inner");
        for (const QByteArray Tail : {"/.", "/inner/..", "/"}) {
            // The record is shared by the rounds, so it is emptied to hold this command's folder
            // alone.
            Tree.Properties.clear();
            EXPECT_TRUE(Command(FileNameFromBytes(Pictures + '/' + Case.Raw + Tail),
                                TShellCommandMode::Properties, {}))
                << Case.What << Tail.constData();
            // Whatever the tail was, the folder is reported without it and with its raw byte
            // intact.
            EXPECT_EQ(Tree.Properties, QStringList{FileNameFromBytes(Pictures + '/' + Case.Raw)})
                << Case.What << Tail.constData();
        }
    }
}

} // namespace
