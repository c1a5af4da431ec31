#include "LoadFile.h"
#include "PaneFit.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Stream.h"
#include "imagelib/gui/PGMeta.h"
#include "platform/files/FileNames.h"
#include "viewer/controls/FrameMemory.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

namespace {
// The animated GIF viewer reads only what its own decoder takes for a GIF.
const char *const kInvalidGIF = "Invalid GIF file";
} // namespace

const QEvent::Type TLoadedEvent::EventType = static_cast<QEvent::Type>(QEvent::registerEventType());

TLoadFile::TLoadFile(QObject *Receiver, const QString &FileName, int Generation, QSize Pane)
    : Ext(ExtOf(FileName)), FReceiver(Receiver), FFileName(FileName), FGeneration(Generation), FPane(Pane)
{
}

QString TLoadFile::ExtOf(const QString &FileName)
{
    const QString Name = QFileInfo(FileName).fileName();
    const int Dot = Name.lastIndexOf('.');
    return Dot < 0 ? QString() : Name.mid(Dot + 1, 3).toUpper();
}

void TLoadFile::run()
{
    auto Event = std::make_unique<TLoadedEvent>();
    Event->Generation = FGeneration;
    Event->FileName = FFileName;
    Event->Ext = Ext;
    Event->FileSize = FileStatus(FFileName).Size;
    try {
        if (Ext == "WMF")
            LoadMetafile(*Event);
        else if (Ext == "GIF")
            LoadGIF(*Event);
        else if (Ext != "AVI") // a clip is opened by the pane's player itself
            LoadPicture(*Event);
    } catch (const std::exception &E) {
        Event->Error = QString::fromStdString(E.what());
    }
    // A stopped load still reports back, empty, so the window can count it as done; its generation is
    // no longer the latest, so nothing of it is shown.
    if (FReceiver)
        QCoreApplication::postEvent(FReceiver, Event.release());
}

void TLoadFile::LoadPicture(TLoadedEvent &Event)
{
    auto Graphic = std::make_unique<TPixelGraphic>();
    // The preview never asks about a reader's recoverable problems.
    Graphic->SetReadWarningAction(pgwaIgnore);
    Graphic->SetOnProgress(
        [this](TPixelGraphic *, int, int, bool &Abort) { Abort = isInterruptionRequested(); });
    // The name's own bytes: Qt's encoding would give a name that is not valid UTF-8 the bytes
    // of another file's name.
    Graphic->LoadFromFile(FileNameToBytes(FFileName).toStdString());
    // The picture outlives this thread object: nothing of it may call back here.
    Graphic->SetOnProgress({});
    if (!isInterruptionRequested())
        Event.Graphic = std::move(Graphic);
}

void TLoadFile::LoadMetafile(TLoadedEvent &Event)
{
    TFileStream Stream(FileNameToBytes(FFileName).toStdString(), TFileMode::fmOpenRead);
    auto Metafile = std::make_shared<TCheckedMetafile>();
    if (!LoadMetafileStream(Stream, false, *Metafile))
        throw EPixelGraphic(kInvalidMetafile);
    // The libraries cannot be stopped half-way and play one file at a time: a load nobody waits for
    // any more leaves them to the next one.
    if (isInterruptionRequested())
        return;
    // A metafile larger than the pane is shown fitted, drawn at that size: its natural size could
    // take seconds and gigabytes for a picture nobody sees.
    QSize Size(Metafile->Width, Metafile->Height);
    if (ContentExceedsPane(Size.width(), Size.height(), FPane.width(), FPane.height())) {
        const QSize Fitted = FitToPaneSize(Size.width(), Size.height(), FPane.width(), FPane.height());
        if (!Fitted.isEmpty())
            Size = Fitted;
    }
    auto Graphic = std::make_unique<TPixelGraphic>();
    PlayMetafile(*Metafile, *Graphic, Size.width(), Size.height());
    if (isInterruptionRequested())
        return;
    Event.Graphic = std::move(Graphic);
    Event.Metafile = std::move(Metafile);
}

void TLoadFile::LoadGIF(TLoadedEvent &Event)
{
    TFileStream Stream(FileNameToBytes(FFileName).toStdString(), TFileMode::fmOpenRead);
    const std::int64_t Size = Stream.Size();
    // The decoder keeps its frames within its memory budget; the file itself is read whole.
    if (Size <= 0 || Size > kGIFMemoryBudget)
        throw EPixelGraphic(kInvalidGIF);
    QByteArray Bytes = NewLargeByteArray(qsizetype(Size));
    Stream.ReadBuffer(Bytes.data(), std::size_t(Size));
    auto File = std::make_shared<TGIFFile>();
    TGIFDecodeOptions Options;
    Options.Progress = [this](std::int64_t, std::int64_t) { return !isInterruptionRequested(); };
    const bool Decoded = DecodeGIFFile(
        {reinterpret_cast<const std::uint8_t *>(Bytes.constData()), std::size_t(Size)}, *File, Options);
    if (isInterruptionRequested())
        return;
    if (!Decoded)
        throw EPixelGraphic(kInvalidGIF);
    Event.GIF = std::move(File);
    Event.GIFData = std::move(Bytes);
}
