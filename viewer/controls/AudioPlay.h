#pragma once
// The sound of a playing clip: streams a range of the clip's audio samples to a wave-out device,
// eight buffers in flight, the next one read each time the device is done with one.

#include <QObject>

#include <cstdint>
#include <memory>

class TAviFile;
class TWaveOut;

class TAudioPlay : public QObject
{
    Q_OBJECT

public:
    TAudioPlay();
    ~TAudioPlay() override;

    // Plays samples StartSample up to EndSample (not included) of Clip's sound, after stopping what
    // plays. A negative start is the stream's start, a negative end its end. Nothing plays when the
    // range is empty, the clip has no sound or no device opens. Clip must outlive the playing.
    void Play(TAviFile *Clip, std::int64_t EndSample, std::int64_t StartSample);
    void Stop();
    bool Playing() const { return FPlaying; }

private:
    bool QueueBuffer();
    void BufferDone();

    std::unique_ptr<TWaveOut> FDevice;
    TAviFile *FClip = nullptr;
    int FSampleSize = 0;
    int FBufferSize = 0;
    std::int64_t FPosition = 0;
    std::int64_t FEnd = 0;
    bool FPlaying = false;
};
