#include "AviFile.h"

#include "platform/files/FileNames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// A frame larger than this is no preview clip: refused before any picture is allocated.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;
// Frames closer than this ahead of the last one are reached by decoding on, not by seeking.
constexpr int kForwardSteps = 64;
// Packets one fetch may read: the bound that keeps a damaged clip from holding the window.
constexpr int kPacketBudget = 1 << 16;
// Library calls that read the file give up after these, whatever the file says. They count the
// processor time of the thread that reads (see TDeadline).
constexpr auto kOpenTime = std::chrono::seconds(5);
constexpr auto kFetchTime = std::chrono::seconds(2);
// After a fetch has failed, the next ones get far less: a damaged clip asks for frame after frame on
// the user-interface thread, and a good clip never comes near these either.
constexpr int kRetryPacketBudget = 1 << 12;
constexpr auto kRetryTime = std::chrono::milliseconds(250);
// Positions beyond this are no real clip's: taken as unknown, so sums of positions and lengths cannot
// overflow.
constexpr std::int64_t kMaxPosition = std::int64_t(1) << 62;
constexpr std::int64_t kUnknown = INT64_MIN;
// The reader's buffer, and how long a read waits for data before it looks at the abort flag and the
// deadline again.
constexpr int kReadBuffer = 1 << 15;
constexpr int kReadPoll = 20; // ms

int Interrupted(void *Opaque);
int ReadFile(void *Opaque, uint8_t *Buffer, int Size);
std::int64_t SeekFile(void *Opaque, std::int64_t Offset, int Whence);

// A limit on the work of one call into the library, counted in the processor time of the thread that
// set it: on a busy machine a good clip's thread gets a smaller share of each second, and a limit in
// wall time then failed frames that had simply waited their turn. A read that blocks (a pipe, a
// stalled share) spends no processor time, so a wall-time limit of a few times as much ends it too.
class TDeadline
{
public:
    void Start(std::chrono::nanoseconds Limit)
    {
        FHasClock = pthread_getcpuclockid(pthread_self(), &FClock) == 0;
        FCpuEnd = FHasClock ? CpuNow() + Limit : std::chrono::nanoseconds::max();
        FWallEnd = TClock::now() + kWallTimes * Limit;
    }
    bool Passed() const
    {
        if (TClock::now() > FWallEnd)
            return true;
        return FHasClock && CpuNow() > FCpuEnd;
    }

private:
    static constexpr int kWallTimes = 5;
    // The setting thread's time; once that thread has ended only the wall-time limit counts.
    std::chrono::nanoseconds CpuNow() const
    {
        timespec Now{};
        if (clock_gettime(FClock, &Now) != 0)
            return std::chrono::nanoseconds::min();
        return std::chrono::seconds(Now.tv_sec) + std::chrono::nanoseconds(Now.tv_nsec);
    }
    clockid_t FClock{};
    bool FHasClock = false;
    std::chrono::nanoseconds FCpuEnd{};
    TClock::time_point FWallEnd{};
};

} // namespace

// One reader of the file with the decoder of one of its streams.
struct TAviFile::TDemuxer
{
    AVFormatContext *Format = nullptr;
    AVCodecContext *Codec = nullptr;
    AVStream *Stream = nullptr;
    AVPacket *Packet = nullptr;
    AVFrame *Frame = nullptr;
    // The frame decoded before Frame, kept while decoding on toward the frame asked for: the last
    // frame of a clip whose data ends early.
    AVFrame *Previous = nullptr;
    bool Draining = false;
    // The decoder has handed out its last frame after the file's data ended: the stream ends here.
    bool Ended = false;
    // The clip's abort flag, which the interrupt callback and the packet loop look at.
    const std::atomic<bool> *Aborted = nullptr;
    // The decoding time stamp of the stream's first packet read since the last seek, kUnknown before.
    std::int64_t FirstPacket = kUnknown;
    // The latest decoding time stamp of the stream's packets read so far, kUnknown before any.
    std::int64_t LastPacket = kUnknown;
    TDeadline Deadline;
    // The converters of decoded frames, made for the first frame and again when the frames change.
    // The file, read by our own reader: the library's would wait in a read of a pipe or a stalled
    // share that no abort or deadline reaches, holding its thread and the file for good.
    int File = -1;
    AVIOContext *Reader = nullptr;
    SwsContext *Scaler = nullptr;
    SwrContext *Resampler = nullptr;
    AVChannelLayout ResamplerInput{};
    int ResamplerFormat = -1;
    int ResamplerRate = 0;

    ~TDemuxer()
    {
        sws_freeContext(Scaler);
        swr_free(&Resampler);
        av_channel_layout_uninit(&ResamplerInput);
        av_frame_free(&Frame);
        av_frame_free(&Previous);
        av_packet_free(&Packet);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
        if (Reader)
            av_freep(&Reader->buffer);
        avio_context_free(&Reader);
        if (File >= 0)
            ::close(File);
    }

    bool Open(const QByteArray &Path, AVMediaType Type, const std::atomic<bool> &Abort)
    {
        Aborted = &Abort;
        Deadline.Start(kOpenTime);
        // Without waiting: opening a pipe nobody writes to would not return.
        File = ::open(Path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat Status
        {
        };
        if (File < 0 || ::fstat(File, &Status) != 0)
            return false;
        auto *Buffer = static_cast<unsigned char *>(av_malloc(kReadBuffer));
        if (!Buffer)
            return false;
        Reader = avio_alloc_context(Buffer, kReadBuffer, 0, this, &ReadFile, nullptr, &SeekFile);
        if (!Reader) {
            av_free(Buffer);
            return false;
        }
        // A pipe is read in order, as the library's own reader would.
        if (!S_ISREG(Status.st_mode) && !S_ISBLK(Status.st_mode))
            Reader->seekable = 0;
        Format = avformat_alloc_context();
        if (!Format)
            return false;
        Format->interrupt_callback = {&Interrupted, this};
        Format->pb = Reader;
        // Only the AVI reader: a file named .avi that is something else stays closed.
        if (avformat_open_input(&Format, nullptr, av_find_input_format("avi"), nullptr) < 0)
            return false; // the library has freed the context, not the reader
        for (unsigned I = 0; I < Format->nb_streams; ++I) {
            AVStream *Candidate = Format->streams[I];
            if (!Stream && Candidate->codecpar->codec_type == Type)
                Stream = Candidate;
            else
                Candidate->discard = AVDISCARD_ALL;
        }
        if (!Stream)
            return false;
        const AVCodec *Decoder = avcodec_find_decoder(Stream->codecpar->codec_id);
        if (!Decoder)
            return false;
        Codec = avcodec_alloc_context3(Decoder);
        if (!Codec || avcodec_parameters_to_context(Codec, Stream->codecpar) < 0)
            return false;
        Codec->pkt_timebase = Stream->time_base;
        // Frames come out in the order they are asked for, on the caller's thread.
        Codec->thread_count = 1;
        // The decoder's own frame size (a JPEG frame's, say) is bounded as the header's is.
        Codec->max_pixels = kMaxPixels;
        if (avcodec_open2(Codec, Decoder, nullptr) < 0)
            return false;
        Packet = av_packet_alloc();
        Frame = av_frame_alloc();
        Previous = av_frame_alloc();
        return Packet && Frame && Previous;
    }

    // The next decoded frame into Frame (the one before it into Previous); false at the end of the
    // stream, past the budget or the deadline.
    bool Decode(int &Budget)
    {
        av_frame_unref(Previous);
        av_frame_move_ref(Previous, Frame);
        for (;;) {
            const int Received = avcodec_receive_frame(Codec, Frame);
            if (Received == 0)
                return true;
            if (Received == AVERROR_EOF)
                Ended = true;
            if (Received != AVERROR(EAGAIN) || Draining)
                return false;
            if (--Budget < 0 || Deadline.Passed() || *Aborted)
                return false;
            if (const int Read = av_read_frame(Format, Packet); Read < 0) {
                // Only the end of the data ends the stream: a read that fails (an error of the
                // device, a read given up at the deadline) is a failed fetch, and the frames after it
                // may still be there. The demuxer reports both as the end of its data; the reader's
                // own error tells them apart.
                if (Read != AVERROR_EOF || (Format->pb && Format->pb->error < 0))
                    return false;
                // The decoder may still hold frames; hand them out before saying the stream ended.
                Draining = true;
                avcodec_send_packet(Codec, nullptr);
                continue;
            }
            // A packet the decoder refuses is a damaged frame: it is skipped, the next may decode.
            if (Packet->stream_index == Stream->index) {
                if (FirstPacket == kUnknown && Packet->dts != AV_NOPTS_VALUE)
                    FirstPacket = Packet->dts;
                if (Packet->dts != AV_NOPTS_VALUE)
                    LastPacket = std::max(LastPacket, Packet->dts);
                avcodec_send_packet(Codec, Packet);
            }
            av_packet_unref(Packet);
        }
    }

    bool Seek(std::int64_t Timestamp)
    {
        // A read that failed before is over: the reader reads again from the new place.
        if (Format->pb)
            Format->pb->error = 0;
        const bool Sought = av_seek_frame(Format, Stream->index, Timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
        avcodec_flush_buffers(Codec);
        av_frame_unref(Frame);
        av_frame_unref(Previous);
        Draining = false;
        Ended = false;
        FirstPacket = kUnknown;
        return Sought;
    }

    // Where the decoded frame starts, in Unit; kUnknown when the file does not say.
    std::int64_t FramePosition(AVRational Unit) const
    {
        const std::int64_t Timestamp = Frame->best_effort_timestamp;
        if (Timestamp == AV_NOPTS_VALUE)
            return kUnknown;
        const std::int64_t Position = av_rescale_q(Timestamp, Stream->time_base, Unit);
        return Position < -kMaxPosition || Position > kMaxPosition ? kUnknown : Position;
    }
};

namespace {

int Interrupted(void *Opaque)
{
    const auto *Side = static_cast<const TAviFile::TDemuxer *>(Opaque);
    return *Side->Aborted || Side->Deadline.Passed() ? 1 : 0;
}

// Waits for data a short while at a time, so that an abort or the deadline ends a read of a source
// that has stopped sending. A pipe whose writer has not come yet reads as ended but polls as empty:
// polled first, it is waited for as the blocking open used to, within the deadline.
int ReadFile(void *Opaque, uint8_t *Buffer, int Size)
{
    const auto *Side = static_cast<const TAviFile::TDemuxer *>(Opaque);
    for (;;) {
        if (Interrupted(Opaque))
            return AVERROR_EXIT;
        pollfd Wait{Side->File, POLLIN, 0};
        const int Ready = ::poll(&Wait, 1, kReadPoll);
        if (Ready == 0 || (Ready < 0 && errno == EINTR))
            continue;
        const ssize_t Read = ::read(Side->File, Buffer, std::size_t(Size));
        if (Read > 0)
            return int(Read);
        if (Read == 0)
            return AVERROR_EOF;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return AVERROR(errno);
    }
}

std::int64_t SeekFile(void *Opaque, std::int64_t Offset, int Whence)
{
    const auto *Side = static_cast<const TAviFile::TDemuxer *>(Opaque);
    if (Whence & AVSEEK_SIZE) {
        struct stat Status
        {
        };
        if (::fstat(Side->File, &Status) != 0 || !S_ISREG(Status.st_mode))
            return AVERROR(ENOSYS);
        return Status.st_size;
    }
    const off_t At = ::lseek(Side->File, off_t(Offset), Whence & ~AVSEEK_FORCE);
    return At < 0 ? AVERROR(errno) : std::int64_t(At);
}

} // namespace

TAviFile::TAviFile() = default;

TAviFile::~TAviFile() = default;

std::unique_ptr<TAviFile> TAviFile::Open(const QString &FileName)
{
    // The libraries report damaged files on the console; ours are reported by the player.
    static const bool Quiet = (av_log_set_level(AV_LOG_QUIET), true);
    Q_UNUSED(Quiet);
    const QByteArray Path = FileNameToBytes(FileName);
    std::unique_ptr<TAviFile> File(new TAviFile);
    File->FVideoSide = std::make_unique<TDemuxer>();
    if (!File->FVideoSide->Open(Path, AVMEDIA_TYPE_VIDEO, File->FAborted))
        return nullptr;
    const AVStream *Video = File->FVideoSide->Stream;
    const int Width = Video->codecpar->width;
    const int Height = Video->codecpar->height;
    if (Width <= 0 || Height <= 0 || Width > kMaxSide || Height > kMaxSide ||
        std::int64_t(Width) * Height > kMaxPixels)
        return nullptr;
    std::int64_t Frames = Video->nb_frames;
    if (Frames <= 0)
        Frames = avformat_index_get_entries_count(Video);
    if (Frames <= 0)
        return nullptr;
    File->FVideo.FrameCount = int(std::min<std::int64_t>(Frames, INT_MAX));
    File->FPlayableFrames = File->FVideo.FrameCount;
    File->FVideo.Width = Width;
    File->FVideo.Height = Height;
    if (Video->time_base.num > 0 && Video->time_base.den > 0) {
        File->FVideo.Scale = Video->time_base.num;
        File->FVideo.Rate = Video->time_base.den;
    }
    // A clip without sound is read once: the file is not opened a second time for nothing.
    const AVFormatContext *Format = File->FVideoSide->Format;
    for (unsigned I = 0; I < Format->nb_streams; ++I)
        if (Format->streams[I]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            File->OpenAudio(Path);
            break;
        }
    return File;
}

void TAviFile::OpenAudio(const QByteArray &Path)
{
    auto Side = std::make_unique<TDemuxer>();
    if (!Side->Open(Path, AVMEDIA_TYPE_AUDIO, FAborted))
        return;
    const AVCodecParameters *Parameters = Side->Stream->codecpar;
    if (Parameters->sample_rate <= 0 || Parameters->sample_rate > 384000 ||
        Parameters->ch_layout.nb_channels <= 0)
        return;
    FAudio.SampleRate = Parameters->sample_rate;
    // The device gets mono or stereo; more channels are mixed down to two.
    FAudio.Channels = std::min(Parameters->ch_layout.nb_channels, 2);
    if (Side->Stream->duration > 0)
        FAudio.Length = av_rescale_q(Side->Stream->duration, Side->Stream->time_base, {1, FAudio.SampleRate});
    FAudioSide = std::move(Side);
}

// Frames are numbered in the order the decoder hands them out, which is the order they are shown:
// frame n is the n-th picture from the start of the stream, whatever order the file stores them in
// (B-frames come after the frame they precede). The file's time stamps give each decoded frame its
// number once the first frame's time stamp is known, so a jump lands where playing in order does.
std::int64_t TAviFile::DecodedFrameNumber() const
{
    const std::int64_t Position = FVideoSide->FramePosition({FVideo.Scale, FVideo.Rate});
    if (Position == kUnknown)
        return FDecoderAt == kUnknown ? 0 : FDecoderAt + 1;
    return Position - (FFirstPosition == kUnknown ? 0 : FFirstPosition);
}

// Seeks so that the decoder's next frame is Index or one before it, and decodes that frame. A key
// frame that the index puts before Index may be shown after it (the B-frames stored after it come
// first on screen): then the key frame before that one is taken. False when nothing decodes.
bool TAviFile::SeekBefore(int Index, int &Budget)
{
    TDemuxer &Side = *FVideoSide;
    const AVRational FrameUnit{FVideo.Scale, FVideo.Rate};
    const std::int64_t First = FFirstPosition == kUnknown ? 0 : FFirstPosition;
    std::int64_t Target = av_rescale_q(Index + First, FrameUnit, Side.Stream->time_base);
    for (int Attempt = 0; Attempt < 8; ++Attempt) {
        if (!Side.Seek(Target))
            return false;
        FDecoderAt = kUnknown;
        if (!Side.Decode(Budget))
            return false;
        FDecoderAt = DecodedFrameNumber();
        if (FDecoderAt == kUnknown || FDecoderAt <= Index || Side.FirstPacket == kUnknown ||
            Side.FirstPacket <= 0)
            return true;
        Target = Side.FirstPacket - 1;
    }
    return true;
}

QImage TAviFile::GetFrame(int Index)
{
    if (Index < 0 || Index >= FVideo.FrameCount || Index >= FPlayableFrames)
        return {};
    if (Index == FShownIndex && !FShown.isNull())
        return FShown;
    // A frame that just failed fails again: a repaint of it reads nothing.
    if (Index == FFailedIndex)
        return {};
    TDemuxer &Side = *FVideoSide;
    const bool Retry = FFailedIndex >= 0;
    Side.Deadline.Start(Retry ? kRetryTime : kFetchTime);
    int Budget = Retry ? kRetryPacketBudget : kPacketBudget;
    // A frame already decoded and not yet looked at.
    bool Pending = false;
    if (FFirstPosition == kUnknown && FDecoderAt == -1) {
        // The reader stands at the stream's start: its first frame tells where the numbers start.
        if (!Side.Decode(Budget))
            return EndOrFailure(Index);
        FFirstPosition = Side.FramePosition({FVideo.Scale, FVideo.Rate});
        FDecoderAt = 0;
        Pending = true;
    }
    const bool Forward = FDecoderAt != kUnknown && Index >= FDecoderAt + (Pending ? 0 : 1) &&
                         Index - FDecoderAt <= kForwardSteps;
    if (!Forward) {
        if (!SeekBefore(Index, Budget))
            return EndOrFailure(Index);
        Pending = true;
    }
    while (Pending || Side.Decode(Budget)) {
        if (!Pending)
            FDecoderAt = DecodedFrameNumber();
        Pending = false;
        if (FDecoderAt < Index)
            continue;
        // A frame the file leaves out is shown by the next one it holds.
        FShown = ConvertFrame(Side.Frame);
        FShownIndex = Index;
        if (FShown.isNull())
            return FailedFetch(Index);
        FFailedIndex = -1;
        return FShown;
    }
    return EndOrFailure(Index);
}

// A fetch that found no frame for Index. When the file's data ended on the way there, before the
// frames its header counts (a file cut short), the clip ends with the last frame it holds: the
// frames after it are no longer played, and the last one is handed out for Index. Frames that are
// there but do not decode are failures.
QImage TAviFile::EndOrFailure(int Index)
{
    TDemuxer &Side = *FVideoSide;
    if (!Side.Ended || FDecoderAt == kUnknown || FDecoderAt < 0 || FDecoderAt >= Index ||
        Side.LastPacket == kUnknown ||
        av_rescale_q(Side.LastPacket, Side.Stream->time_base, {FVideo.Scale, FVideo.Rate}) >=
            FVideo.FrameCount - 1)
        return FailedFetch(Index);
    const AVFrame *Last = Side.Frame->data[0] ? Side.Frame : Side.Previous;
    if (!Last->data[0])
        return FailedFetch(Index);
    FPlayableFrames = int(std::min<std::int64_t>(FDecoderAt + 1, FPlayableFrames));
    FShown = ConvertFrame(Last);
    FShownIndex = FPlayableFrames - 1;
    FDecoderAt = kUnknown;
    if (FShown.isNull())
        return FailedFetch(Index);
    FFailedIndex = -1;
    return FShown;
}

QImage TAviFile::FailedFetch(int Index)
{
    FFailedIndex = Index;
    // Where the decoder stands is not known any more: the next fetch seeks.
    FDecoderAt = kUnknown;
    FShownIndex = -1;
    FShown = QImage();
    return {};
}

QImage TAviFile::ConvertFrame(const AVFrame *Frame)
{
    if (Frame->width <= 0 || Frame->height <= 0 || Frame->format < 0)
        return {};
    // A frame of another size than the stream says is scaled to it, so every frame of a clip fits
    // the same place.
    // The full-range formats of JPEG frames are their plain formats at full range: named so, the
    // scaler is made once instead of for every frame.
    AVPixelFormat Source = AVPixelFormat(Frame->format);
    bool FullRange = Frame->color_range == AVCOL_RANGE_JPEG;
    const struct
    {
        AVPixelFormat Full, Plain;
    } JpegFormats[] = {{AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P},
                       {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
                       {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P},
                       {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
                       {AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P}};
    for (const auto &Pair : JpegFormats)
        if (Source == Pair.Full) {
            Source = Pair.Plain;
            FullRange = true;
        }
    SwsContext *&Scaler = FVideoSide->Scaler;
    Scaler = sws_getCachedContext(Scaler, Frame->width, Frame->height, Source, FVideo.Width, FVideo.Height,
                                  AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!Scaler)
        return {};
    const int *Coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(Scaler, Coefficients, FullRange ? 1 : 0, Coefficients, 1, 0, 1 << 16, 1 << 16);
    QImage Image(FVideo.Width, FVideo.Height, QImage::Format_ARGB32);
    if (Image.isNull())
        return {};
    uint8_t *Planes[4] = {Image.bits(), nullptr, nullptr, nullptr};
    const int Strides[4] = {int(Image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(Scaler, Frame->data, Frame->linesize, 0, Frame->height, Planes, Strides) <= 0)
        return {};
    // A clip's frames are opaque whatever alpha a source format carries.
    Image.convertTo(QImage::Format_RGB32);
    return Image;
}

std::int64_t TAviFile::VideoFrameToTime(std::int64_t Frame) const
{
    return av_rescale(Frame, std::int64_t(FVideo.Scale) * 1000, FVideo.Rate);
}

std::int64_t TAviFile::AudioTimeToSample(std::int64_t Time) const
{
    if (!HasAudio())
        return 0;
    return av_rescale(Time, FAudio.SampleRate, 1000);
}

QByteArray TAviFile::ReadAudio(std::int64_t Start, std::int64_t Count)
{
    QByteArray Out;
    if (!HasAudio() || Start < 0 || Count <= 0)
        return Out;
    const int SampleSize = FAudio.SampleSize();
    Count = std::min<std::int64_t>(Count, (1 << 24) / SampleSize);
    TDemuxer &Side = *FAudioSide;
    Side.Deadline.Start(kFetchTime);
    if (Start != FAudioNext) {
        Side.Seek(av_rescale_q(Start, {1, FAudio.SampleRate}, Side.Stream->time_base));
        FPending.clear();
        FPendingStart = kUnknown;
    }
    int Budget = kPacketBudget;
    while (Out.size() < Count * SampleSize) {
        const std::int64_t Want = Start + Out.size() / SampleSize;
        const std::int64_t Left = Start + Count - Want;
        const std::int64_t PendingEnd = FPendingStart + FPending.size() / SampleSize;
        if (FPendingStart != kUnknown && FPendingStart <= Want && Want < PendingEnd) {
            const std::int64_t Take = std::min(Left, PendingEnd - Want);
            Out.append(FPending.constData() + (Want - FPendingStart) * SampleSize, Take * SampleSize);
            continue;
        }
        if (FPendingStart != kUnknown && FPendingStart > Want) {
            // A gap between the stream's chunks plays as silence, so what follows keeps its time.
            Out.append(std::min(Left, FPendingStart - Want) * SampleSize, '\0');
            continue;
        }
        if (!Side.Decode(Budget))
            break;
        const std::int64_t Position = Side.FramePosition({1, FAudio.SampleRate});
        const std::int64_t Continued = FPendingStart == kUnknown ? Want : PendingEnd;
        FPendingStart = Position != kUnknown ? Position : Continued;
        FPending = ConvertSound();
    }
    FAudioNext = Start + Out.size() / SampleSize;
    return Out;
}

QByteArray TAviFile::ConvertSound()
{
    TDemuxer &Side = *FAudioSide;
    AVFrame *Frame = Side.Frame;
    if (Frame->nb_samples <= 0 || Frame->sample_rate <= 0 || Frame->ch_layout.nb_channels <= 0 ||
        Frame->format < 0)
        return {};
    // A stream may change its layout on the way; the converter follows it.
    if (!Side.Resampler || av_channel_layout_compare(&Side.ResamplerInput, &Frame->ch_layout) != 0 ||
        Side.ResamplerFormat != Frame->format || Side.ResamplerRate != Frame->sample_rate) {
        swr_free(&Side.Resampler);
        av_channel_layout_uninit(&Side.ResamplerInput);
        AVChannelLayout Output;
        av_channel_layout_default(&Output, FAudio.Channels);
        const int Made = swr_alloc_set_opts2(&Side.Resampler, &Output, AV_SAMPLE_FMT_S16, FAudio.SampleRate,
                                             &Frame->ch_layout, AVSampleFormat(Frame->format),
                                             Frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&Output);
        if (Made < 0 || swr_init(Side.Resampler) < 0) {
            swr_free(&Side.Resampler);
            return {};
        }
        av_channel_layout_copy(&Side.ResamplerInput, &Frame->ch_layout);
        Side.ResamplerFormat = Frame->format;
        Side.ResamplerRate = Frame->sample_rate;
    }
    const int Room = swr_get_out_samples(Side.Resampler, Frame->nb_samples);
    if (Room <= 0)
        return {};
    QByteArray Sound(qsizetype(Room) * FAudio.SampleSize(), Qt::Uninitialized);
    auto *Target = reinterpret_cast<uint8_t *>(Sound.data());
    const int Made = swr_convert(Side.Resampler, &Target, Room,
                                 const_cast<const uint8_t **>(Frame->extended_data), Frame->nb_samples);
    if (Made <= 0)
        return {};
    Sound.truncate(qsizetype(Made) * FAudio.SampleSize());
    return Sound;
}
