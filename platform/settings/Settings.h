#pragma once
// The settings store: each registry-style key of the current user ("Software\Brenmoor\MorvaneTrial")
// is one INI file under the user's configuration folder ("Brenmoor/MorvaneTrial.ini"). Values live
// directly in the file's general section; every value is a string.

#include <QString>

// The user's configuration and data folders. Tests point them at a folder of their own, as parallel
// test programs share Qt's test-mode folders; empty strings restore the user's folders.
QString UserConfigFolder();
QString UserDataFolder();
void SetUserFolders(const QString &ConfigFolder, const QString &DataFolder);

// The INI file that holds Key: its first "Software\" dropped and "\" turned into folders.
QString SettingsFileName(const QString &Key);

// Reads value Name of Key. A missing file or value gives Default; a value present but empty gives "".
QString ReadSetting(const QString &Key, const QString &Name, const QString &Default);
// Writes Value as value Name of Key, creating the key when it is missing. False when the file could
// not be written.
bool WriteSetting(const QString &Key, const QString &Name, const QString &Value);

// Reads a whole number. A stored value that is not one falls back to Default, so one damaged value
// never keeps the other settings from being read.
int ReadIntSetting(const QString &Key, const QString &Name, int Default);

// The program's own key and the defaults of its values.
inline const QString kSettingsKey = QStringLiteral("Software\\Brenmoor\\MorvaneTrial");

// The default of a value of the program's key, or a null string for a name the program does not use.
QString SettingDefault(const QString &Name);
// Reads a value of the program's key with its own default.
QString ReadProgramSetting(const QString &Name);
// The same for a whole number, falling back to the value's default when the stored text is not one.
int ReadProgramIntSetting(const QString &Name);
