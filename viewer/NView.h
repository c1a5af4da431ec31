#pragma once
// The program-wide state of the main window's unit, which other windows read.

#include <QString>
#include <QStringList>

class TForm1;
class TfBMEdit;

// The long-lived windows, set by the program body (a window whose code is not built yet stays null).
extern TForm1 *Form1;
extern TfBMEdit *fBMEdit;

// "Morvane 7.8", the first part of the main window's caption.
extern const QString VersionText;
// The settings key of the program, set by the main window's creation.
extern QString SettingsKey;
// 0 deletes to the trash, 1 deletes permanently ("Deletions").
extern int DeletionMode;
// Ask before deleting ("Confirm Deletions" is "1").
extern bool ConfirmDeletions;
// The bookmarked folders.
extern QStringList BookmarkList;
// Upper-case extension, at most 3 letters, of the file the file manager's preview shows.
extern QString CurrentExt;
// Full path of the file last shown by a selection in the main list.
extern QString LastShownName;
// The preview pane's colour was changed since the program started.
extern bool BackgroundColorChanged;
