// The system image list: one icon per kind of item, each made once and then addressed by index,
// so a tree of ten thousand folders shares a handful of icons.
#include "ShellFolder.h"

#include "ShellItems.h"

#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>

#include <vector>

using namespace ShellItems;

namespace {

// Icons are only ever appended, so an index stays valid once it has been handed out. Keys maps
// each kind to its place in Icons, and the two must grow together.
class ImageList
{
public:
    static ImageList &Instance()
    {
        static ImageList List;
        return List;
    }

    // Makes the icon on the first call for a key; after that ThemeName and Fallback have no
    // effect. The same key must therefore always come with the same two values.
    int IndexOf(const QString &Key, const QString &ThemeName, QFileIconProvider::IconType Fallback)
    {
        const auto Found = Keys.constFind(Key);
        if (Found != Keys.constEnd())
            return *Found;
        QIcon Icon = QIcon::fromTheme(ThemeName);
        if (Icon.isNull())
            Icon = Provider().icon(Fallback);
        Icons.push_back(Icon);
        const int Index = static_cast<int>(Icons.size()) - 1;
        Keys.insert(Key, Index);
        return Index;
    }

    int MimeIndex(const QString &FileName)
    {
        // Judges by the name alone, so the file is not opened and need not exist.
        const QMimeType Type = Mime.mimeTypeForFile(FileName, QMimeDatabase::MatchExtension);
        // The prefix keeps MIME types apart from the fixed keys such as "file" and "folder".
        const QString Key = "mime:" + Type.name();
        const auto Found = Keys.constFind(Key);
        if (Found != Keys.constEnd())
            return *Found;
        QIcon Icon = QIcon::fromTheme(Type.iconName());
        if (Icon.isNull())
            Icon = QIcon::fromTheme(Type.genericIconName());
        // A type without a themed icon shares the plain document's index and gets no key of its
        // own.
        if (Icon.isNull())
            return IndexOf("file", "text-x-generic", QFileIconProvider::File);
        Icons.push_back(Icon);
        const int Index = static_cast<int>(Icons.size()) - 1;
        Keys.insert(Key, Index);
        return Index;
    }

    QIcon Icon(int Index) const
    {
        // Covers the -1 that SHGetFileIconIndex returns, which gives an empty icon.
        if (Index < 0 || Index >= static_cast<int>(Icons.size()))
            return {};
        return Icons[static_cast<std::size_t>(Index)];
    }

    int Count() const { return static_cast<int>(Icons.size()); }

private:
    ImageList()
    {
        // Index 0 is the plain document, as callers expect of an unknown item.
        IndexOf("file", "text-x-generic", QFileIconProvider::File);
    }

    QFileIconProvider &Provider()
    {
        static QFileIconProvider Instance;
        return Instance;
    }

    std::vector<QIcon> Icons;
    QHash<QString, int> Keys;
    QMimeDatabase Mime;
};

bool IsRemovableVolume(const QString &Root)
{
    const ShellEnvironment &Environment = GetShellEnvironment();
    if (!Environment.Volumes)
        return false;
    for (const ShellVolume &Volume : Environment.Volumes()) {
        if (Volume.RootPath == Root)
            return Volume.Removable;
    }
    return false;
}

} // namespace

// Returns -1 for a null list or one whose first or last item cannot be read.
int SHGetFileIconIndex(const ItemIDList *IDList, bool Open)
{
    if (!IDList)
        return -1;
    ImageList &List = ImageList::Instance();
    if (ItemIDSize(IDList) == 0)
        return List.IndexOf("desktop", "user-desktop", QFileIconProvider::Desktop);
    const int Count = ItemIDCount(IDList);
    const Item First = Read(IDList);
    const Item Last = Read(LastItem(IDList));
    if (!First.Valid || !Last.Valid)
        return -1;
    // The count matters because a file below Home also has Home as its first item. [Home] gets the
    // home icon, while [Home][a.txt] has two items and is judged by its last one.
    if (Count == 1 && First.Kind == Home)
        return List.IndexOf("home", "user-home", QFileIconProvider::Folder);
    if (Count == 1 && First.Kind == Computer)
        return List.IndexOf("computer", "computer", QFileIconProvider::Computer);
    if (Count == 1 && First.Kind == Trash)
        return List.IndexOf("trash", "user-trash", QFileIconProvider::Trashcan);
    // Exactly two items under Computer are a volume; [Computer][/][etc] has three and gets an
    // ordinary folder icon.
    if (Count == 2 && First.Kind == Computer) {
        if (IsRemovableVolume(Last.Name))
            return List.IndexOf("removable", "drive-removable-media", QFileIconProvider::Drive);
        return List.IndexOf("drive", "drive-harddisk", QFileIconProvider::Drive);
    }
    if (Last.Flags & Folder) {
        if (Open)
            return List.IndexOf("folder-open", "folder-open", QFileIconProvider::Folder);
        return List.IndexOf("folder", "folder", QFileIconProvider::Folder);
    }
    return List.MimeIndex(Last.Name);
}

// Serves callers that have a name but no item list. It uses the same keys as SHGetFileIconIndex,
// so both give the same index for the same kind. Open has no effect on files.
int SystemImageListFileIndex(const QString &Name, bool Folder, bool Open)
{
    ImageList &List = ImageList::Instance();
    if (Folder && Open)
        return List.IndexOf("folder-open", "folder-open", QFileIconProvider::Folder);
    if (Folder)
        return List.IndexOf("folder", "folder", QFileIconProvider::Folder);
    return List.MimeIndex(Name);
}

QIcon SystemImageListIcon(int Index)
{
    return ImageList::Instance().Icon(Index);
}

int SystemImageListCount()
{
    return ImageList::Instance().Count();
}
