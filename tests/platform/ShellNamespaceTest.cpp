/*
 * Checks the shell's folder tree against files on disk: what folders list, how paths and item
 * lists turn into each other, and how renaming, menu commands, trash and icons behave. Each test
 * gets a fresh fixture whose tree is built before the desktop folder is fetched. The test then
 * usually binds a folder from the desktop, by a parsed path or a special folder id, and Children()
 * flattens its items into names and attribute bits to compare. The trash tests mostly call
 * MoveToTrash directly and look at the files and info folders it leaves. The environment and the
 * file-system faults are set through free functions, outside the fixture.
 */
#include "common/LookAlikeNames.h"
#include "common/ShellTestTree.h"
#include "common/TestFiles.h"
#include "platform/files/FileOperations.h"
#include "platform/shell/ShellCommands.h"
#include "platform/shell/ShellFolder.h"

#include <QFileInfo>
#include <QMenu>

#include <linux/magic.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Holds copies of what the tests compare, so a result stays usable after the item list it came
// from is freed.
struct Child
{
    QString Name;
    std::uint32_t Attributes;
};

// A null enumerator gives an empty result, so a test that expects children fails on their names
// and not by a crash here. Next() hands over one raw list at a time and null at the end; each list
// is owned by its loop turn and freed with it.
std::vector<Child> Children(ShellFolder &Folder, std::uint32_t Flags)
{
    std::vector<Child> Result;
    std::unique_ptr<EnumIDList> Items = Folder.EnumObjects(nullptr, Flags);
    if (!Items)
        return Result;
    while (ItemIDList *Raw = Items->Next()) {
        ItemIDListPtr Item(Raw);
        // The mask has all 32 bits set, so no attribute is left out and a test can look at
        // whichever bit it needs.
        Result.push_back({Folder.GetDisplayNameOf(Item.get(), SHGDN::NORMAL),
                          Folder.GetAttributesOf(Item.get(), 0xFFFFFFFF)});
    }
    return Result;
}

// Keeps the order of enumeration, since some tests check that order too.
QStringList Names(const std::vector<Child> &Items)
{
    QStringList Result;
    for (const Child &Item : Items)
        Result << Item.Name;
    return Result;
}

// Takes the first child of that name. A missing child is reported as a failure and the test goes
// on with 0; without the report, a check that a bit is clear would pass for a child that is not
// there.
std::uint32_t AttributesOf(const std::vector<Child> &Items, const QString &Name)
{
    for (const Child &Item : Items) {
        if (Item.Name == Name)
            return Item.Attributes;
    }
    ADD_FAILURE() << "no child " << Name.toStdString();
    return 0;
}

class ShellNamespace : public ::testing::Test
{
protected:
    // Must stay above Desktop: members are built in this order and destroyed in reverse, so the
    // tree exists before the desktop folder is asked for and outlasts this reference to it.
    ShellTestTree Tree;
    std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder();

    // Gives an empty pointer for a path that does not parse. In a call such as
    // BindToObject(Parse(Path).get()) the list is gone at the end of the statement, while the
    // folder bound from it is used further on.
    ItemIDListPtr Parse(const QString &Path)
    {
        return ItemIDListPtr(Desktop->ParseDisplayName(nullptr, Path, nullptr));
    }
};

} // namespace

TEST_F(ShellNamespace, DesktopHoldsComputerHomeTrashAndDesktopEntries)
{
    const std::vector<Child> Items = Children(*Desktop, SHCONTF::FOLDERS | SHCONTF::NONFOLDERS);
    QStringList Found = Names(Items);
    // Stops the test on a wrong count, since the slices below rely on three own items followed by
    // two entries of the desktop folder.
    ASSERT_EQ(Found.size(), 5);
    EXPECT_EQ(Found.mid(0, 3), (QStringList{"Computer", "Home", "Trash"}))
        << "the desktop's own items come first";
    QStringList Entries = Found.mid(3);
    // The order of the two disk entries is not part of this check, so they are sorted first; 'D'
    // comes before 'n'.
    Entries.sort();
    EXPECT_EQ(Entries, (QStringList{"DeskFolder", "note.txt"}));
    EXPECT_TRUE(AttributesOf(Items, "Home") & SFGAO::FILESYSTEM);
    EXPECT_FALSE(AttributesOf(Items, "Computer") & SFGAO::FILESYSTEM) << "Computer is virtual";
    EXPECT_TRUE(AttributesOf(Items, "Computer") & SFGAO::HASSUBFOLDER);
    EXPECT_FALSE(AttributesOf(Items, "note.txt") & SFGAO::FOLDER);
    // Without NONFOLDERS note.txt drops out. One disk entry is left after the three fixed items,
    // so the whole list can be compared without sorting.
    EXPECT_EQ(Names(Children(*Desktop, SHCONTF::FOLDERS)),
              (QStringList{"Computer", "Home", "Trash", "DeskFolder"}));
}

TEST_F(ShellNamespace, ComputerListsTheVolumes)
{
    ItemIDListPtr Computer(SHGetSpecialFolderLocation(nullptr, CSIDL::DRIVES));
    std::shared_ptr<ShellFolder> Drives = Desktop->BindToObject(Computer.get());
    ASSERT_TRUE(Drives);
    const std::vector<Child> Items = Children(*Drives, SHCONTF::FOLDERS);
    EXPECT_EQ(Names(Items), (QStringList{"File System", "Photos"}));
    // A volume differs from a plain folder here: it is marked removable and cannot be renamed,
    // whereas Documents in the home folder can.
    EXPECT_TRUE(AttributesOf(Items, "Photos") & SFGAO::REMOVABLE);
    EXPECT_FALSE(AttributesOf(Items, "Photos") & SFGAO::CANRENAME);
}

TEST_F(ShellNamespace, FolderAttributesFollowTheDisk)
{
    std::shared_ptr<ShellFolder> Home = Desktop->BindToObject(Parse(Tree.Home).get());
    ASSERT_TRUE(Home);
    // The same folder is listed twice: without INCLUDEHIDDEN the dot folder must be missing, and
    // with it the folder must appear and carry HIDDEN.
    const std::vector<Child> Visible = Children(*Home, SHCONTF::FOLDERS);
    EXPECT_FALSE(Names(Visible).contains(".hidden"));
    const std::vector<Child> All = Children(*Home, SHCONTF::FOLDERS | SHCONTF::INCLUDEHIDDEN);
    EXPECT_TRUE(AttributesOf(All, ".hidden") & SFGAO::HIDDEN);
    EXPECT_TRUE(AttributesOf(All, "Pictures") & SFGAO::HASSUBFOLDER);
    EXPECT_FALSE(AttributesOf(All, "Documents") & SFGAO::HASSUBFOLDER);
    EXPECT_TRUE(AttributesOf(All, "Documents") & SFGAO::CANRENAME);
    EXPECT_TRUE(AttributesOf(All, "Documents") & SFGAO::FOLDER);
}

// Where a file system keeps the count, a folder has 2 links plus one for each direct subfolder,
// whose ".." points back to it. So 2 means no subfolder and 3 means one, and HASSUBFOLDER can be
// answered without opening the folder. Elsewhere the number says nothing about subfolders, and the
// folder itself has to be read.
TEST_F(ShellNamespace, SubfoldersAreLookedForWhereTheLinkCountIsNotKept)
{
    // Pictures holds two folders, Documents none; each row plays a file system that reports
    // this link count for every folder.
    struct Case
    {
        const char *What;
        std::uint32_t FileSystem;
        std::uint64_t Links;
        bool Pictures;
        bool Documents;
    };
    // The last two rows report counts that contradict the disk, which shows which source was used:
    // ext4 with 3 makes Documents claim a subfolder it does not have, and tmpfs with 2 makes
    // Pictures deny its two. In the rows before them the answers match the disk whatever the count
    // says.
    const Case Cases[] = {
        {"SMB2 without Unix extensions", SMB2_SUPER_MAGIC, 2, true, false},
        {"CIFS", CIFS_SUPER_MAGIC, 2, true, false},
        {"FUSE", FUSE_SUPER_MAGIC, 2, true, false},
        {"NFS", NFS_SUPER_MAGIC, 2, true, false},
        {"a count of 1 means none is kept", EXT4_SUPER_MAGIC, 1, true, false},
        {"ext4 keeps it: trusted without reading", EXT4_SUPER_MAGIC, 3, true, true},
        {"tmpfs keeps it: trusted without reading", TMPFS_MAGIC, 2, false, false},
    };
    // Bound once and listed again for each row, so a folder object that kept its first answers
    // would fail: Documents has to change from false to true between the two ext4 rows.
    std::shared_ptr<ShellFolder> Home = Desktop->BindToObject(Parse(Tree.Home).get());
    ASSERT_TRUE(Home);
    for (const Case &Row : Cases) {
        // Works on a copy of the current environment and replaces StatFolder alone, so the other
        // settings stay as they were.
        ShellEnvironment Environment = GetShellEnvironment();
        Environment.StatFolder = [&Row](const QByteArray &) {
            return std::optional<FolderLinks>(FolderLinks{Row.Links, Row.FileSystem});
        };
        SetShellEnvironment(Environment);
        const std::vector<Child> Folders = Children(*Home, SHCONTF::FOLDERS);
        // The masked value is the attribute's own bit, which need not be 1, so it becomes a bool
        // before it is compared.
        EXPECT_EQ(bool(AttributesOf(Folders, "Pictures") & SFGAO::HASSUBFOLDER), Row.Pictures) << Row.What;
        EXPECT_EQ(bool(AttributesOf(Folders, "Documents") & SFGAO::HASSUBFOLDER), Row.Documents) << Row.What;
    }
}

TEST_F(ShellNamespace, ChildrenSortFoldersFirstThenByNameWithoutCase)
{
    std::shared_ptr<ShellFolder> Pictures = Desktop->BindToObject(Parse(Tree.Path("home/Pictures")).get());
    ASSERT_TRUE(Pictures);
    // Owns the lists, which have to outlive both the sort and the name lookups after it.
    std::vector<ItemIDListPtr> Items;
    std::unique_ptr<EnumIDList> Enum = Pictures->EnumObjects(nullptr, SHCONTF::FOLDERS | SHCONTF::NONFOLDERS);
    while (ItemIDList *Item = Enum->Next())
        Items.emplace_back(Item);
    // std::sort needs a strict order: A goes first on a negative result alone, and equal items
    // give false both ways round.
    std::sort(Items.begin(), Items.end(), [&](const ItemIDListPtr &A, const ItemIDListPtr &B) {
        return Pictures->CompareIDs(A.get(), B.get()) < 0;
    });
    QStringList Sorted;
    for (const ItemIDListPtr &Item : Items)
        Sorted << Pictures->GetDisplayNameOf(Item.get(), SHGDN::NORMAL);
    // Holiday and Work lead because they are folders. By character code 'B' (0x42) would come
    // before 'a' (0x61), so a.jpg ahead of B.png shows that case is ignored.
    EXPECT_EQ(Sorted, (QStringList{"Holiday", "Work", "a.jpg", "B.png"}));
}

TEST_F(ShellNamespace, PathsParseAndComeBack)
{
    // Besides plain folders and a file, the rows take in a folder inside a hidden one, which
    // parses although a listing would leave its parent out, and "/" itself.
    const QString Cases[] = {
        Tree.Home,
        Tree.Path("home/Pictures/Holiday"),
        Tree.Path("home/.hidden/inner"),
        Tree.Path("home/Desktop/note.txt"),
        Tree.Volume,
        Tree.Path("volume/photos"),
        Tree.Root,
        "/",
    };
    for (const QString &Path : Cases) {
        ItemIDListPtr List = Parse(Path);
        ASSERT_TRUE(List) << Path.toStdString();
        // Both ways back must return exactly the text that went in, so a path can be stored and
        // parsed again without drifting.
        EXPECT_EQ(SHGetPathFromIDList(List.get()), Path);
        EXPECT_EQ(Desktop->GetDisplayNameOf(List.get(), SHGDN::FORPARSING), Path);
    }
    // A missing item, a relative path and an empty text each give no list at all, not a list that
    // stops part of the way.
    EXPECT_FALSE(Parse(Tree.Path("home/missing")));
    EXPECT_FALSE(Parse("relative/path"));
    EXPECT_FALSE(Parse(""));
}

TEST_F(ShellNamespace, PathOfAVolumeGoesThroughItsOwnRoot)
{
    ItemIDListPtr List = Parse(Tree.Path("volume/photos"));
    ASSERT_TRUE(List);
    // The volume stands for its whole mount path in one item. Going through the "/" volume instead
    // would add an item for each folder on the way down, so the count would be above 3.
    EXPECT_EQ(ItemIDCount(List.get()), 3) << "Computer, the volume, photos";
    ItemIDListPtr Home = Parse(Tree.Path("home/Pictures"));
    // The home folder hangs directly below the desktop, so neither Computer nor a volume comes
    // before it.
    EXPECT_EQ(ItemIDCount(Home.get()), 2) << "Home, Pictures";
}

TEST_F(ShellNamespace, SpecialFoldersMapToXdgFoldersOrFail)
{
    struct Case
    {
        int Csidl;
        QString Path; // empty: the folder has no file-system path; "-": no such folder
    };
    // Computer and the trash exist without a path of their own, so they give a list whose path is
    // empty. The ids marked "-" give no list, and callers have to tell these two results apart.
    // DESKTOP and DESKTOPDIRECTORY lead to the same path.
    const Case Cases[] = {
        {CSIDL::DESKTOP, Tree.Path("home/Desktop")},
        {CSIDL::DESKTOPDIRECTORY, Tree.Path("home/Desktop")},
        {CSIDL::PERSONAL, Tree.Path("home/Documents")},
        {CSIDL::PROGRAMS, Tree.Path("share/applications")},
        {CSIDL::DRIVES, ""},
        {CSIDL::BITBUCKET, ""},
        {CSIDL::FONTS, "-"},
        {CSIDL::TEMPLATES, "-"},
        {CSIDL::STARTUP, "-"},
        {CSIDL::CONTROLS, "-"},
        {CSIDL::PRINTERS, "-"},
        {CSIDL::NETWORK, "-"},
        {CSIDL::RECENT, "-"},
    };
    for (const Case &Row : Cases) {
        ItemIDListPtr List(SHGetSpecialFolderLocation(nullptr, Row.Csidl));
        if (Row.Path == "-") {
            EXPECT_FALSE(List) << "CSIDL " << Row.Csidl;
            continue;
        }
        ASSERT_TRUE(List) << "CSIDL " << Row.Csidl;
        EXPECT_EQ(SHGetPathFromIDList(List.get()), Row.Path) << "CSIDL " << Row.Csidl;
    }
    // FONTS failed in the table above while share/fonts did not exist. The same call has to
    // succeed once the folder is made, so a failed lookup must not be remembered.
    QDir().mkpath(Tree.Path("share/fonts"));
    ItemIDListPtr Fonts(SHGetSpecialFolderLocation(nullptr, CSIDL::FONTS));
    EXPECT_TRUE(Fonts) << "a folder that appears is found";
}

// The refusals are tried first, while Jpg still names a file on disk: B.png is taken, "x/y" holds
// a separator and "" is no name. A rename that works returns a new list for the new name, and the
// later check uses that one.
TEST_F(ShellNamespace, RenameNeverReplacesAnItem)
{
    ItemIDListPtr Pictures = Parse(Tree.Path("home/Pictures"));
    std::shared_ptr<ShellFolder> Folder = Desktop->BindToObject(Pictures.get());
    ItemIDListPtr Jpg(Folder->ParseDisplayName(nullptr, "a.jpg", nullptr));
    ASSERT_TRUE(Jpg);
    // A refusal is a null list. The wrapper is there so that a list returned against expectation
    // is still freed.
    EXPECT_FALSE(ItemIDListPtr(Folder->SetNameOf(nullptr, Jpg.get(), "B.png")));
    EXPECT_FALSE(ItemIDListPtr(Folder->SetNameOf(nullptr, Jpg.get(), "x/y")));
    EXPECT_FALSE(ItemIDListPtr(Folder->SetNameOf(nullptr, Jpg.get(), "")));
    ItemIDListPtr Renamed(Folder->SetNameOf(nullptr, Jpg.get(), "c.jpg"));
    ASSERT_TRUE(Renamed);
    EXPECT_EQ(Folder->GetDisplayNameOf(Renamed.get(), SHGDN::NORMAL), "c.jpg");
    EXPECT_TRUE(QFileInfo::exists(Tree.Path("home/Pictures/c.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Tree.Path("home/Pictures/B.png")));
}

// The order matters: delete comes last because it takes away the picture that the other commands
// act on.
TEST_F(ShellNamespace, CommandsOpenDeleteAndShowProperties)
{
    std::shared_ptr<ShellFolder> Pictures = Desktop->BindToObject(Parse(Tree.Path("home/Pictures")).get());
    ItemIDListPtr Jpg(Pictures->ParseDisplayName(nullptr, "a.jpg", nullptr));
    const ItemIDList *Lists[] = {Jpg.get()};
    std::unique_ptr<ShellContextMenu> Menu = Pictures->GetUIObjectOf(nullptr, Lists);
    ASSERT_TRUE(Menu);
    QMenu Popup;
    // Ids may run from 1 to 0x7FFF. The default action carries id 1, and InvokeCommand takes the
    // offset from the first id, so 1 - 1 = 0 is the command that opens the picture.
    ASSERT_TRUE(Menu->QueryContextMenu(Popup, 1, 0x7FFF, CMF::EXPLORE));
    ASSERT_TRUE(Popup.defaultAction());
    EXPECT_EQ(Popup.defaultAction()->data().toInt(), 1);
    EXPECT_TRUE(Menu->InvokeCommand(0, nullptr));
    // Opening hands over a file URL, while the properties command hands over the plain path.
    EXPECT_EQ(Tree.Opened, QStringList{QUrl::fromLocalFile(Tree.Path("home/Pictures/a.jpg")).toString()});
    EXPECT_TRUE(Menu->InvokeCommand("properties", nullptr));
    EXPECT_EQ(Tree.Properties, QStringList{Tree.Path("home/Pictures/a.jpg")});
    EXPECT_FALSE(Menu->InvokeCommand("frobnicate", nullptr));

    EXPECT_TRUE(Menu->InvokeCommand("delete", nullptr));
    EXPECT_FALSE(QFileInfo::exists(Tree.Path("home/Pictures/a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Tree.Path("share/Trash/files/a.jpg")));
    // The slash is excluded from the encoding, so folder separators stay as they are while other
    // reserved characters become %XX. In the home trash the info holds the full path.
    EXPECT_TRUE(ReadBytes(Tree.Path("share/Trash/info/a.jpg.trashinfo"))
                    .contains("Path=" + QUrl::toPercentEncoding(Tree.Path("home/Pictures/a.jpg"), "/")));
}

TEST_F(ShellNamespace, TrashWithoutTheNoReplaceFlagTakesFilesAndRefusesFolders)
{
    // Stays in force until it is set again, so both moves below run under it.
    SetFileSystemFaults({true, false});
    Tree.WriteFile("home/one.txt", "1");
    QDir().mkpath(Tree.Path("home/folder"));
    QString Error;
    EXPECT_TRUE(MoveToTrash(Tree.Path("home/one.txt"), &Error)) << Error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Tree.Path("share/Trash/files/one.txt")));
    EXPECT_FALSE(QFileInfo::exists(Tree.Path("home/one.txt")));
    // A folder could only be moved there by a check and a rename, which could replace an item.
    EXPECT_FALSE(MoveToTrash(Tree.Path("home/folder"), &Error));
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_TRUE(QFileInfo(Tree.Path("home/folder")).isDir());
    // An info file left behind would describe an item that never reached the trash.
    EXPECT_FALSE(QFileInfo::exists(Tree.Path("share/Trash/info/folder.trashinfo")));
    // The faults do not belong to the fixture, so they are cleared for the tests that follow. The
    // checks above are EXPECT and not ASSERT, which lets a failed one still reach this line.
    SetFileSystemFaults({});
}

TEST_F(ShellNamespace, TrashKeepsEqualNamesApart)
{
    Tree.WriteFile("home/one.txt", "1");
    QDir().mkpath(Tree.Path("home/sub"));
    Tree.WriteFile("home/sub/one.txt", "2");
    QString Error;
    ASSERT_TRUE(MoveToTrash(Tree.Path("home/one.txt"), &Error)) << Error.toStdString();
    ASSERT_TRUE(MoveToTrash(Tree.Path("home/sub/one.txt"), &Error)) << Error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Tree.Path("share/Trash/files/one.txt")));
    // The number goes after the whole name, extension included, and the second item of a name gets
    // 2.
    EXPECT_TRUE(QFileInfo::exists(Tree.Path("share/Trash/files/one.txt.2")));
    // An item left in the trash without its info file keeps its place.
    Tree.WriteFile("share/Trash/files/two.txt", "orphan");
    // No info file is called two.txt.trashinfo at this point, yet the name is taken in the files
    // folder. Looking at the info folder alone would replace the orphan. Item and info both move
    // on to ".2", since they are paired by name.
    Tree.WriteFile("home/two.txt", "new");
    ASSERT_TRUE(MoveToTrash(Tree.Path("home/two.txt"), &Error)) << Error.toStdString();
    EXPECT_EQ(ReadBytes(Tree.Path("share/Trash/files/two.txt")), "orphan");
    EXPECT_TRUE(QFileInfo::exists(Tree.Path("share/Trash/files/two.txt.2")));
    EXPECT_TRUE(QFileInfo::exists(Tree.Path("share/Trash/info/two.txt.2.trashinfo")));
    EXPECT_FALSE(MoveToTrash(Tree.Path("home/none.txt"), &Error));
    EXPECT_FALSE(Error.isEmpty());

    ItemIDListPtr Trash(SHGetSpecialFolderLocation(nullptr, CSIDL::BITBUCKET));
    std::shared_ptr<ShellFolder> Bin = Desktop->BindToObject(Trash.get());
    ASSERT_TRUE(Bin);
    // one.txt, one.txt.2, the orphaned two.txt and two.txt.2: the orphan is listed as well.
    EXPECT_EQ(Names(Children(*Bin, SHCONTF::NONFOLDERS)).size(), 4);
}

// A small file system of its own at Path, for as long as the object lives; Mounted tells whether
// this machine let the test mount one.
class TSmallVolume
{
public:
    // Mounting needs privileges that a test run may lack, so a failure is recorded in Mounted and
    // left to the test to judge. The path is kept as bytes because mount() and umount2() take it
    // that way. For 64 the options read "size=64k,mode=0755".
    TSmallVolume(const QString &Path, int KiB) : FPath(QFile::encodeName(Path))
    {
        QDir().mkpath(Path);
        const QByteArray Options = "size=" + QByteArray::number(KiB) + "k,mode=0755";
        Mounted = mount("tmpfs", FPath.constData(), "tmpfs", 0, Options.constData()) == 0;
    }
    ~TSmallVolume()
    {
        // MNT_DETACH takes the volume out of the tree even while a file on it is still open, where
        // a plain unmount would fail as busy.
        if (Mounted)
            umount2(FPath.constData(), MNT_DETACH);
    }
    // Writes pages into Name until the volume refuses one more.
    void Fill(const QString &Name) const
    {
        QFile File(QFile::decodeName(FPath) + '/' + Name);
        // A failed ASSERT leaves Fill alone and not the calling test, which goes on with a volume
        // that is not full.
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        const QByteArray Page(4096, 'x');
        // The flush makes each page reach the volume at once; QFile would otherwise buffer it and
        // report the refusal later. The bound of 100000 pages, about 400 MB, ends the loop on a
        // volume that never refuses.
        for (int Count = 0; Count < 100000 && File.write(Page) == Page.size() && File.flush(); ++Count) {
        }
    }
    bool Mounted = false;

private:
    QByteArray FPath;
};

TEST_F(ShellNamespace, AnotherVolumeTrashesIntoItsOwnTrashOnlyWithItsInfo)
{
    // Room for 16 pages of 4 KiB. As a local it is unmounted before the fixture and its tree are
    // destroyed.
    TSmallVolume Volume(Tree.Path("small"), 64);
    if (!Volume.Mounted)
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString Uid = QString::number(getuid());
    // The volume's trash lies at its top and carries the user id, such as .Trash-1000 for user
    // 1000.
    const QString Trash = Tree.Path("small/.Trash-" + Uid);
    // A name that is not valid UTF-8 goes there as itself; the info names it relative to the top.
    const QByteArray Small = FileNameToBytes(Tree.Path("small/"));
    const QByteArray Raw = "caf\xE9.jpg";
    WriteFileBytes(Small + Raw, "photo");
    QString Error;
    ASSERT_TRUE(MoveToTrash(FileNameFromBytes(Small + Raw), &Error)) << Error.toStdString();
    EXPECT_FALSE(ExistsBytes(Small + Raw));
    const QByteArray Own = FileNameToBytes(Trash);
    EXPECT_TRUE(ExistsBytes(Own + "/files/" + Raw));
    QFile Info;
    // Opened by its bytes, since the name is not valid UTF-8; the QFile takes over the descriptor
    // and closes it.
    const int Fd = open((Own + "/info/" + Raw + ".trashinfo").constData(), O_RDONLY);
    ASSERT_GE(Fd, 0);
    ASSERT_TRUE(Info.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    // The line breaks on both sides pin the whole line, so a full path ending in the same name
    // would not match. The single byte E9 is written as %E9.
    EXPECT_TRUE(Info.readAll().contains("\nPath=caf%E9.jpg\n"));
    EXPECT_FALSE(ExistsBytes(FileNameToBytes(Tree.Path("share/Trash/info/")) + Raw + ".trashinfo"));

    // A full volume cannot take the info: the file stays where it was and nothing is left in the trash.
    WriteBytes(Tree.Path("small/full.jpg"), "kept");
    // Has to come after full.jpg is written, or there would be no room for its contents either.
    Volume.Fill("filler");
    EXPECT_FALSE(MoveToTrash(Tree.Path("small/full.jpg"), &Error));
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_EQ(ReadBytes(Tree.Path("small/full.jpg")), "kept");
    EXPECT_FALSE(QFileInfo::exists(Trash + "/files/full.jpg"));
    EXPECT_FALSE(QFileInfo::exists(Trash + "/info/full.jpg.trashinfo"));
}

// A name holding what text formatting takes for a place marker keeps it in the trash.
TEST_F(ShellNamespace, TrashNamesKeepPercentSigns)
{
    QDir().mkpath(Tree.Path("home/sub"));
    QString Error;
    // With chained QString::arg calls on "%1.%2", "a%2b" would first give "a%2b.%2", and the
    // number would then fill both markers: "a2b.2" in place of "a%2b.2". Each name is trashed
    // twice because the number is added for the second item.
    for (const QString Name : {"50%1.txt", "a%2b"}) {
        Tree.WriteFile("home/" + Name, "1");
        Tree.WriteFile("home/sub/" + Name, "2");
        ASSERT_TRUE(MoveToTrash(Tree.Path("home/" + Name), &Error)) << Error.toStdString();
        ASSERT_TRUE(MoveToTrash(Tree.Path("home/sub/" + Name), &Error)) << Error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(Tree.Path("share/Trash/files/" + Name + ".2"))) << Name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(Tree.Path("share/Trash/info/" + Name + ".2.trashinfo")))
            << Name.toStdString();
    }
}

// Two different folders must get the same index, so the image list does not grow with each item
// shown. No item gives -1, and a valid index lies below the list's count.
TEST_F(ShellNamespace, IconsAreSharedByKind)
{
    ItemIDListPtr Holiday = Parse(Tree.Path("home/Pictures/Holiday"));
    ItemIDListPtr Work = Parse(Tree.Path("home/Pictures/Work"));
    const int Folder = SHGetFileIconIndex(Holiday.get(), false);
    EXPECT_GE(Folder, 0);
    EXPECT_EQ(SHGetFileIconIndex(Work.get(), false), Folder);
    EXPECT_EQ(SHGetFileIconIndex(nullptr, false), -1);
    EXPECT_LT(Folder, SystemImageListCount());
}
