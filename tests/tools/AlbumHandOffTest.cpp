/*
 * Creates the program's long-lived windows, checks that the album exists hidden among them, that
 * the main window's tbPhotoAlbum action shows it, and that destroying those windows sets fAlbum
 * back to null.
 */
#include "tools/Album.h"
#include "tools/ToolRegistry.h"

#include "viewer/ToolWindows.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

TEST(AlbumHandOffTest, TheProgramMakesTheAlbumAndTheMainWindowShowsIt)
{
    RegisterImageTools();
    CreateLongLivedWindows({});
    ASSERT_TRUE(fAlbum);
    EXPECT_FALSE(fAlbum->isVisible());
    Form1->Action("tbPhotoAlbum")->trigger();
    EXPECT_TRUE(fAlbum->isVisible());
    EXPECT_EQ(fAlbum->windowTitle(), "Morvane VaneAlbum Maker");
    DestroyLongLivedWindows();
    EXPECT_FALSE(fAlbum);
    ToolWindows() = TToolWindows();
}

} // namespace
