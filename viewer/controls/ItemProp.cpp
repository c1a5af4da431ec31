#include "ItemProp.h"

#include "MaskSearch.h"
#include "imagelib/gui/BusyCursor.h"
#include "platform/files/FileNames.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace {

TMenuRunner &MenuRunner()
{
    static TMenuRunner Runner;
    return Runner;
}

QAction *RunMenu(QMenu &Menu, QPoint Point)
{
    if (MenuRunner())
        return MenuRunner()(Menu, Point);
    return Menu.exec(Point);
}

constexpr int FirstCommand = 1;
constexpr int LastCommand = 0x7FFF;
// What a parse reports: everything but the subfolder test, which reads the folder's children.
constexpr std::uint32_t ParseAttributes = ~SFGAO::HASSUBFOLDER;

bool InvokeItemMenu(ShellFolder &Folder, std::span<const ItemIDList *const> IDLists, std::uint32_t Attributes,
                    TShellCommandMode Mode, const QString &Verb, QWidget *Owner, QPoint Point,
                    TBusyCursor &Busy)
{
    std::unique_ptr<ShellContextMenu> Menu = Folder.GetUIObjectOf(Owner, IDLists);
    if (!Menu)
        return false;
    switch (Mode) {
    case TShellCommandMode::ContextMenu: {
        QMenu Popup(Owner);
        if (!Menu->QueryContextMenu(Popup, FirstCommand, LastCommand, CMF::EXPLORE))
            return false;
        Busy.Restore();
        QAction *Chosen = RunMenu(Popup, Point);
        const int Id = Chosen ? Chosen->data().toInt() : 0;
        // Showing the menu is what the caller asked for; a dismissed menu still counts.
        if (Id < FirstCommand)
            return true;
        return Menu->InvokeCommand(Id - FirstCommand, Owner);
    }
    case TShellCommandMode::Properties:
        if (!(Attributes & SFGAO::HASPROPSHEET))
            return false;
        Busy.Restore();
        return Menu->InvokeCommand(QStringLiteral("properties"), Owner);
    case TShellCommandMode::DefaultVerb: {
        QMenu Popup;
        if (!Menu->QueryContextMenu(Popup, FirstCommand, LastCommand, CMF::DEFAULTONLY))
            return false;
        const QAction *Default = Popup.defaultAction();
        if (!Default)
            return false;
        return Menu->InvokeCommand(Default->data().toInt() - FirstCommand, Owner);
    }
    case TShellCommandMode::NamedVerb:
        if (Verb == QLatin1String("properties"))
            Busy.Restore();
        return Menu->InvokeCommand(Verb, Owner);
    }
    return false;
}

struct OwnedLists
{
    std::vector<ItemIDListPtr> Owned;
    std::vector<const ItemIDList *> View;
    void Add(ItemIDList *IDList)
    {
        Owned.emplace_back(IDList);
        View.push_back(IDList);
    }
};

bool IsDotPart(const QString &Part)
{
    return Part == QLatin1String(".") || Part == QLatin1String("..");
}

// Splits FileName into the folder that holds the named item and the item's name. "Pictures/",
// "Pictures/." and "Pictures/.." name a folder that only the system can tell, and a ".." behind a
// symbolic link leads to the link target's parent, not to the text before it: such a path is
// resolved by the system rather than cut as text. False when it names nothing.
bool SplitNamedItem(const QString &FileName, QString &FolderPath, QString &Name)
{
    // The namespace parses absolute paths only; a relative one must not be resolved against
    // whatever the working folder happens to be.
    if (!QDir::isAbsolutePath(FileName))
        return false;
    QFileInfo Info(FileName);
    Name = Info.fileName();
    if (Name.isEmpty() || IsDotPart(Name)) {
        const QString Resolved = CanonicalFileName(FileName);
        if (Resolved.isEmpty())
            return false;
        Info.setFile(Resolved);
        Name = Info.fileName();
    }
    FolderPath = Info.path();
    const QStringList Parts = FolderPath.split('/');
    if (std::any_of(Parts.begin(), Parts.end(), IsDotPart)) {
        FolderPath = CanonicalFileName(FolderPath);
        if (FolderPath.isEmpty())
            return false;
    }
    return true;
}

} // namespace

void SetShellMenuRunner(TMenuRunner Runner)
{
    MenuRunner() = std::move(Runner);
}

bool ShellItemCommand(const QString &FileName, ShellFolder *Folder,
                      std::span<const ItemIDList *const> IDLists, std::uint32_t Attributes,
                      TShellCommandMode Mode, const QString &Verb, QWidget *Owner, QPoint Point)
{
    TBusyCursor Busy;
    if (!IDLists.empty() && IDLists.front()) {
        if (!Folder)
            return false;
        return InvokeItemMenu(*Folder, IDLists, Attributes, Mode, Verb, Owner, Point, Busy);
    }

    const std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder();
    QString FolderPath;
    QString Name;
    if (!SplitNamedItem(FileName, FolderPath, Name))
        return false;
    ItemIDListPtr FolderList(Desktop->ParseDisplayName(Owner, FolderPath, nullptr));
    if (!FolderList)
        return false;
    std::shared_ptr<ShellFolder> Parent = Desktop->BindToObject(FolderList.get());
    if (!Parent)
        return false;

    // "*" and "?" are plain characters in a Linux file name: an entry of exactly that name is the
    // item named, not a mask that would reach its neighbours as well.
    if (HasWildcards(Name)) {
        std::uint32_t EntryAttributes = ParseAttributes;
        if (const ItemIDListPtr Literal{Parent->ParseDisplayName(Owner, Name, &EntryAttributes)}) {
            const ItemIDList *const Named[] = {Literal.get()};
            return InvokeItemMenu(*Parent, Named, EntryAttributes, Mode, Verb, Owner, Point, Busy);
        }
    }

    OwnedLists Lists;
    std::uint32_t Reported = 0;
    if (HasWildcards(Name)) {
        // Listed by the names' bytes: a name that is not valid UTF-8 must reach its own item.
        QStringList Entries;
        ReadFolderNames(FolderPath, &Entries);
        for (const QString &Entry : Entries) {
            if (!MatchFileSearch(Entry, Name))
                continue;
            std::uint32_t EntryAttributes = ParseAttributes;
            if (ItemIDList *IDList = Parent->ParseDisplayName(Owner, Entry, &EntryAttributes)) {
                Lists.Add(IDList);
                Reported = EntryAttributes;
            }
        }
        if (Lists.View.empty())
            return false;
    } else {
        std::uint32_t EntryAttributes = ParseAttributes;
        ItemIDList *IDList =
            Name.isEmpty() ? nullptr : Parent->ParseDisplayName(Owner, Name, &EntryAttributes);
        if (!IDList) {
            // A root has no name of its own: address it from the desktop's first folder, which
            // holds the volumes.
            std::unique_ptr<EnumIDList> Items = Desktop->EnumObjects(Owner, SHCONTF::FOLDERS);
            ItemIDListPtr First(Items ? Items->Next() : nullptr);
            Parent = First ? Desktop->BindToObject(First.get()) : nullptr;
            if (!Parent)
                return false;
            EntryAttributes = ParseAttributes;
            ItemIDListPtr Volume(
                Parent->ParseDisplayName(Owner, QDir(FolderPath).filePath(Name), &EntryAttributes));
            // Only a volume itself is reached this way: a deeper list would be run on its first
            // item, which is the volume and not the named item.
            if (!Volume || ItemIDCount(Volume.get()) != 1)
                return false;
            IDList = Volume.release();
        }
        Lists.Add(IDList);
        Reported = EntryAttributes;
    }
    return InvokeItemMenu(*Parent, Lists.View, Reported, Mode, Verb, Owner, Point, Busy);
}

bool ShowShellContextMenu(ShellFolder *Folder, std::span<const ItemIDList *const> IDLists,
                          std::uint32_t Attributes, QWidget *Owner, QPoint Point)
{
    return ShellItemCommand(QString(), Folder, IDLists, Attributes, TShellCommandMode::ContextMenu, QString(),
                            Owner, Point);
}
