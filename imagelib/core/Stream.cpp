/*
 * Gives files, growable memory and fixed memory blocks one byte-stream interface. ReadBuffer,
 * WriteBuffer and CopyFrom sit on top of each stream's own Read and Write and turn a short count
 * into an exception. The file stream wraps a C FILE and remembers its last operation, because
 * reads and writes share one buffer and position. Both memory streams keep a plain index, which
 * NewMemoryPosition checks before it moves.
 */
#include "Stream.h"

#include "Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemErrorText(int Error)
{
    return std::strerror(Error);
}

// A position inside memory of Size bytes may lie past its end (reads then give nothing), but never
// before its start.
std::size_t NewMemoryPosition(std::size_t Pos, std::size_t Size, std::int64_t Offset, TSeekOrigin Origin)
{
    std::int64_t Base = 0;
    switch (Origin) {
    case TSeekOrigin::soBeginning:
        Base = 0;
        break;
    case TSeekOrigin::soCurrent:
        Base = std::int64_t(Pos);
        break;
    case TSeekOrigin::soEnd:
        Base = std::int64_t(Size);
        break;
    }
    // Base is never negative, so adding a negative Offset cannot overflow, while a positive one is
    // tested by subtraction before the sum is formed. With Size 10 and soEnd, Offset -11 gives -1
    // and raises, and Offset 5 gives 15 and is accepted.
    if ((Offset < 0 && Base + Offset < 0) ||
        (Offset > 0 && Base > std::numeric_limits<std::int64_t>::max() - Offset))
        throw EStreamError("Invalid stream position");
    return std::size_t(Base + Offset);
}

} // namespace

// TStream ------------------------------------------------------------------------------------------

std::int64_t TStream::Size()
{
    const std::int64_t Pos = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t End = Seek(0, TSeekOrigin::soEnd);
    Seek(Pos, TSeekOrigin::soBeginning);
    return End;
}

std::int64_t TStream::Remaining()
{
    const std::int64_t Pos = Position();
    // A memory position may lie past the end: position 15 in 10 bytes gives 0 here, not -5.
    return std::max<std::int64_t>(0, Size() - Pos);
}

void TStream::ReadBuffer(void *Buffer, std::size_t Count)
{
    // A short read has already moved the position by the bytes it got when the exception is
    // raised.
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void *Buffer, std::size_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream &Source, std::int64_t Count)
{
    // Size puts the position back where it was, so the copy starts at 0. An empty source leaves
    // Count at 0 and copies nothing.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    if (Count < 0)
        throw EReadError("Stream read error");
    constexpr std::size_t kChunk = 64 * 1024;
    // The buffer is never larger than the copy needs. 150000 bytes go as 65536, 65536 and 18928; a
    // failure midway leaves the earlier chunks written.
    std::vector<std::uint8_t> Buffer(std::size_t(std::min<std::int64_t>(Count, kChunk)));
    std::int64_t Left = Count;
    while (Left > 0) {
        const std::size_t N = std::size_t(std::min<std::int64_t>(Left, kChunk));
        Source.ReadBuffer(Buffer.data(), N);
        WriteBuffer(Buffer.data(), N);
        Left -= std::int64_t(N);
    }
    return Count;
}

// TFileStream --------------------------------------------------------------------------------------

TFileStream::TFileStream(const std::string &FileName, TFileMode Mode) : FName(FileName)
{
    // Both branches throw, so nothing after a call to Fail runs. Callers close the descriptor
    // first and save errno before that, since close may change it.
    auto Fail = [&](int Error, const char *Reason = nullptr) {
        const std::string Text = Reason ? Reason : SystemErrorText(Error);
        if (Mode == TFileMode::fmCreate)
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + Text);
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + Text);
    };
    int Flags = O_CLOEXEC;
    switch (Mode) {
    case TFileMode::fmOpenRead:
        // Non-blocking only while opening, so a named pipe cannot hang the caller before it is
        // refused below.
        Flags |= O_RDONLY | O_NONBLOCK;
        break;
    case TFileMode::fmCreate:
        Flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    // Without O_CREAT a missing file is an error, and without O_TRUNC the old contents stay.
    case TFileMode::fmOpenReadWrite:
        Flags |= O_RDWR;
        break;
    }
    const int Fd = ::open(FileName.c_str(), Flags, 0666);
    if (Fd < 0)
        Fail(errno);
    struct stat St
    {
    };
    if (::fstat(Fd, &St) != 0) {
        const int Error = errno;
        ::close(Fd);
        Fail(Error);
    }
    // A folder opens for reading like a file, and a pipe or device never ends or blocks: a picture
    // file is a regular file.
    if (S_ISDIR(St.st_mode)) {
        ::close(Fd);
        Fail(EISDIR);
    }
    if (Mode == TFileMode::fmOpenRead && !S_ISREG(St.st_mode)) {
        ::close(Fd);
        Fail(0, "Not a regular file");
    }
    if (Mode == TFileMode::fmOpenRead)
        ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    // On success the FILE owns the descriptor and fclose releases both; on failure it still has to
    // be closed here.
    F = ::fdopen(Fd, Mode == TFileMode::fmOpenRead ? "rb" : "r+b");
    if (!F) {
        const int Error = errno;
        ::close(Fd);
        Fail(Error);
    }
}

TFileStream::~TFileStream()
{
    if (F)
        std::fclose(F);
}

void TFileStream::SwitchTo(TLastOp Op)
{
    // Moving by 0 keeps the position but lets the C library flush or drop its buffer, as it must
    // before the direction changes.
    if (FLastOp != TLastOp::None && FLastOp != Op)
        fseeko(F, 0, SEEK_CUR);
    FLastOp = Op;
}

std::size_t TFileStream::Read(void *Buffer, std::size_t Count)
{
    if (!F || Count == 0)
        return 0;
    SwitchTo(TLastOp::Read);
    return std::fread(Buffer, 1, Count, F);
}

std::size_t TFileStream::Write(const void *Buffer, std::size_t Count)
{
    if (!F || Count == 0)
        return 0;
    SwitchTo(TLastOp::Write);
    return std::fwrite(Buffer, 1, Count, F);
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    if (!F)
        throw EStreamError("File \"" + FName + "\" is closed");
    const int Whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : Origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    // Asking for the position moves nothing, so FLastOp must stay: clearing it would skip the call
    // SwitchTo still owes.
    if (Origin == TSeekOrigin::soCurrent && Offset == 0) {
        const off_t Pos = ftello(F);
        if (Pos < 0)
            throw EStreamError("Cannot position in file \"" + FName + "\". " + SystemErrorText(errno));
        return Pos;
    }
    if (fseeko(F, off_t(Offset), Whence) != 0)
        throw EStreamError("Cannot position in file \"" + FName + "\". " + SystemErrorText(errno));
    FLastOp = TLastOp::None;
    return ftello(F);
}

std::int64_t TFileStream::Size()
{
    if (!F)
        return 0;
    const off_t Pos = ftello(F);
    // Measuring through the C stream flushes pending writes first, so bytes still in the buffer
    // count towards the size.
    fseeko(F, 0, SEEK_END);
    const off_t End = ftello(F);
    fseeko(F, Pos, SEEK_SET);
    FLastOp = TLastOp::None;
    return End;
}

void TFileStream::Close()
{
    if (!F)
        return;
    // ferror also catches an earlier failed write that a later successful flush would hide.
    const bool Flushed = std::fflush(F) == 0 && !std::ferror(F);
    const int FlushError = errno;
    const bool Closed = std::fclose(F) == 0;
    const int CloseError = errno;
    // Cleared before the throw, so the destructor does not close the FILE a second time.
    F = nullptr;
    if (!Flushed || !Closed)
        throw EWriteError("Cannot write file \"" + FName + "\". " +
                          SystemErrorText(!Flushed ? FlushError : CloseError));
}

// TMemoryStream ------------------------------------------------------------------------------------

std::size_t TMemoryStream::Read(void *Buffer, std::size_t Count)
{
    if (FPos >= FData.size() || Count == 0)
        return 0;
    const std::size_t N = std::min(Count, FData.size() - FPos);
    std::memcpy(Buffer, FData.data() + FPos, N);
    FPos += N;
    return N;
}

std::size_t TMemoryStream::Write(const void *Buffer, std::size_t Count)
{
    if (Count == 0)
        return 0;
    // Writing past the end fills the gap with zeros: 4 bytes at position 15 of 10 grow the data to
    // 19, with bytes 10 to 14 zero.
    if (FPos + Count > FData.size())
        FData.resize(FPos + Count);
    std::memcpy(FData.data() + FPos, Buffer, Count);
    FPos += Count;
    return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    // If the new position is refused, the exception comes before the assignment and FPos keeps its
    // value.
    FPos = NewMemoryPosition(FPos, FData.size(), Offset, Origin);
    return std::int64_t(FPos);
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPos = 0;
}

// TMyMemoryStream ----------------------------------------------------------------------------------

TMyMemoryStream::TMyMemoryStream(const void *Memory, std::size_t Size)
    : FRead(static_cast<const std::uint8_t *>(Memory)), FWrite(nullptr), FSize(Memory ? Size : 0)
{
}

// Only this overload sets FWrite; the const one leaves it null, which makes Write return 0. Null
// memory gets size 0, so neither pointer is followed.
TMyMemoryStream::TMyMemoryStream(void *Memory, std::size_t Size)
    : FRead(static_cast<const std::uint8_t *>(Memory)), FWrite(static_cast<std::uint8_t *>(Memory)),
      FSize(Memory ? Size : 0)
{
}

std::size_t TMyMemoryStream::Read(void *Buffer, std::size_t Count)
{
    if (FPos >= FSize || Count == 0)
        return 0;
    const std::size_t N = std::min(Count, FSize - FPos);
    std::memcpy(Buffer, FRead + FPos, N);
    FPos += N;
    return N;
}

std::size_t TMyMemoryStream::Write(const void *Buffer, std::size_t Count)
{
    // The block cannot grow: 5 bytes at position 8 of 10 store 2 and return 2, which WriteBuffer
    // reports as EWriteError.
    if (!FWrite || FPos >= FSize || Count == 0)
        return 0;
    const std::size_t N = std::min(Count, FSize - FPos);
    std::memcpy(FWrite + FPos, Buffer, N);
    FPos += N;
    return N;
}

std::int64_t TMyMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    FPos = NewMemoryPosition(FPos, FSize, Offset, Origin);
    return std::int64_t(FPos);
}
