/*
 * Checks where settings are stored, how they are read back as text or numbers, and what each known
 * name defaults to. The fixture points the user folders at a temporary folder, so the tests write
 * nothing to the real configuration, and clears them afterwards.
 */
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Key = "Software\\Brenmoor\\SettingsTest";

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetUserFolders(Folder.path() + "/config", Folder.path() + "/data"); }
    void TearDown() override { SetUserFolders({}, {}); }
    QTemporaryDir Folder;
};

TEST_F(SettingsTest, KeyBecomesAnIniFileInTheConfigurationFolder)
{
    EXPECT_EQ(SettingsFileName("Software\\Brenmoor\\MorvaneTrial"),
              Folder.path() + "/config/Brenmoor/MorvaneTrial.ini");
    // Empty folders bring back the standard location. SetUp is then called again so that the write
    // below lands in the temporary folder.
    SetUserFolders({}, {});
    EXPECT_EQ(UserConfigFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    SetUp();
    WriteSetting(Key, "Seconds", "7");
    EXPECT_TRUE(QFile::exists(SettingsFileName(Key)));
}

TEST_F(SettingsTest, MissingGivesDefaultAndEmptyGivesEmpty)
{
    EXPECT_EQ(ReadSetting(Key, "Seconds", "4"), "4");
    // A stored empty text is a value of its own, so the default must not replace it.
    WriteSetting(Key, "Seconds", "");
    EXPECT_EQ(ReadSetting(Key, "Seconds", "4"), "");
    EXPECT_EQ(ReadSetting(Key, "Other", "x"), "x");
}

TEST_F(SettingsTest, ValuesRoundTripAsText)
{
    // Names with spaces, paths, commas and negative numbers come back exactly as written.
    const QStringList Values{"c:\\", "/home/user/Pictures", "a,b", "-1", "0012", " 5 ", "@Variant(x)"};
    // An ini reader such as QSettings may split at commas, trim spaces or decode a leading @, and
    // these values would show it.
    for (const QString &Value : Values) {
        WriteSetting(Key, "Confirm Deletions", Value);
        EXPECT_EQ(ReadSetting(Key, "Confirm Deletions", "default"), Value);
    }
}

TEST_F(SettingsTest, ANonNumberFallsBackToItsOwnDefault)
{
    WriteSetting(Key, "Width", "wide");
    WriteSetting(Key, "Height", "300");
    EXPECT_EQ(ReadIntSetting(Key, "Width", 620), 620);
    EXPECT_EQ(ReadIntSetting(Key, "Height", 460), 300);
    // Read as a number, an empty text falls back to the default, unlike in ReadSetting.
    WriteSetting(Key, "Height", "");
    EXPECT_EQ(ReadIntSetting(Key, "Height", 460), 460);
}

TEST(SettingDefaults, TheProgramsValuesHaveTheirDefaults)
{
    const std::pair<const char *, QString> Table[] = {
        {"Left", "0"},
        {"Top", "0"},
        {"Width", "620"},
        {"Height", "460"},
        {"LeftWidth", "180"},
        {"LeftHeight", "120"},
        {"Seconds", "4"},
        {"BG Color", "-1"},
        {"Directory", QDir::homePath()},
        {"Deletions", "0"},
        {"Confirm Deletions", "1"},
        {"FileTypes", "1111111111"},
        {"JPG Editor", ""},
        {"TIF Editor", ""},
        {"SourceDir", QDir::homePath()},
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
    for (const auto &[Name, Default] : Table)
        EXPECT_EQ(SettingDefault(Name), Default) << Name;
    // An unknown name gives a null string. A known name may have an empty default, as "JPG Editor"
    // does, and a plain comparison would not tell the two apart.
    EXPECT_TRUE(SettingDefault("Nonsense").isNull());
}

} // namespace
