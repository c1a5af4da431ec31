// Pictures carved from the frame arena's shared blocks: they outlive the arena and each other's
// copies, never overlap, and a picture larger than a block gets one of its own.

#include "viewer/controls/FrameMemory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(FrameArena, PicturesOutliveTheArenaAndNeverShareRows)
{
    std::vector<QImage> Pictures;
    {
        TFrameArena Arena;
        // Enough quarter-megabyte frames to fill several blocks, then one larger than the largest.
        for (int i = 0; i < 300; ++i)
            Pictures.push_back(Arena.NewImage(500, 500, QImage::Format_Indexed8));
        Pictures.push_back(Arena.NewImage(3000, 3000, QImage::Format_ARGB32));
        Pictures.push_back(Arena.NewImage(33, 7, QImage::Format_Mono));
        EXPECT_TRUE(Arena.NewImage(0, 5, QImage::Format_Indexed8).isNull());
    }
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
        ASSERT_FALSE(Pictures[i].isNull());
        Pictures[i].fill(uint(i % 200));
    }
    for (std::size_t i = 0; i < 300; ++i)
        EXPECT_EQ(Pictures[i].pixelIndex(499, 499), int(i % 200)) << "picture " << i;
    EXPECT_EQ(Pictures[300].pixel(2999, 2999), 300u % 200);
    EXPECT_EQ(Pictures[301].bytesPerLine() % 4, 0);

    // A copy keeps its block after every other picture of it is gone, also on another thread.
    const QImage Kept = Pictures[5];
    std::thread([Moved = std::move(Pictures)]() mutable { Moved.clear(); }).join();
    EXPECT_EQ(Kept.pixelIndex(499, 499), 5);
}

TEST(FrameArena, APictureWrittenThroughScanLinesStaysInItsBlock)
{
    TFrameArena Arena;
    QImage First = Arena.NewImage(10, 2, QImage::Format_Indexed8);
    QImage Second = Arena.NewImage(10, 2, QImage::Format_Indexed8);
    const uchar *Before = Second.constBits();
    Second.scanLine(1)[9] = 7;
    // Writing does not detach into a private copy: the arena's memory is the picture's own.
    EXPECT_EQ(Second.constBits(), Before);
    First.fill(1);
    EXPECT_EQ(Second.constScanLine(1)[9], 7);
}
