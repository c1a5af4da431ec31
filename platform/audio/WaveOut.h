#pragma once
// The wave-out device: plays buffers of interleaved signed 16-bit sound in the order they are written
// and says when it is done with each. The real device is the default audio output through
// QAudioSink; when none opens, Open fails and the caller stays silent. Tests put a recording device
// in its place with SetWaveOutFactory.

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

struct TWaveFormat
{
    int SampleRate = 0;
    int Channels = 0; // 1 or 2
};

class TWaveOut : public QObject
{
    Q_OBJECT

public:
    // False when no device takes this format; nothing is played then.
    virtual bool Open(const TWaveFormat &Format) = 0;
    // Queues one buffer; Done follows, from the event loop, once the device has taken all of it.
    virtual void Write(const QByteArray &Buffer) = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Drops what is queued without Done for it.
    virtual void Reset() = 0;

signals:
    void Done();
};

using TWaveOutFactory = std::function<std::unique_ptr<TWaveOut>()>;

// A new device of the current kind; closing is destroying it.
std::unique_ptr<TWaveOut> CreateWaveOut();
// Replaces the kind of device CreateWaveOut makes; an empty factory restores the real one.
void SetWaveOutFactory(TWaveOutFactory Factory);
