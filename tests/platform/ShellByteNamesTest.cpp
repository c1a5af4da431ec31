// Names that are not valid UTF-8 beside their look-alikes: the namespace, its commands and the
// watcher reach the named item and never the other one.
#include "common/LookAlikeNames.h"
#include "common/ShellTestTree.h"
#include "platform/shell/ShellCommands.h"
#include "platform/shell/ShellFolder.h"
#include "platform/watch/ChangeNotification.h"

#include <gtest/gtest.h>

namespace {

// In Pictures: the raw-named folder holds a subfolder "inner" and a file "raw.txt"; its look-alike
// holds only "look.txt", so a lossy path shows up as the wrong contents and no subfolder.
class ShellByteNames : public ::testing::Test
{
protected:
    ShellTestTree Tree;
    std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder();
    QByteArray Pictures = FileNameToBytes(Tree.Path("home/Pictures"));

    void MakePair(const TLookAlikeName &Case)
    {
        MakeFolderBytes(Pictures + '/' + Case.Raw);
        MakeFolderBytes(Pictures + '/' + Case.Raw + "/inner");
        WriteFileBytes(Pictures + '/' + Case.Raw + "/raw.txt", "raw");
        MakeFolderBytes(Pictures + '/' + Case.LookAlike());
        WriteFileBytes(Pictures + '/' + Case.LookAlike() + "/look.txt", "look");
    }

    QString RawPath(const TLookAlikeName &Case) const { return FileNameFromBytes(Pictures + '/' + Case.Raw); }

    ItemIDListPtr Parse(const QString &Path)
    {
        return ItemIDListPtr(Desktop->ParseDisplayName(nullptr, Path, nullptr));
    }

    static QStringList ChildNames(ShellFolder &Folder)
    {
        QStringList Names;
        std::unique_ptr<EnumIDList> Items =
            Folder.EnumObjects(nullptr, SHCONTF::FOLDERS | SHCONTF::NONFOLDERS);
        while (Items) {
            ItemIDListPtr Item(Items->Next());
            if (!Item)
                break;
            Names << Folder.GetDisplayNameOf(Item.get(), SHGDN::NORMAL);
        }
        Names.sort();
        return Names;
    }
};

TEST_F(ShellByteNames, FoldersAreListedOpenedAndComparedByTheirBytes)
{
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        SCOPED_TRACE(Case.What);
        MakePair(Case);
        ItemIDListPtr Raw = Parse(RawPath(Case));
        ItemIDListPtr Look = Parse(FileNameFromBytes(Pictures + '/' + Case.LookAlike()));
        ASSERT_TRUE(Raw && Look);
        EXPECT_NE(Desktop->CompareIDs(Raw.get(), Look.get()), 0);
        EXPECT_EQ(FileNameToBytes(SHGetPathFromIDList(Raw.get())), Pictures + '/' + Case.Raw);
        EXPECT_EQ(FileNameToBytes(Desktop->GetDisplayNameOf(Raw.get(), SHGDN::FORPARSING)),
                  Pictures + '/' + Case.Raw);
        // The name shows as it looks; the folder opens as itself, with its own subfolder.
        EXPECT_EQ(Desktop->GetDisplayNameOf(Raw.get(), SHGDN::NORMAL), FileNameForDisplay(Case.Name()));
        std::shared_ptr<ShellFolder> Folder = Desktop->BindToObject(Raw.get());
        ASSERT_TRUE(Folder);
        EXPECT_EQ(ChildNames(*Folder), QStringList({"inner", "raw.txt"}));
        EXPECT_TRUE(Desktop->GetAttributesOf(Raw.get(), SFGAO::HASSUBFOLDER) & SFGAO::HASSUBFOLDER);
        EXPECT_FALSE(Desktop->GetAttributesOf(Look.get(), SFGAO::HASSUBFOLDER) & SFGAO::HASSUBFOLDER);
        // Listed from the parent, the two are two items in a stable order.
        std::shared_ptr<ShellFolder> Parent = Desktop->BindToObject(Parse(Tree.Path("home/Pictures")).get());
        ASSERT_TRUE(Parent);
        std::vector<ItemIDListPtr> Items;
        std::unique_ptr<EnumIDList> Enum = Parent->EnumObjects(nullptr, SHCONTF::FOLDERS);
        while (ItemIDList *Item = Enum->Next())
            Items.emplace_back(Item);
        std::vector<QByteArray> Paths;
        for (std::size_t I = 0; I < Items.size(); ++I) {
            Paths.push_back(FileNameToBytes(Parent->GetDisplayNameOf(Items[I].get(), SHGDN::FORPARSING)));
            for (std::size_t J = 0; J < Items.size(); ++J)
                EXPECT_EQ(Parent->CompareIDs(Items[I].get(), Items[J].get()) == 0, I == J);
        }
        EXPECT_NE(std::find(Paths.begin(), Paths.end(), Pictures + '/' + Case.Raw), Paths.end());
        EXPECT_NE(std::find(Paths.begin(), Paths.end(), Pictures + '/' + Case.LookAlike()), Paths.end());
    }
}

TEST_F(ShellByteNames, RenameMovesTheNamedFolderOnly)
{
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        SCOPED_TRACE(Case.What);
        MakePair(Case);
        ItemIDListPtr Raw = Parse(RawPath(Case));
        ASSERT_TRUE(Raw);
        std::shared_ptr<ShellFolder> Parent = Desktop->BindToObject(Parse(Tree.Path("home/Pictures")).get());
        const ItemIDList *Last = NextItemID(NextItemID(Raw.get()));
        // Handed back as it is shown, the name is left alone, not renamed to its look-alike.
        ItemIDListPtr Same(Parent->SetNameOf(nullptr, Last, FileNameForDisplay(Case.Name())));
        EXPECT_TRUE(Same);
        EXPECT_TRUE(ExistsBytes(Pictures + '/' + Case.Raw + "/raw.txt"));
        const QString NewName = QStringLiteral("renamed ") + Case.What;
        ItemIDListPtr Renamed(Parent->SetNameOf(nullptr, Last, NewName));
        ASSERT_TRUE(Renamed);
        EXPECT_TRUE(ExistsBytes(Pictures + '/' + NewName.toUtf8() + "/raw.txt"));
        EXPECT_FALSE(ExistsBytes(Pictures + '/' + Case.Raw));
        EXPECT_TRUE(ExistsBytes(Pictures + '/' + Case.LookAlike() + "/look.txt"));
        // And back again, to the raw bytes.
        ItemIDListPtr Back(Parent->SetNameOf(nullptr, Renamed.get(), Case.Name()));
        ASSERT_TRUE(Back);
        EXPECT_TRUE(ExistsBytes(Pictures + '/' + Case.Raw + "/raw.txt"));
    }
}

TEST_F(ShellByteNames, CommandsReachTheNamedItem)
{
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        SCOPED_TRACE(Case.What);
        MakePair(Case);
        ItemIDListPtr Raw = Parse(RawPath(Case));
        std::shared_ptr<ShellFolder> Parent = Desktop->BindToObject(Parse(Tree.Path("home/Pictures")).get());
        const ItemIDList *Lists[] = {NextItemID(NextItemID(Raw.get()))};
        std::unique_ptr<ShellContextMenu> Menu = Parent->GetUIObjectOf(nullptr, Lists);
        ASSERT_TRUE(Menu);
        Tree.Opened.clear();
        Tree.Properties.clear();
        EXPECT_TRUE(Menu->InvokeCommand("open", nullptr));
        ASSERT_EQ(Tree.Opened.size(), 1);
        EXPECT_EQ(QUrl(Tree.Opened.first()).toEncoded(),
                  "file://" + (Pictures + '/' + Case.Raw).toPercentEncoding("/"));
        EXPECT_TRUE(Menu->InvokeCommand("properties", nullptr));
        EXPECT_EQ(Tree.Properties, QStringList{RawPath(Case)});
        EXPECT_TRUE(Menu->InvokeCommand("delete", nullptr));
        EXPECT_FALSE(ExistsBytes(Pictures + '/' + Case.Raw));
        EXPECT_TRUE(ExistsBytes(Pictures + '/' + Case.LookAlike() + "/look.txt"));
        const QByteArray Trashed = FileNameToBytes(Tree.Path("share/Trash/files/")) + Case.Raw;
        EXPECT_TRUE(ExistsBytes(Trashed + "/raw.txt"));
        // QFile reaches only names that are valid UTF-8: the info file is read by its bytes.
        const int Fd =
            open((FileNameToBytes(Tree.Path("share/Trash/info/")) + Case.Raw + ".trashinfo").constData(),
                 O_RDONLY);
        ASSERT_GE(Fd, 0);
        char Buffer[512] = {};
        const ssize_t Read = read(Fd, Buffer, sizeof Buffer - 1);
        close(Fd);
        EXPECT_TRUE(QByteArray(Buffer, int(Read))
                        .contains("Path=" + (Pictures + '/' + Case.Raw).toPercentEncoding("/")));
    }
}

// A volume mounted on a folder whose name is not valid UTF-8 comes from Qt under its look-alike's
// path; its own mount point is found by its bytes, and a root that two mount points decode to
// stands for neither.
TEST(ByteNamesVolumes, MountPointIsFoundByItsBytes)
{
    const std::vector<QByteArray> Table{"/",
                                        "/media/ann/caf\xE9",
                                        "/media/ann/caf\xE9",
                                        "/mnt/one\xFF",
                                        "/mnt/one\xFE",
                                        "/mnt/real\xEF\xBF\xBD",
                                        "/media/ann/plain"};
    const struct
    {
        const char *What;
        QString Root;
        QByteArray Expected; // empty: no volume
    } Cases[] = {
        {"raw mount point, mounted on twice", QString::fromUtf8("/media/ann/caf\xEF\xBF\xBD"),
         "/media/ann/caf\xE9"},
        {"two mount points alike", QString::fromUtf8("/mnt/one\xEF\xBF\xBD"), ""},
        {"not mounted", QString::fromUtf8("/mnt/none\xEF\xBF\xBD"), ""},
        {"valid UTF-8 mount point", QStringLiteral("/media/ann/plain"), "/media/ann/plain"},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(FileNameToBytes(MountPointByBytes(Case.Root, Table)), Case.Expected) << Case.What;
    // A mount point that really holds U+FFFD, beside one that only looks like it.
    EXPECT_EQ(FileNameToBytes(MountPointByBytes(QString::fromUtf8("/mnt/real\xEF\xBF\xBD"), Table)),
              "/mnt/real\xEF\xBF\xBD");
    EXPECT_TRUE(MountPointByBytes(QString::fromUtf8("/mnt/real\xEF\xBF\xBD"),
                                  {"/mnt/real\xEF\xBF\xBD", "/mnt/real\x80"})
                    .isEmpty());
}

TEST(ByteNamesWatch, TheNamedFolderIsWatchedNotItsLookAlike)
{
    using TWait = TChangeNotification::TWaitResult;
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        SCOPED_TRACE(Case.What);
        TByteNamesTempDir Temp;
        const QByteArray Root = FileNameToBytes(Temp.path());
        MakeFolderBytes(Root + '/' + Case.Raw);
        MakeFolderBytes(Root + '/' + Case.LookAlike());
        for (const bool Subtree : {false, true}) {
            const QByteArray Watched = Subtree ? Root : Root + '/' + Case.Raw;
            TChangeNotification Watch(FileNameFromBytes(Watched), Subtree, FILE_NOTIFY_CHANGE::FILE_NAME);
            ASSERT_TRUE(Watch.IsValid());
            if (!Subtree) {
                WriteFileBytes(Root + '/' + Case.LookAlike() + "/other.txt", "x");
                EXPECT_EQ(Watch.Wait(100), TWait::Timeout);
            }
            WriteFileBytes(Root + '/' + Case.Raw + (Subtree ? "/deep.txt" : "/new.txt"), "x");
            EXPECT_EQ(Watch.Wait(500), TWait::Signalled) << (Subtree ? "subtree" : "folder");
        }
    }
}

} // namespace
