#pragma once
// One check for every folder the web publisher wrote: each page is plain ASCII with CR LF lines and
// passes xmllint's HTML parser without a word, every link and picture of a page leads to a file
// in the folder, and every picture there is a JPEG that Qt's own reader decodes.

#include "platform/files/FileNames.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

struct TPublishedFolder
{
    // The pictures the pages reach, by file name, at the size Qt decodes.
    QMap<QString, QSize> Pictures;
    // The pages' bytes, by file name.
    QMap<QString, QByteArray> Pages;
};

inline QByteArray ReadWhole(const QString &Path)
{
    QFile File(QFile::decodeName(FileNameToBytes(Path)));
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

inline void CheckPublishedPages(const QString &Folder, const QStringList &PageNames, TPublishedFolder &Found)
{
    static const QRegularExpression Link(R"re((href|src)="([^"]*)")re");
    for (const QString &PageName : PageNames) {
        const QString Page = Folder + '/' + PageName;
        SCOPED_TRACE(PageName.toStdString());
        const QByteArray Text = ReadWhole(Page);
        EXPECT_FALSE(Text.isEmpty());
        Found.Pages[PageName] = Text;
        for (qsizetype At = 0; At < Text.size(); ++At) {
            const auto Byte = static_cast<unsigned char>(Text[At]);
            ASSERT_LT(Byte, 0x80) << "a byte beyond ASCII at " << At;
            if (Byte == '\n') {
                ASSERT_TRUE(At > 0 && Text[At - 1] == '\r') << "a line without CR at " << At;
            }
        }
        QProcess Lint;
        Lint.start("xmllint", {"--html", "--noout", QFile::decodeName(FileNameToBytes(Page))});
        ASSERT_TRUE(Lint.waitForFinished(30000));
        EXPECT_EQ(Lint.exitCode(), 0);
        EXPECT_EQ(Lint.readAllStandardError().toStdString(), "");
        EXPECT_EQ(Lint.readAllStandardOutput().toStdString(), "");
        for (auto Match = Link.globalMatch(QString::fromLatin1(Text)); Match.hasNext();) {
            const QString Target = Match.next().captured(2);
            const QString Name = FileNameFromBytes(QByteArray::fromPercentEncoding(Target.toLatin1()));
            ASSERT_FALSE(Name.contains('/')) << Target.toStdString();
            const QString Path = Folder + '/' + Name;
            ASSERT_TRUE(IsRegularFilePath(Path)) << "no file for " << Target.toStdString();
            if (Name.endsWith(".html"))
                continue;
            QImageReader Reader(QFile::decodeName(FileNameToBytes(Path)));
            EXPECT_EQ(Reader.format().toStdString(), "jpeg") << Target.toStdString();
            const QImage Image = Reader.read();
            EXPECT_FALSE(Image.isNull()) << Target.toStdString();
            Found.Pictures[Name] = Image.size();
        }
    }
}

inline TPublishedFolder CheckPublishedFolder(const QString &Folder, const QStringList &PageNames)
{
    TPublishedFolder Found;
    CheckPublishedPages(Folder, PageNames, Found);
    return Found;
}
