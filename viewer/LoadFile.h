#pragma once
// TLoadFile: reads the file the preview pane is to show. The picture is decoded on this thread and
// handed to the receiving window in a TLoadedEvent, which owns it; the window drops a result whose
// generation is no longer its latest request, so quick selections never show a stale picture.

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/Metafile.h"
#include "viewer/controls/GIFFrames.h"

#include <QEvent>
#include <QPointer>
#include <QSize>
#include <QThread>

#include <memory>

class TLoadedEvent : public QEvent
{
public:
    static const QEvent::Type EventType;
    TLoadedEvent() : QEvent(EventType) {}
    int Generation = 0;
    QString FileName;
    QString Ext;
    qint64 FileSize = 0;
    std::unique_ptr<TPixelGraphic> Graphic; // null when the load failed
    // A "WMF" file's checked metafile, which the pane's metafile viewer draws again at its shown size.
    std::shared_ptr<const TCheckedMetafile> Metafile;
    // A "GIF" file's bytes and frames, decoded for the animated GIF viewer; GIF is null otherwise.
    std::shared_ptr<TGIFFile> GIF;
    QByteArray GIFData;
    QString Error;
};

class TLoadFile : public QThread
{
    Q_OBJECT

public:
    // Pane: the preview pane's size when the file was asked for; a metafile larger than it is drawn
    // fitted to it, as the pane will show it.
    TLoadFile(QObject *Receiver, const QString &FileName, int Generation, QSize Pane);

    // The extension without its dot: first three characters, upper case; "" without one.
    static QString ExtOf(const QString &FileName);
    const QString Ext;

protected:
    void run() override;

private:
    void LoadPicture(TLoadedEvent &Event);
    // A Windows metafile goes to the metafile viewer: checked, and drawn at its natural size.
    void LoadMetafile(TLoadedEvent &Event);
    // A GIF goes to the animated GIF viewer, every frame decoded here.
    void LoadGIF(TLoadedEvent &Event);

    QObject *FReceiver; // outlives the thread: the window waits for its loaders before it goes
    const QString FFileName;
    const int FGeneration;
    const QSize FPane;
};
