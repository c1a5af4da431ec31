/*
 * Exercises the stream classes in memory, over a fixed block and on disk, checking both what a
 * call returns and where it leaves the position. Read and Write report how many bytes they moved
 * and may move fewer than asked, while ReadBuffer and WriteBuffer throw when they cannot move all.
 * Each test carries one position through its steps, so the order of calls matters and the expected
 * numbers follow from the calls before.
 */
#include "imagelib/core/Stream.h"
#include "imagelib/core/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(Streams, MemoryStreamReadsWritesAndSeeks)
{
    TMemoryStream S;
    S.WriteBuffer("abcdef", 6);
    EXPECT_EQ(S.Size(), 6);
    S.SetPosition(8); // past the end: a write fills the gap with zeros
    S.WriteBuffer("z", 1);
    EXPECT_EQ(S.Size(), 9);
    EXPECT_EQ(S.Data()[6], 0);
    // Three back from the end of 9 bytes is position 6, so the next read of 8 yields 3 bytes and
    // the one after it 0.
    S.Seek(-3, TSeekOrigin::soEnd);
    EXPECT_EQ(S.Remaining(), 3);
    char Buffer[8] = {};
    EXPECT_EQ(S.Read(Buffer, 8), 3u);
    EXPECT_EQ(S.Read(Buffer, 8), 0u);
    S.SetPosition(0);
    EXPECT_THROW(S.Seek(-1, TSeekOrigin::soCurrent), EStreamError);
    S.SetPosition(4);
    // From position 4 only 5 of the 9 bytes remain, so asking for 6 must throw.
    EXPECT_THROW(S.ReadBuffer(Buffer, 6), EReadError);
}

TEST(Streams, FixedMemoryStreamStopsAtTheEnd)
{
    std::uint8_t Block[4] = {1, 2, 3, 4};
    // The casts choose the constructor: a void pointer gives a stream that writes into Block, a
    // const void pointer one that takes no bytes.
    TMyMemoryStream Writable(static_cast<void *>(Block), sizeof Block);
    Writable.SetPosition(2);
    EXPECT_EQ(Writable.Write("xyz", 3), 2u);
    EXPECT_EQ(Block[3], 'y');
    EXPECT_THROW(Writable.WriteBuffer("q", 1), EWriteError);

    TMyMemoryStream ReadOnly(static_cast<const void *>(Block), sizeof Block);
    EXPECT_EQ(ReadOnly.Write("q", 1), 0u);
    std::uint8_t Out[4];
    ReadOnly.ReadBuffer(Out, 4);
    EXPECT_EQ(Out[0], 1);

    TMemoryStream Copy;
    // Starting at 3 shows that a count of 0 rewinds the source first; copying from the current
    // position would give 1 byte, not 4.
    ReadOnly.SetPosition(3);
    EXPECT_EQ(Copy.CopyFrom(ReadOnly, 0), 4) << "count 0 copies the whole source";
    EXPECT_EQ(Copy.Data(), (std::vector<std::uint8_t>{1, 2, 'x', 'y'}));
}

TEST(Streams, FileStreamNamesTheFileOnErrorsAndMixesReadsAndWrites)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const fs::path Folder = fs::temp_directory_path() / ("morvane-stream-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    const std::string Name = (Folder / "f.bin").string();
    try {
        TFileStream(Name, TFileMode::fmOpenRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFOpenError &E) {
        EXPECT_NE(std::string(E.what()).find("\"" + Name + "\""), std::string::npos) << E.what();
    }
    EXPECT_THROW(TFileStream((Folder / "no" / "x").string(), TFileMode::fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(Folder.string(), TFileMode::fmOpenRead), EFOpenError) << "a folder";
    const std::string Pipe = (Folder / "pipe").string();
    // Opening a pipe for reading normally blocks until a writer appears, and none does here.
    ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
    EXPECT_THROW(TFileStream(Pipe, TFileMode::fmOpenRead), EFOpenError) << "a pipe must not hang the reader";
    {
        TFileStream F(Name, TFileMode::fmCreate);
        F.WriteBuffer("hello", 5);
        F.SetPosition(1);
        char C;
        F.ReadBuffer(&C, 1);
        EXPECT_EQ(C, 'e');
        // The read moved the position from 1 to 2, so X replaces the first l of hello and the size
        // stays 5.
        F.WriteBuffer("X", 1);
        EXPECT_EQ(F.Size(), 5);
        F.Close();
    }
    {
        TFileStream F(Name, TFileMode::fmOpenRead);
        char Text[5];
        F.ReadBuffer(Text, 5);
        EXPECT_EQ(std::string(Text, 5), "heXlo");
    }
    fs::remove_all(Folder);
}

} // namespace
