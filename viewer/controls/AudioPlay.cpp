#include "AudioPlay.h"

#include "platform/audio/WaveOut.h"
#include "platform/av/AviFile.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kBuffersInFlight = 8;
constexpr int kMinBufferSize = 2048;

} // namespace

TAudioPlay::TAudioPlay() = default;

TAudioPlay::~TAudioPlay()
{
    Stop();
}

void TAudioPlay::Play(TAviFile *Clip, std::int64_t EndSample, std::int64_t StartSample)
{
    Stop();
    if (!Clip || !Clip->HasAudio())
        return;
    const TAviAudioInfo &Audio = Clip->Audio();
    if (StartSample < 0)
        StartSample = 0;
    // A stream that does not say its length plays until its data ends.
    if (EndSample < 0)
        EndSample = Audio.Length > 0 ? Audio.Length : INT64_MAX;
    if (StartSample >= EndSample || Audio.SampleSize() <= 0)
        return;
    auto Device = CreateWaveOut();
    if (!Device || !Device->Open({Audio.SampleRate, Audio.Channels}))
        return;
    FDevice = std::move(Device);
    connect(FDevice.get(), &TWaveOut::Done, this, &TAudioPlay::BufferDone);
    FClip = Clip;
    FSampleSize = Audio.SampleSize();
    FBufferSize = std::max(FSampleSize, kMinBufferSize);
    FDevice->Pause();
    FPosition = StartSample;
    FEnd = EndSample;
    FPlaying = true;
    for (int I = 0; I < kBuffersInFlight && QueueBuffer(); ++I) {
    }
    FDevice->Restart();
}

bool TAudioPlay::QueueBuffer()
{
    const std::int64_t Count = std::min<std::int64_t>(FEnd - FPosition, FBufferSize / FSampleSize);
    if (Count <= 0)
        return false;
    const QByteArray Samples = FClip->ReadAudio(FPosition, Count);
    const std::int64_t Read = Samples.size() / FSampleSize;
    if (Read <= 0) {
        FPosition = FEnd;
        return false;
    }
    // A stream whose data ends early plays what it holds, and that is its end.
    FPosition = Read == Count ? FPosition + Read : FEnd;
    FDevice->Write(Samples.left(Read * FSampleSize));
    return true;
}

void TAudioPlay::BufferDone()
{
    if (FPlaying)
        QueueBuffer();
}

void TAudioPlay::Stop()
{
    if (!FDevice)
        return;
    FPlaying = false;
    FDevice->Reset();
    // Closing is letting the device go: done reports still on their way go with it.
    FDevice.reset();
    FClip = nullptr;
}
