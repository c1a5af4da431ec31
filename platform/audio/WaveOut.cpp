/*
 * Plays queued sound buffers through the default audio output. TSinkWaveOut appends the written
 * buffers to a TBufferQueue, from which the QAudioSink pulls at its own pace, and Done is posted
 * to the owner as a buffer leaves the queue. CreateWaveOut returns this player unless a factory
 * has been set to supply another.
 */
#include "WaveOut.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <deque>

namespace {

// What the sink pulls from: the written buffers in order. A buffer taken whole is reported done
// through the event loop, never from inside the sink's read.
class TBufferQueue : public QIODevice
{
public:
    explicit TBufferQueue(TWaveOut *Owner) : FOwner(Owner) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return FQueued + QIODevice::bytesAvailable(); }

    void Append(const QByteArray &Buffer)
    {
        FBuffers.push_back(Buffer);
        FQueued += Buffer.size();
    }

    // The dropped buffers get no Done call; those already posted still arrive.
    void Clear()
    {
        FBuffers.clear();
        FQueued = 0;
        FOffset = 0;
    }

protected:
    qint64 readData(char *Data, qint64 MaxSize) override
    {
        qint64 Given = 0;
        // One read may span buffers. With 100 and 50 bytes queued, a read of 120 takes the first
        // whole, posts one Done, takes 20 of the second and leaves FOffset at 20 and FQueued at
        // 30.
        while (Given < MaxSize && !FBuffers.empty()) {
            const QByteArray &Front = FBuffers.front();
            const qint64 Take = std::min(MaxSize - Given, qint64(Front.size()) - FOffset);
            std::memcpy(Data + Given, Front.constData() + FOffset, size_t(Take));
            Given += Take;
            FOffset += Take;
            FQueued -= Take;
            if (FOffset == Front.size()) {
                FBuffers.pop_front();
                FOffset = 0;
                // Done means the data was handed over, not that it has been heard yet.
                QMetaObject::invokeMethod(FOwner, &TWaveOut::Done, Qt::QueuedConnection);
            }
        }
        return Given;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    TWaveOut *FOwner;
    std::deque<QByteArray> FBuffers;
    // Bytes already taken from the front buffer; FQueued counts those not yet taken from the whole
    // queue.
    qint64 FOffset = 0;
    qint64 FQueued = 0;
};

class TSinkWaveOut : public TWaveOut
{
public:
    TSinkWaveOut() : FQueue(this) {}
    ~TSinkWaveOut() override
    {
        if (FSink)
            FSink->stop();
    }

    bool Open(const TWaveFormat &Format) override
    {
        const QAudioDevice Device = QMediaDevices::defaultAudioOutput();
        if (Device.isNull())
            return false;
        QAudioFormat Wanted;
        Wanted.setSampleRate(Format.SampleRate);
        Wanted.setChannelCount(Format.Channels);
        Wanted.setSampleFormat(QAudioFormat::Int16);
        if (!Device.isFormatSupported(Wanted))
            return false;
        FSink = std::make_unique<QAudioSink>(Device, Wanted);
        // The queue must be open before the sink starts reading from it. It may still be empty: a
        // read then returns 0.
        FQueue.open(QIODevice::ReadOnly);
        FSink->start(&FQueue);
        return FSink->error() == QAudio::NoError;
    }
    void Write(const QByteArray &Buffer) override { FQueue.Append(Buffer); }
    void Pause() override
    {
        if (FSink)
            FSink->suspend();
    }
    void Restart() override
    {
        if (FSink)
            FSink->resume();
    }
    void Reset() override
    {
        // Emptied first, so the sink finds no old data to pull while it resets.
        FQueue.Clear();
        if (FSink)
            FSink->reset();
    }

private:
    // Declared before the sink, so it is destroyed after it and outlives its reader.
    TBufferQueue FQueue;
    std::unique_ptr<QAudioSink> FSink;
};

TWaveOutFactory &Factory()
{
    // Created on first use, so a factory can be set at any point of the start-up.
    static TWaveOutFactory Current;
    return Current;
}

} // namespace

std::unique_ptr<TWaveOut> CreateWaveOut()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TSinkWaveOut>();
}

void SetWaveOutFactory(TWaveOutFactory NewFactory)
{
    Factory() = std::move(NewFactory);
}
