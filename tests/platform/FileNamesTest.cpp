#include "platform/files/FileNames.h"
#include "common/LookAlikeNames.h"
#include "common/QtPrinters.h"

#include <gtest/gtest.h>
#include <random>

namespace {

struct BytesCase
{
    const char *What;
    QByteArray Bytes;
    bool Raw; // holds bytes that are not valid UTF-8
};

const BytesCase BytesCases[] = {
    {"plain ASCII", "holiday.jpg", false},
    {"valid two-byte UTF-8", "caf\xC3\xA9", false},
    {"valid four-byte UTF-8", "smile \xF0\x9F\x98\x80", false},
    {"valid U+FFFD itself", "caf\xEF\xBF\xBD", false},
    // U+1F4A9's low surrogate, U+DCA9, lies where raw bytes are carried.
    {"valid four-byte UTF-8 ending in U+DC80-U+DCFF", "pile \xF0\x9F\x92\xA9.jpg", false},
    {"Latin-1 byte", "caf\xE9", true},
    {"every high byte alone", "\x80\xBF\xC0\xC1\xF5\xFF", true},
    {"overlong slash",
     "a\xC0\xAF"
     "b",
     true},
    {"encoded surrogate", "\xED\xA0\x80", true},
    {"past U+10FFFF", "\xF4\x90\x80\x80", true},
    {"sequence cut short at the end", "euro\xE2\x82", true},
    {"sequence cut short by ASCII", "\xE2\x82x", true},
    {"raw bytes beside valid UTF-8", "\xE9\xC3\xA9\xE9", true},
};

TEST(FileNames, BytesComeBackExactly)
{
    for (const BytesCase &Case : BytesCases) {
        const QString Name = FileNameFromBytes(Case.Bytes);
        EXPECT_EQ(FileNameToBytes(Name), Case.Bytes) << Case.What;
        EXPECT_EQ(HasRawFileNameBytes(Name), Case.Raw) << Case.What;
        if (!Case.Raw) {
            EXPECT_EQ(Name, QString::fromUtf8(Case.Bytes)) << Case.What;
            EXPECT_EQ(FileNameForDisplay(Name), Name) << Case.What;
            EXPECT_EQ(FileNameToText(Name), Name) << Case.What;
        }
        // Shown as Qt shows it: each bad run as U+FFFD, never a lone surrogate.
        EXPECT_FALSE(HasRawFileNameBytes(FileNameForDisplay(Name))) << Case.What;
        // The stored text holds no bad bytes and reads back as the same name.
        const QString Text = FileNameToText(Name);
        EXPECT_FALSE(HasRawFileNameBytes(Text)) << Case.What;
        EXPECT_EQ(FileNameFromText(Text), Name) << Case.What;
    }
}

// Every byte string, however its sequences are cut and mixed with "%" and hex digits, comes back
// exactly from the carrying string and from the text form.
TEST(FileNames, RandomBytesComeBackExactly)
{
    std::mt19937 Random(12);
    const unsigned char Likely[] = {'%',  '2',  '5',  'E',  '9',  'a',  '/',  0x80, 0xA9, 0xBF, 0xC0, 0xC3,
                                    0xE2, 0xED, 0xA0, 0xEF, 0xF0, 0x9F, 0x92, 0xF4, 0x90, 0xF5, 0xFE, 0xFF};
    for (int Round = 0; Round < 50000; ++Round) {
        QByteArray Bytes;
        for (int Length = int(Random() % 10); Length > 0; --Length)
            Bytes += char(Random() % 3 == 0 ? 1 + Random() % 255 : Likely[Random() % std::size(Likely)]);
        const QString Name = FileNameFromBytes(Bytes);
        const bool Valid = QString::fromUtf8(Bytes).toUtf8() == Bytes;
        ASSERT_EQ(FileNameToBytes(Name), Bytes) << Bytes.toHex().constData();
        ASSERT_EQ(HasRawFileNameBytes(Name), !Valid) << Bytes.toHex().constData();
        // Shown as it is when valid; otherwise with no raw byte left to show.
        if (Valid) {
            ASSERT_EQ(FileNameForDisplay(Name), QString::fromUtf8(Bytes)) << Bytes.toHex().constData();
        }
        ASSERT_FALSE(HasRawFileNameBytes(FileNameForDisplay(Name))) << Bytes.toHex().constData();
        const QString Text = FileNameToText(Name);
        ASSERT_FALSE(HasRawFileNameBytes(Text)) << Bytes.toHex().constData();
        ASSERT_EQ(FileNameFromText(Text), Name) << Bytes.toHex().constData();
    }
}

// A lone surrogate that stands for no byte (typed, or from a damaged text) never becomes the
// bytes of U+FFFD, which would name the look-alike.
TEST(FileNames, StrayLoneSurrogateNamesNoOtherFile)
{
    const QString Stray = QStringLiteral("caf") + QChar(0xD800);
    EXPECT_TRUE(HasRawFileNameBytes(Stray));
    EXPECT_EQ(FileNameToBytes(Stray), QByteArray("caf\xED\xA0\x80"));
}

TEST(FileNames, LookAlikesStayApartEverywhere)
{
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        ASSERT_NE(Case.Raw, Case.LookAlike()) << Case.What;
        EXPECT_NE(Case.Name(), Case.LookAlikeName()) << Case.What;
        EXPECT_NE(Case.Name().compare(Case.LookAlikeName(), Qt::CaseInsensitive), 0) << Case.What;
        EXPECT_NE(FileNameToText(Case.Name()), FileNameToText(Case.LookAlikeName())) << Case.What;
        EXPECT_EQ(FileNameToBytes(Case.LookAlikeName()), Case.LookAlike()) << Case.What;
        // They only look alike.
        EXPECT_EQ(FileNameForDisplay(Case.Name()), FileNameForDisplay(Case.LookAlikeName())) << Case.What;
    }
}

TEST(FileNames, TextForm)
{
    struct Case
    {
        const char *What;
        QByteArray Bytes;
        QString Text;
    };
    const Case Cases[] = {
        {"valid UTF-8 as it is", "/home/ann/Caf\xC3\xA9", QString::fromUtf8("/home/ann/Caf\xC3\xA9")},
        {"raw byte escaped", "/home/ann/caf\xE9", "/home/ann/caf%E9"},
        {"raw bytes beside valid UTF-8", "\xE9\xC3\xA9", QString::fromUtf8("%E9\xC3\xA9")},
        {"percent before text stays", "100% sure", "100% sure"},
        {"percent before low hex stays", "50%41", "50%41"},
        {"percent at the end stays", "rate%", "rate%"},
        {"percent that would read as a raw byte", "a%E9", "a%25E9"},
        {"percent that would read as a percent", "a%25", "a%2525"},
        {"line break escaped", "a\nb\r", "a%0Ab%0D"},
        {"percent that would read as a control character", "a%0A", "a%250A"},
    };
    for (const Case &Row : Cases) {
        EXPECT_EQ(FileNameToText(FileNameFromBytes(Row.Bytes)), Row.Text) << Row.What;
        EXPECT_EQ(FileNameToBytes(FileNameFromText(Row.Text)), Row.Bytes) << Row.What;
    }
    // Escaped bytes that together are valid UTF-8 read as the name a folder listing gives.
    EXPECT_EQ(FileNameFromText(QStringLiteral("Caf%C3%A9")), QString::fromUtf8("Caf\xC3\xA9"));
    // Lower-case hex written by hand reads too.
    EXPECT_EQ(FileNameToBytes(FileNameFromText(QStringLiteral("caf%e9"))), QByteArray("caf\xE9"));
}

TEST(FileNames, FileUrlCarriesTheBytes)
{
    EXPECT_EQ(FileNameUrl(FileNameFromBytes("/tmp/caf\xE9/a b%.jpg")).toEncoded(),
              QByteArray("file:///tmp/caf%E9/a%20b%25.jpg"));
    EXPECT_EQ(FileNameUrl(FileNameFromBytes("/tmp/caf\xEF\xBF\xBD")).toEncoded(),
              QByteArray("file:///tmp/caf%EF%BF%BD"));
}

TEST(FileNames, LocalFileOfUrlTakesOnlyNamesItSpells)
{
    const struct
    {
        const char *Url;
        QByteArray Path; // empty: not a local file
    } Cases[] = {
        {"file:///tmp/a%20b.jpg", "/tmp/a b.jpg"},
        {"file:///tmp/caf%E9.jpg", "/tmp/caf\xE9.jpg"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"file://otherhost/tmp/x", ""},
        {"file:///tmp/a%2Fb.jpg", ""}, // an encoded "/" would reach tmp/a/b.jpg
        {"file:///tmp/a%2fb.jpg", ""},
        {"file:///tmp/a%00b.jpg", ""},
        {"http://host/tmp/x.jpg", ""},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(FileNameToBytes(LocalFileOfUrl(QUrl::fromEncoded(Case.Url))), Case.Path) << Case.Url;
}

} // namespace
