/*
 * Keeps settings as text in INI files, one file per registry-style key, and supplies the defaults
 * of the program's own values. Reads narrow step by step: the program readers look a default up,
 * the key readers take it as a parameter, and SettingsFileName turns the key into a path under the
 * user's configuration folder. The two folder overrides are shared by the whole process, so they
 * belong in place before the first read or write.
 */
#include "Settings.h"

#include <QDir>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Empty means the standard folder. Nothing locks these, so they must not be changed while another
// thread reads a setting.
QString ConfigOverride, DataOverride;

const QHash<QString, QString> &ProgramDefaults()
{
    // Built once, on the first call; the reference handed out stays valid until the program ends.
    static const QHash<QString, QString> Defaults = [] {
        QHash<QString, QString> Table{
            {"Left", "0"},
            {"Top", "0"},
            {"Width", "620"},
            {"Height", "460"},
            {"LeftWidth", "180"},
            {"LeftHeight", "120"},
            {"Seconds", "4"},
            {"BG Color", "-1"},
            {"Deletions", "0"},
            {"Confirm Deletions", "1"},
            {"FileTypes", "1111111111"},
            {"PACols", "2"},
            {"PARows", "3"},
            {"PABorder", "100"},
            {"PACaption", "0"},
            {"PAQuality", "1"},
            {"PAFrames", "0"},
            {"RAOuter", "-0.02"},
            {"RAMiddle", "0"},
            {"RAInner", "0"},
            {"RAScaling", "1"},
            {"AcquireLeft", "50"},
            {"AcquireTop", "50"},
            {"AcquireWidth", "600"},
            {"AcquireHeight", "400"},
        };
        // Gives each picture type an entry of its own, such as "JPG Editor".
        for (const char *Type : {"JPG", "GIF", "BMP", "ICO", "WMF", "AVI", "PCX", "PNG", "TGA", "TIF"})
            Table.insert(QString(Type) + " Editor", "");
        return Table;
    }();
    return Defaults;
}

} // namespace

QString UserConfigFolder()
{
    return ConfigOverride.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                    : ConfigOverride;
}

QString UserDataFolder()
{
    return DataOverride.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                  : DataOverride;
}

void SetUserFolders(const QString &ConfigFolder, const QString &DataFolder)
{
    ConfigOverride = ConfigFolder;
    DataOverride = DataFolder;
}

QString SettingsFileName(const QString &Key)
{
    QString Relative = Key;
    // The prefix is 9 characters long, so "Software\A\B" becomes "A\B" here and "A/B.ini" under
    // the configuration folder below.
    if (Relative.startsWith("Software\\", Qt::CaseInsensitive))
        Relative = Relative.mid(9);
    Relative.replace('\\', '/');
    return UserConfigFolder() + '/' + Relative + ".ini";
}

QString ReadSetting(const QString &Key, const QString &Name, const QString &Default)
{
    QSettings Store(SettingsFileName(Key), QSettings::IniFormat);
    const QVariant Value = Store.value(Name);
    if (!Value.isValid())
        return Default;
    // QSettings hands back a list for a value written with commas by another program; join it back.
    if (Value.typeId() == QMetaType::QStringList)
        return Value.toStringList().join(',');
    return Value.toString();
}

bool WriteSetting(const QString &Key, const QString &Name, const QString &Value)
{
    QSettings Store(SettingsFileName(Key), QSettings::IniFormat);
    Store.setValue(Name, Value);
    // Writes the file now, so that the status below tells of this write; left to the destructor, a
    // failure would go unseen.
    Store.sync();
    return Store.status() == QSettings::NoError;
}

int ReadIntSetting(const QString &Key, const QString &Name, int Default)
{
    bool Ok = false;
    // Default travels through ReadSetting as text, so a missing value parses back to it. Stored
    // text such as "12px" fails to parse and gives Default as well.
    const int Value = ReadSetting(Key, Name, QString::number(Default)).trimmed().toInt(&Ok);
    return Ok ? Value : Default;
}

QString SettingDefault(const QString &Name)
{
    // The start folders default to the user's home, read afresh since it can change while running.
    if (Name == QLatin1String("Directory") || Name == QLatin1String("SourceDir"))
        return QDir::homePath();
    const auto Found = ProgramDefaults().constFind(Name);
    return Found == ProgramDefaults().constEnd() ? QString() : *Found;
}

QString ReadProgramSetting(const QString &Name)
{
    return ReadSetting(kSettingsKey, Name, SettingDefault(Name));
}

int ReadProgramIntSetting(const QString &Name)
{
    // A default that is not a whole number turns into 0 here: "RAOuter" with its "-0.02" has to be
    // read through ReadProgramSetting.
    return ReadIntSetting(kSettingsKey, Name, SettingDefault(Name).toInt());
}
