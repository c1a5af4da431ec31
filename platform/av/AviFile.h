#pragma once
// An AVI clip opened for reading: its first video stream fetched frame by frame as pictures, and its
// first audio stream read as 16-bit PCM by sample number, with the conversions between frames, time
// and audio samples that keep the two in step. Built on FFmpeg's libraries.
//
// Frames and audio samples are numbered from 0. An audio "sample" is one sample frame (one value per
// channel) of the decoded sound at the stream's own rate, whatever the stream stores.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>

// What the clip's video stream says of itself.
struct TAviVideoInfo
{
    int FrameCount = 0; // frames past INT_MAX are not reachable
    int Width = 0;
    int Height = 0;
    // Seconds per frame as Scale / Rate, as the stream header gives it (reduced).
    int Scale = 1;
    int Rate = 1;
};

// The sound as it is handed to the wave-out device: interleaved signed 16-bit samples.
struct TAviAudioInfo
{
    int SampleRate = 0;
    int Channels = 0;
    std::int64_t Length = 0; // in samples, 0 when unknown
    int SampleSize() const { return Channels * 2; }
};

struct AVFrame;

class TAviFile
{
public:
    // Null when the file cannot be read as an AVI clip with a video stream whose frames can be
    // decoded; a clip without (decodable) sound still opens.
    static std::unique_ptr<TAviFile> Open(const QString &FileName);
    ~TAviFile();
    TAviFile(const TAviFile &) = delete;
    TAviFile &operator=(const TAviFile &) = delete;

    const TAviVideoInfo &Video() const { return FVideo; }
    bool HasAudio() const { return FAudio.SampleRate > 0; }
    const TAviAudioInfo &Audio() const { return FAudio; }

    // Frame Index (0-based, in the order frames are shown) as an RGB32 picture of the stream's frame
    // size; null when it is out of range or cannot be decoded. Playing forward decodes only the
    // frames in between; any other step seeks to a key frame shown before it. Asking again for the
    // frame that just failed reads nothing. When the file's data ends before Index, the clip's last
    // frame comes instead and PlayableFrames() says where the clip ends.
    QImage GetFrame(int Index);
    // The frames the clip holds: the frame count, until a fetch finds that the data ends earlier.
    int PlayableFrames() const { return FPlayableFrames; }
    // May be called from any thread: a fetch or sound read under way gives up at its next packet or
    // library read, and every later one fails at once. For a clip about to be closed.
    void Abort() { FAborted = true; }

    // The time in milliseconds at which video frame Frame starts.
    std::int64_t VideoFrameToTime(std::int64_t Frame) const;
    // The audio sample that plays at Time milliseconds.
    std::int64_t AudioTimeToSample(std::int64_t Time) const;
    // Up to Count samples from sample Start on; fewer at the end of the stream or where its data ends.
    QByteArray ReadAudio(std::int64_t Start, std::int64_t Count);

    struct TDemuxer;

private:
    TAviFile();
    void OpenAudio(const QByteArray &Path);
    QImage ConvertFrame(const AVFrame *Frame);
    QImage FailedFetch(int Index);
    QImage EndOrFailure(int Index);
    std::int64_t DecodedFrameNumber() const;
    bool SeekBefore(int Index, int &Budget);
    QByteArray ConvertSound();

    std::atomic<bool> FAborted = false;
    std::unique_ptr<TDemuxer> FVideoSide;
    std::unique_ptr<TDemuxer> FAudioSide; // its own reader, so sound and pictures never seek each other
    TAviVideoInfo FVideo;
    TAviAudioInfo FAudio;

    // The frame the decoder last gave, INT64_MIN when unknown (after a seek or a failure); -1 before
    // the first.
    std::int64_t FDecoderAt = -1;
    int FShownIndex = -1;
    // The time stamp of the stream's first frame in frames, which numbers every frame after it;
    // unknown until the first frame is decoded.
    std::int64_t FFirstPosition = INT64_MIN;
    int FPlayableFrames = 0;
    // The frame the last fetch failed on, -1 after a success; the fetches that follow a failure get a
    // smaller budget.
    int FFailedIndex = -1;
    QImage FShown;

    // The next sample a sequential read continues from, and decoded sound not yet handed out.
    std::int64_t FAudioNext = 0;
    std::int64_t FPendingStart = INT64_MIN;
    QByteArray FPending;
};
