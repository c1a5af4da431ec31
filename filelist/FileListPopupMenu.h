#pragma once
// TFileListPopupMenu: the file list's context menu: view style, thumbnail size, sort order, open,
// Send To, rename, delete and new folder, captioned in the list's language. Each action's object
// name is the key its click is dispatched by; each submenu's choices are one radio group.

#include <QMenu>
#include <QStringList>

class QActionGroup;
class TFileListViewDlg;

// The user's Send To folder: symbolic links to folders (which receive a copy) and to programs
// (which start on the selection), in the user's data folder.
QString SendToFolder();

class TFileListPopupMenu : public QMenu
{
    Q_OBJECT

public:
    explicit TFileListPopupMenu(TFileListViewDlg *List);

    // Builds the menu tree for the string table at Base and scans the Send To folder.
    void BuildItems(int Base);
    // Checks the current view and sort items and shows what fits the selection, as before popping up.
    void PreparePopup();
    void Popup(const QPoint &Position);
    // The action of that name, or nullptr.
    QAction *Item(const QString &Name) const;
    // The full paths of the Send To links, in the order of their items.
    const QStringList &SendToPaths() const { return FSendToPaths; }

private:
    QMenu *AddSubMenu(QMenu *Parent, const QString &Caption, const QString &Name);
    QAction *AddItem(QMenu *Menu, const QString &Caption, const QString &Name, QActionGroup *Group);
    void ScanSendTo(QMenu *Menu, QActionGroup *Group);
    void ItemClick(QAction *Action);

    TFileListViewDlg *FList;
    QStringList FSendToPaths;
    QAction *FImagesItem = nullptr;
    QMenu *FBrowserMenu = nullptr;
    QAction *FMaskedItem = nullptr;
};
