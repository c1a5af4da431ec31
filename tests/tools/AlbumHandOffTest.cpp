#include "tools/Album.h"
#include "tools/AlbumInstall.h"

#include "viewer/AlbumHandOff.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

TEST(AlbumHandOffTest, TheProgramMakesTheAlbumAndTheMainWindowShowsIt)
{
    InstallAlbumMaker();
    CreateLongLivedWindows({});
    ASSERT_TRUE(fAlbum);
    EXPECT_FALSE(fAlbum->isVisible());
    Form1->Action("tbPhotoAlbum")->trigger();
    EXPECT_TRUE(fAlbum->isVisible());
    EXPECT_EQ(fAlbum->windowTitle(), "Morvane VaneAlbum Maker");
    DestroyLongLivedWindows();
    EXPECT_FALSE(fAlbum);
    AlbumHandOff() = TAlbumHandOff();
}

} // namespace
