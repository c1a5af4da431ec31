#pragma once
// The library's byte streams: a file stream, an owning memory stream and a stream over memory
// that belongs to someone else (a clipboard block, a buffer handed to a fuzzer).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream
{
public:
    virtual ~TStream() = default;

    // Reads up to Count bytes; returns how many were read (fewer only at the end of the data).
    virtual std::size_t Read(void *Buffer, std::size_t Count) = 0;
    // Writes Count bytes; returns how many were written.
    virtual std::size_t Write(const void *Buffer, std::size_t Count) = 0;
    // Returns the new position; seeking before the start raises EStreamError.
    virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
    virtual std::int64_t Size();

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
    // Bytes from the position to the end: what a reader may still take.
    std::int64_t Remaining();

    // Read exactly Count bytes or raise EReadError; write all or raise EWriteError.
    void ReadBuffer(void *Buffer, std::size_t Count);
    void WriteBuffer(const void *Buffer, std::size_t Count);
    // Copies Count bytes from Source at its position (all of it from the start when Count is 0).
    std::int64_t CopyFrom(TStream &Source, std::int64_t Count);
};

enum class TFileMode { fmOpenRead, fmCreate, fmOpenReadWrite };

class TFileStream : public TStream
{
public:
    // Raises EFOpenError / EFCreateError naming the file when it cannot be opened.
    TFileStream(const std::string &FileName, TFileMode Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;

    std::size_t Read(void *Buffer, std::size_t Count) override;
    std::size_t Write(const void *Buffer, std::size_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override;
    // Flushes to the file and raises EWriteError when that fails (the destructor cannot report it).
    void Close();
    const std::string &FileName() const { return FName; }

private:
    // A C stream needs a positioning call between a read and a following write (and back).
    enum class TLastOp { None, Read, Write };
    void SwitchTo(TLastOp Op);

    std::FILE *F = nullptr;
    std::string FName;
    TLastOp FLastOp = TLastOp::None;
};

class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> Data) : FData(std::move(Data)) {}

    std::size_t Read(void *Buffer, std::size_t Count) override;
    std::size_t Write(const void *Buffer, std::size_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override { return std::int64_t(FData.size()); }

    const std::vector<std::uint8_t> &Data() const { return FData; }
    std::vector<std::uint8_t> &Data() { return FData; }
    void Clear();

private:
    std::vector<std::uint8_t> FData;
    std::size_t FPos = 0;
};

// A stream over a fixed block of memory it does not own; writes stop at the block's end.
class TMyMemoryStream : public TStream
{
public:
    TMyMemoryStream(const void *Memory, std::size_t Size); // read-only
    TMyMemoryStream(void *Memory, std::size_t Size);       // read and write

    std::size_t Read(void *Buffer, std::size_t Count) override;
    std::size_t Write(const void *Buffer, std::size_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override { return std::int64_t(FSize); }

private:
    const std::uint8_t *FRead;
    std::uint8_t *FWrite;
    std::size_t FSize;
    std::size_t FPos = 0;
};
