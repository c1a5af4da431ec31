#pragma once
// A small read-ahead buffer for readers that take their input a byte at a time (run-length codes,
// text numbers). It lives in the read call, never in the shared reader instance.

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

class TFormatReadBuffer
{
public:
    // Called when the stream holds no more bytes; it raises the format's own exception.
    using TEndHandler = void (*)();

    TFormatReadBuffer(TStream &Stream, TEndHandler OnEnd) : FStream(Stream), FOnEnd(OnEnd) {}

    // The header's end is an error, the pixel data's end a file cut short: readers switch handlers.
    void SetEndHandler(TEndHandler OnEnd) { FOnEnd = OnEnd; }

    std::uint8_t ReadByte()
    {
        if (FPos == FLen)
            Fill();
        return FBuf[FPos++];
    }

    // False at the end of the stream instead of raising.
    bool TryReadByte(std::uint8_t &Value)
    {
        if (FPos == FLen && !TryFill())
            return false;
        Value = FBuf[FPos++];
        return true;
    }

    // Exactly Count bytes into Dest: the buffered rest first, then straight from the stream, so
    // uncompressed rows cost one copy.
    void ReadBlock(void *Dest, std::size_t Count)
    {
        auto *Out = static_cast<std::uint8_t *>(Dest);
        const std::size_t Buffered = IntMinSize(Count, FLen - FPos);
        std::memcpy(Out, FBuf.data() + FPos, Buffered);
        FPos += Buffered;
        Out += Buffered;
        Count -= Buffered;
        if (Count == 0)
            return;
        if (Count >= FBuf.size()) {
            if (FStream.Read(Out, Count) != Count)
                End();
            return;
        }
        while (Count > 0) {
            Fill();
            const std::size_t Part = IntMinSize(Count, FLen - FPos);
            std::memcpy(Out, FBuf.data() + FPos, Part);
            FPos += Part;
            Out += Part;
            Count -= Part;
        }
    }

    // Bytes still to be had: the buffered rest and what the stream holds after its position.
    std::int64_t Remaining() { return std::int64_t(FLen - FPos) + FStream.Remaining(); }

private:
    static std::size_t IntMinSize(std::size_t A, std::size_t B) { return A < B ? A : B; }

    bool TryFill()
    {
        FLen = FStream.Read(FBuf.data(), FBuf.size());
        FPos = 0;
        return FLen > 0;
    }
    void Fill()
    {
        if (!TryFill())
            End();
    }
    [[noreturn]] void End()
    {
        FOnEnd();
        throw EReadError("Unexpected end of file"); // only when a handler forgot to raise
    }

    TStream &FStream;
    TEndHandler FOnEnd;
    std::array<std::uint8_t, 1024> FBuf{};
    std::size_t FPos = 0;
    std::size_t FLen = 0;
};
