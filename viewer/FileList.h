#pragma once
// What the main window's file list holds, apart from the widgets: the masks built from the
// "FileTypes" flags, the files of a folder that match them, the texts of a row and the order of
// two rows. Sorting compares stored values (bytes, times), never the texts shown.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// The ten picture types in the order of the "FileTypes" flags.
inline constexpr const char *kFileTypeMasks[10] = {"*.jpg;", "*.gif;", "*.bmp;", "*.ico;", "*.wmf;",
                                                   "*.avi;", "*.pcx;", "*.png;", "*.tga;", "*.tif;"};

// The ";"-terminated masks of the types whose flag is "1"; flags past the end count as off.
QString BuildFileMasks(const QString &FileTypes);
// The masks one by one: each is the text before a ";", so a last mask without ";" is not used.
QStringList SplitFileMasks(const QString &Masks);

// A listed file with the keys its rows sort by, worked out once when the list is filled: a sort
// of thousands of rows compares each row many times, and upper-casing names or converting local
// date-times on every comparison made sorting by date several times slower than listing.
struct TFileEntry
{
    QString Name;
    qint64 Size = 0;
    QDateTime Modified;
    QString NameKey;        // the name in upper case
    QString TypeKey;        // the type as shown
    qint64 SizeKey = 0;     // whole kilobytes, as shown
    qint64 ModifiedKey = 0; // seconds since the epoch: the time as shown, to the second
};
TFileEntry MakeFileEntry(const QString &Name, qint64 Size, const QDateTime &Modified);

// A click on a list's column header: the sorted column turns its order round, another column
// becomes the sorted one, ascending.
inline void ClickSortColumn(int Column, int &SortColumn, bool &SortAscending)
{
    if (Column == SortColumn) {
        SortAscending = !SortAscending;
    } else {
        SortColumn = Column;
        SortAscending = true;
    }
}

// The ordinary files of Folder matching the masks (case-insensitive; "*.jpg" also takes "*.jpeg"
// and "*.tif" "*.tiff"), the matches of each mask in turn; with AllFiles every ordinary file.
// Folders and hidden files are left out. Raises std::runtime_error naming the folder when it
// cannot be read.
std::vector<TFileEntry> ListFolderFiles(const QString &Folder, const QString &Masks, bool AllFiles);

// Row texts: size in kilobytes (bytes / 1024 + 1), type (extension, at most 3 letters, upper
// case), and the modification time in the locale's short date and long time.
QString SizeKBText(qint64 Size);
QString TypeText(const QString &Name);
QString ModifiedText(const QDateTime &Modified);

enum TSortColumn { scName = 0, scSize = 1, scType = 2, scModified = 3 };

// -1, 0 or 1 in ascending order by the column's stored keys: 0 the name in upper case; 1 the size
// in kilobytes; 2 the type then the name; 3 the modification time to the second then the name.
// Characters compare by their codes.
int CompareFileEntries(const TFileEntry &A, const TFileEntry &B, int Column);

// Folder with "/" appended unless it already ends with one; "" gives "/".
QString AddBackslash(const QString &Path);
