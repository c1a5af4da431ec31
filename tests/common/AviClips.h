#pragma once
// AVI clips written by the tests through FFmpeg's own muxer: uncompressed 24-bit frames whose top
// half carries the frame's number in its colour and whose bottom half is magenta, and, when asked,
// 16-bit PCM sound whose every sample holds its own number (modulo 30000) on each channel.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <QImage>

#include <QByteArray>
#include <QColor>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

struct TTestClip
{
    int Width = 8; // a multiple of 4, so rows need no padding
    int Height = 4;
    int Frames = 5;
    int Scale = 1;
    int Rate = 25;
    int SampleRate = 0; // 0: no sound
    int Channels = 1;
    int CutFrom = -1; // frames from this one on hold a single byte, which the decoder refuses
};

inline QRgb ClipFrameColour(int Frame)
{
    return qRgb(Frame & 0xFF, (Frame >> 8) & 0xFF, 0x80 | ((Frame >> 16) & 0x7F));
}
inline int ClipFrameOfColour(QRgb Colour)
{
    return qRed(Colour) | qGreen(Colour) << 8 | (qBlue(Colour) & 0x7F) << 16;
}
inline constexpr QRgb kClipKeyColour = 0xFFFF00FF;
inline std::int16_t ClipSampleValue(std::int64_t Sample)
{
    return std::int16_t(Sample % 30000);
}

inline bool WriteTestClip(const QString &Path, const TTestClip &Clip)
{
    const QByteArray Name = Path.toLocal8Bit();
    AVFormatContext *Out = nullptr;
    if (avformat_alloc_output_context2(&Out, nullptr, "avi", Name.constData()) < 0)
        return false;
    struct TFree
    {
        AVFormatContext *Out;
        ~TFree()
        {
            if (Out->pb)
                avio_closep(&Out->pb);
            avformat_free_context(Out);
        }
    } Free{Out};
    AVStream *Video = avformat_new_stream(Out, nullptr);
    Video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    Video->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
    Video->codecpar->format = AV_PIX_FMT_BGR24;
    Video->codecpar->bits_per_coded_sample = 24;
    Video->codecpar->width = Clip.Width;
    Video->codecpar->height = Clip.Height;
    Video->time_base = {Clip.Scale, Clip.Rate};
    AVStream *Audio = nullptr;
    if (Clip.SampleRate > 0) {
        Audio = avformat_new_stream(Out, nullptr);
        Audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        Audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        Audio->codecpar->sample_rate = Clip.SampleRate;
        av_channel_layout_default(&Audio->codecpar->ch_layout, Clip.Channels);
        Audio->codecpar->block_align = 2 * Clip.Channels;
        Audio->codecpar->bits_per_coded_sample = 16;
        // The muxer derives the stream's rate from this: without it the header's time is off.
        Audio->codecpar->bit_rate = std::int64_t(Clip.SampleRate) * 16 * Clip.Channels;
        Audio->time_base = {1, Clip.SampleRate};
    }
    if (avio_open(&Out->pb, Name.constData(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(Out, nullptr) < 0)
        return false;
    AVPacket *Packet = av_packet_alloc();
    bool Written = true;
    const int Row = Clip.Width * 3;
    for (int Frame = 0; Frame < Clip.Frames && Written; ++Frame) {
        av_new_packet(Packet, Row * Clip.Height);
        for (int Y = 0; Y < Clip.Height; ++Y) {
            const QRgb Colour = Y < Clip.Height / 2 ? ClipFrameColour(Frame) : kClipKeyColour;
            for (int X = 0; X < Clip.Width; ++X) {
                uint8_t *Pixel = Packet->data + Y * Row + X * 3;
                Pixel[0] = uint8_t(qBlue(Colour));
                Pixel[1] = uint8_t(qGreen(Colour));
                Pixel[2] = uint8_t(qRed(Colour));
            }
        }
        if (Clip.CutFrom >= 0 && Frame >= Clip.CutFrom)
            av_shrink_packet(Packet, 1);
        Packet->stream_index = Video->index;
        Packet->pts = Packet->dts = av_rescale_q(Frame, {Clip.Scale, Clip.Rate}, Video->time_base);
        Packet->duration = av_rescale_q(1, {Clip.Scale, Clip.Rate}, Video->time_base);
        Packet->flags |= AV_PKT_FLAG_KEY;
        Written = av_interleaved_write_frame(Out, Packet) >= 0;
        if (!Audio || !Written)
            continue;
        const std::int64_t First = av_rescale(std::int64_t(Frame) * Clip.Scale, Clip.SampleRate, Clip.Rate);
        const std::int64_t Last =
            av_rescale(std::int64_t(Frame + 1) * Clip.Scale, Clip.SampleRate, Clip.Rate);
        if (Last <= First)
            continue;
        av_new_packet(Packet, int(Last - First) * 2 * Clip.Channels);
        auto *Samples = reinterpret_cast<std::int16_t *>(Packet->data);
        for (std::int64_t S = First; S < Last; ++S)
            for (int C = 0; C < Clip.Channels; ++C)
                *Samples++ = ClipSampleValue(S);
        Packet->stream_index = Audio->index;
        Packet->pts = Packet->dts = av_rescale_q(First, {1, Clip.SampleRate}, Audio->time_base);
        Packet->duration = av_rescale_q(Last - First, {1, Clip.SampleRate}, Audio->time_base);
        Written = av_interleaved_write_frame(Out, Packet) >= 0;
    }
    av_packet_free(&Packet);
    return av_write_trailer(Out) >= 0 && Written;
}

// A clip compressed by one of FFmpeg's encoders (MPEG-4 part 2, MJPEG), as the ffmpeg program writes
// it: frame i of the input shows its number i in 16 blocks of 8 x 8 pixels along its top (bit b
// light when set) on a dark ground. The decoder yields the frames in the order they were given, so
// frame i in presentation order is the one that shows i.
struct TEncodedClip
{
    AVCodecID Codec = AV_CODEC_ID_MPEG4;
    int Frames = 200;
    int KeyInterval = 50; // the encoder's group of pictures
    int BFrames = 0;      // B-frames between reference frames
};

inline constexpr int kEncodedClipWidth = 128, kEncodedClipHeight = 32;

inline bool WriteEncodedClip(const QString &Path, const TEncodedClip &Clip)
{
    const QByteArray Name = Path.toLocal8Bit();
    const AVCodec *Encoder = avcodec_find_encoder(Clip.Codec);
    if (!Encoder)
        return false;
    AVFormatContext *Out = nullptr;
    if (avformat_alloc_output_context2(&Out, nullptr, "avi", Name.constData()) < 0)
        return false;
    AVCodecContext *Codec = avcodec_alloc_context3(Encoder);
    AVFrame *Frame = av_frame_alloc();
    AVPacket *Packet = av_packet_alloc();
    struct TFree
    {
        AVFormatContext *Out;
        AVCodecContext *&Codec;
        AVFrame *&Frame;
        AVPacket *&Packet;
        ~TFree()
        {
            av_packet_free(&Packet);
            av_frame_free(&Frame);
            avcodec_free_context(&Codec);
            if (Out->pb)
                avio_closep(&Out->pb);
            avformat_free_context(Out);
        }
    } Free{Out, Codec, Frame, Packet};
    Codec->width = kEncodedClipWidth;
    Codec->height = kEncodedClipHeight;
    Codec->pix_fmt = Clip.Codec == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    Codec->time_base = {1, 25};
    Codec->gop_size = Clip.KeyInterval;
    Codec->max_b_frames = Clip.BFrames;
    Codec->bit_rate = 2000000;
    if (avcodec_open2(Codec, Encoder, nullptr) < 0)
        return false;
    AVStream *Video = avformat_new_stream(Out, nullptr);
    avcodec_parameters_from_context(Video->codecpar, Codec);
    Video->time_base = Codec->time_base;
    if (avio_open(&Out->pb, Name.constData(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(Out, nullptr) < 0)
        return false;
    Frame->format = Codec->pix_fmt;
    Frame->width = Codec->width;
    Frame->height = Codec->height;
    if (av_frame_get_buffer(Frame, 0) < 0)
        return false;
    bool Written = true;
    auto Drain = [&] {
        while (Written && avcodec_receive_packet(Codec, Packet) == 0) {
            av_packet_rescale_ts(Packet, Codec->time_base, Video->time_base);
            Packet->stream_index = Video->index;
            Written = av_interleaved_write_frame(Out, Packet) >= 0;
        }
    };
    for (int I = 0; I < Clip.Frames && Written; ++I) {
        if (av_frame_make_writable(Frame) < 0)
            return false;
        for (int Y = 0; Y < kEncodedClipHeight; ++Y)
            for (int X = 0; X < kEncodedClipWidth; ++X)
                Frame->data[0][Y * Frame->linesize[0] + X] = Y < 8 && (I >> (X / 8)) & 1 ? 235 : 40;
        for (int Plane = 1; Plane < 3; ++Plane)
            std::memset(Frame->data[Plane], 128,
                        std::size_t(Frame->linesize[Plane]) * kEncodedClipHeight / 2);
        Frame->pts = I;
        Written = avcodec_send_frame(Codec, Frame) >= 0;
        Drain();
    }
    avcodec_send_frame(Codec, nullptr);
    Drain();
    return av_write_trailer(Out) >= 0 && Written;
}

// The number a frame of an encoded clip shows; -1 for no picture.
inline int EncodedFrameNumber(const QImage &Frame)
{
    if (Frame.width() < kEncodedClipWidth || Frame.height() < 8)
        return -1;
    int Number = 0;
    for (int Bit = 0; Bit < kEncodedClipWidth / 8; ++Bit)
        if (qGray(Frame.pixel(Bit * 8 + 4, 4)) > 137)
            Number |= 1 << Bit;
    return Number;
}

// A slow source: a named pipe fed with a clip's first Prefix bytes at once, then with the rest a byte
// every Pause (none at all while Pause is zero), until Release() or a guard of two minutes; then the
// pipe closes and its reader sees the end of the data.
class TSlowPipe
{
public:
    TSlowPipe(const QString &Path, QByteArray Bytes, qsizetype Prefix, std::chrono::milliseconds Pause)
        : FPath(Path.toLocal8Bit()), FBytes(std::move(Bytes)), FPrefix(std::min(Prefix, FBytes.size())),
          FPause(Pause)
    {
        ::mkfifo(FPath.constData(), 0600);
        FThread = std::thread([this] { Feed(); });
    }
    ~TSlowPipe()
    {
        Release();
        FThread.join();
    }
    void Release()
    {
        {
            const std::lock_guard Guard(FLock);
            FRelease = true;
        }
        FWake.notify_all();
    }
    // Whether the feed has ended, by Release() or by the guard.
    bool Released() const { return FEnded; }
    // Whether the reader has taken everything written so far.
    bool Drained() const { return FDrained; }

private:
    void Feed()
    {
        // A reader gone makes a write fail instead of ending the test program.
        sigset_t Pipe;
        sigemptyset(&Pipe);
        sigaddset(&Pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &Pipe, nullptr);
        const auto Guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        std::unique_lock Lock(FLock);
        // Opened without waiting, so a reader that never comes does not keep the feed from ending.
        int Fd = -1;
        while (Fd < 0 && !FRelease && std::chrono::steady_clock::now() < Guard) {
            Fd = ::open(FPath.constData(), O_WRONLY | O_NONBLOCK);
            if (Fd < 0)
                FWake.wait_for(Lock, std::chrono::milliseconds(5));
        }
        if (Fd >= 0) {
            ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
            qsizetype Sent = 0;
            auto Send = [&](qsizetype Count) {
                Lock.unlock();
                while (Count > 0) {
                    const ssize_t Written = ::write(Fd, FBytes.constData() + Sent, std::size_t(Count));
                    if (Written <= 0)
                        break;
                    Sent += Written;
                    Count -= Written;
                }
                Lock.lock();
            };
            Send(FPrefix);
            while (!FRelease && std::chrono::steady_clock::now() < Guard) {
                int Waiting = 0;
                FDrained = ::ioctl(Fd, FIONREAD, &Waiting) == 0 && Waiting == 0;
                if (FPause.count() > 0 && Sent < FBytes.size() && FDrained)
                    Send(1);
                FWake.wait_for(Lock, FPause.count() > 0 ? FPause : std::chrono::milliseconds(5));
            }
        }
        FEnded = true;
        Lock.unlock();
        if (Fd >= 0)
            ::close(Fd);
    }

    QByteArray FPath;
    QByteArray FBytes;
    qsizetype FPrefix;
    std::chrono::milliseconds FPause;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FRelease = false;
    std::atomic<bool> FEnded = false;
    std::atomic<bool> FDrained = false;
    std::thread FThread;
};
