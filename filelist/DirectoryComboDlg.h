#pragma once
// TDirectoryComboDlg: a combo of the desktop, the volumes, the network, the trash and the chain of
// folders down to the current one, drawn as an indented tree with the shell's icons. It keeps a
// linked file list in step: each changes the other only when their folders differ.

#include <QComboBox>
#include <QPointer>

class TFileListViewDlg;

class TDirectoryComboDlg : public QComboBox
{
    Q_OBJECT

public:
    // The roles an entry keeps its parts in: the system icon index, the indent in pixels and the
    // key (a path or a pseudo folder's name); the display name is the entry's text.
    enum Role { IconRole = Qt::UserRole + 1, IndentRole, KeyRole };

    explicit TDirectoryComboDlg(QWidget *Parent = nullptr);
    ~TDirectoryComboDlg() override;

    TFileListViewDlg *FileListView() const;
    void SetFileListView(TFileListViewDlg *List);
    QString Directory() const { return FDirectory; }

    // The fixed entries, then the chain of the current folder.
    virtual void BuildBase();
    // Replaces the chain under its anchor (the pseudo folder, or the volume holding the folder).
    virtual void ExpandPath();
    void SetDirectory(const QString &Path);
    // The index of the entry whose key is Key (pseudo names in any case); -1 when none.
    int FindEntry(const QString &Key) const;
    // An entry as one string: four digits of icon index, three of indent, the key, ";", the name.
    QString Entry(int Index) const;
    int Indent(int Index) const;

signals:
    void DirectoryChange(const QString &OldDir, const QString &Directory, bool CanPrev);

private:
    void AddEntry(int At, int IconIndex, int Indent, const QString &Key, const QString &Name);
    void SelectCurrent();
    void Click(int Index);

    QPointer<TFileListViewDlg> FFileListView;
    QString FDirectory;
    int FAnchor = -1;
};
