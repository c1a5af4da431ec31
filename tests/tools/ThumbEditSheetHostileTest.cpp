// The contact sheet given files that load as something other than a picture.
#include "tools/ThumbEditSheet.h"

#include "imagelib/formats/StandardFormats.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A bitmap file whose header says 0 x 0: the library reads it without complaint as a picture with
// no pixels. Such a file is a failed file; its cell must not take a thumbnail of unset memory.
TEST(ThumbVaneHostile, PictureWithoutPixelsIsAFailedFile)
{
    RegisterStandardFileFormats();
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    QByteArray Bmp(54, 0);
    Bmp[0] = 'B';
    Bmp[1] = 'M';
    Bmp[2] = 54;
    Bmp[10] = 54;
    Bmp[14] = 40;
    Bmp[26] = 1;
    Bmp[28] = 24;
    QFile File(Dir.filePath("empty.bmp"));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Bmp);
    File.close();

    TThumbVaneSettings S;
    S.AutoSharpen = false;
    S.AddBorder = false;
    S.DropShadow = false;
    const QStringList Files = {File.fileName(), File.fileName()};
    const TThumbVaneResult R = ComposeThumbVane(Files, S);
    ASSERT_TRUE(R.Sheet) << R.Error.toStdString();
    EXPECT_EQ(R.FailedFiles, Files);
    for (int Y = 0; Y < R.Sheet->GetHeight(); ++Y)
        for (int X = 0; X < R.Sheet->GetWidth(); ++X)
            ASSERT_EQ(R.Sheet->GetPixelColor(X, Y), RGB(255, 255, 255)) << X << ", " << Y;
}

} // namespace
