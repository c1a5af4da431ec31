/*
 * Defines the globals that NView.h declares, with the values they hold until something sets them.
 */
#include "NView.h"

TForm1 *Form1 = nullptr;
TfBMEdit *fBMEdit = nullptr;
const QString VersionText = QStringLiteral("Morvane 7.8");
QString SettingsKey;
int DeletionMode = 0;
bool ConfirmDeletions = true;
QStringList BookmarkList;
QString CurrentExt;
QString LastShownName;
bool BackgroundColorChanged = false;
