// The EXIF window alone: its look, and the rows it lists for a camera's JPEG, a file without EXIF
// data and a file that cannot be opened.
#include "viewer/EXIF.h"
#include "common/ExifJpeg.h"
#include "common/TestFiles.h"
#include "imagelib/core/Exceptions.h"

#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Joins the two columns of each top-level row as "description: value", in list order, so one
// comparison covers texts, count and order.
QStringList Rows(const TfrmEXIF &Window)
{
    QStringList Result;
    for (int I = 0; I < Window.LV1()->topLevelItemCount(); ++I)
        Result << Window.LV1()->topLevelItem(I)->text(0) + ": " + Window.LV1()->topLevelItem(I)->text(1);
    return Result;
}

// Returns the full path of the file it wrote, so the call can stand directly as the argument of
// ReadExif.
QString Write(const QTemporaryDir &Dir, const QString &Name, const QByteArray &Bytes)
{
    const QString Path = Dir.filePath(Name);
    WriteBytes(Path, Bytes);
    return Path;
}

TEST(EXIFWindow, LooksAsDesigned)
{
    TfrmEXIF Window;
    EXPECT_EQ(Window.windowTitle(), "EXIF Data");
    EXPECT_EQ(Window.size(), QSize(339, 600));
    EXPECT_TRUE(Window.windowFlags() & Qt::WindowStaysOnTopHint);
    const QTreeWidgetItem *Header = Window.LV1()->headerItem();
    EXPECT_EQ(Header->text(0), "Description");
    EXPECT_EQ(Header->text(1), "Value");
    EXPECT_EQ(Window.LV1()->columnWidth(0), 158);
    EXPECT_EQ(Window.LV1()->columnWidth(1), 400);
    EXPECT_EQ(Window.LV1()->palette().color(QPalette::Base), QColor(255, 255, 234));
}

TEST(EXIFWindow, ListsAFilesTagsAndKeepsNothingOfTheFileBefore)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // One window serves all the reads, since the test is about rows left over from the file
    // before.
    TfrmEXIF Window;
    Window.ReadExif(Write(Dir, "camera.jpg", ExifJpeg("Camera Maker")));
    EXPECT_EQ(Rows(Window), ExifJpegRows("Camera Maker"));

    // A file without EXIF data is no error: nothing is thrown and the camera's rows are gone.
    Window.ReadExif(Write(Dir, "plain.txt", "no header here"));
    EXPECT_EQ(Rows(Window), QStringList());

    // Fills the list again, otherwise it would be empty already and the check after the failed
    // open would prove nothing.
    Window.ReadExif(Dir.filePath("camera.jpg"));
    EXPECT_THROW(Window.ReadExif(Dir.filePath("gone.jpg")), EFOpenError);
    // The rows are cleared even though ReadExif left by an exception.
    EXPECT_EQ(Rows(Window), QStringList());
}

} // namespace
