#include "LoaderSet.h"
#include "LoadFile.h"

#include <QCoreApplication>

#include <algorithm>

TLoaderSet::TLoaderSet(QObject *Receiver) : FReceiver(Receiver) {}

TLoaderSet::~TLoaderSet()
{
    WaitAll();
}

TLoadFile *TLoaderSet::Start(const QString &FileName, QSize Pane)
{
    // Earlier loads stop decoding, so quick steps through large pictures do not hold many of them in
    // memory at once.
    Drop();
    FLoaders.removeAll(nullptr);
    auto *Loader = new TLoadFile(FReceiver, FileName, FGeneration, Pane);
    QObject::connect(Loader, &QThread::finished, Loader, &QObject::deleteLater);
    FLoaders.append(Loader);
    ++FPending;
    Loader->start();
    return Loader;
}

void TLoaderSet::Drop()
{
    StopAll();
    ++FGeneration;
}

void TLoaderSet::StopAll()
{
    for (const QPointer<TLoadFile> &Loader : std::as_const(FLoaders))
        if (Loader)
            Loader->requestInterruption();
}

void TLoaderSet::WaitAll()
{
    StopAll();
    for (const QPointer<TLoadFile> &Loader : std::as_const(FLoaders))
        if (Loader) {
            Loader->wait();
            // Its deleteLater may never run when the event loop has ended; deleting it drops that too.
            delete Loader.data();
        }
    FLoaders.clear();
    // Results already posted belong to requests nobody waits for any more.
    ++FGeneration;
    FPending = 0;
    QCoreApplication::removePostedEvents(FReceiver, TLoadedEvent::EventType);
}

bool TLoaderSet::Arrived(const TLoadedEvent &Loaded)
{
    FPending = std::max(0, FPending - 1);
    FLoaders.removeAll(nullptr);
    return Loaded.Generation == FGeneration;
}
