#pragma once
// SANE's "test" backend under a private configuration folder: a dll.conf naming only "test" and a
// test.conf with the options a test asks for, so that no real scanner or the machine's own SANE
// settings take part. The program's settings go to a temporary folder too.

#include "common/TemporaryUserFolders.h"
#include "imagelib/gui/PGTwainU.h"
#include "platform/scan/Sane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <dlfcn.h>
#include <functional>

class TSaneTestBackend
{
public:
    // Options are test.conf lines ("mode Color", "depth 16"); the picture is 2 x 2 cm at 254 dpi
    // unless they say otherwise.
    explicit TSaneTestBackend(const QStringList &Options = {})
    {
        // SANE reads SANE_CONFIG_DIR once per load of the library, and the library stays loaded:
        // one folder serves the whole test program, its test.conf rewritten for each test.
        Write("dll.conf", "test\n");
        // The backend stays loaded and keeps what an earlier test.conf set, so every value a test
        // may change is written each time; a test's own lines come after and win.
        QStringList Lines = {"number_of_devices 2",
                             "mode Gray",
                             "depth 8",
                             "hand-scanner false",
                             "three-pass false",
                             "test-picture \"Solid black\"",
                             "read-status-code Default",
                             "scan-source Flatbed",
                             "resolution 254",
                             "br_x 20.0",
                             "br_y 20.0"};
        Lines += Options;
        Write("test.conf", Lines.join('\n') + '\n');
        // Without a trailing colon SANE reads this folder alone, not its own as well.
        qputenv("SANE_CONFIG_DIR", Folder().path().toLocal8Bit());
    }

    // Whether the library and its test backend are installed here. Both are kept in memory from
    // then on, so that the leak checker can name them in what SANE keeps for good (the platform
    // library's leak suppressions).
    static bool Present()
    {
        KeepLoaded();
        TSaneTestBackend Backend;
        Scan::TSane Sane;
        if (!Sane.Load() || Sane.Init() != Scan::TSaneStatus::Good)
            return false;
        std::vector<Scan::TScanDevice> Devices;
        Sane.GetDevices(Devices);
        return !Devices.empty();
    }

    TTemporaryUserFolders UserFolders;

private:
    static void KeepLoaded()
    {
        void *Sane = dlopen(Scan::LibraryName().toLocal8Bit().constData(), RTLD_NOW | RTLD_NODELETE);
        Dl_info Info{};
        if (Sane && dladdr(dlsym(Sane, "sane_init"), &Info) && Info.dli_fname) {
            const QString Folder = QFileInfo(QString::fromLocal8Bit(Info.dli_fname)).absolutePath();
            dlopen((Folder + "/sane/libsane-test.so.1").toLocal8Bit().constData(), RTLD_NOW | RTLD_NODELETE);
        }
    }

    static QTemporaryDir &Folder()
    {
        static QTemporaryDir Dir;
        return Dir;
    }

    static void Write(const QString &Name, const QString &Text)
    {
        QFile File(Folder().filePath(Name));
        if (File.open(QIODevice::WriteOnly))
            File.write(Text.toUtf8());
    }
};

// Runs Act on the modal dialog named Name once it shows; Act returns True when it is done with it,
// False to be called again on the next tick (to wait for something the dialog shows later).
inline void WhenDialogShows(const QString &Name, std::function<bool(QDialog *)> Act)
{
    auto *Poll = new QTimer(qApp);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Name, Act] {
        auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!Dialog || !Dialog->isVisible() || Dialog->objectName() != Name)
            return;
        if (!Act(Dialog))
            return;
        Poll->stop();
        Poll->deleteLater();
    });
    Poll->start(5);
}

inline void ClickButton(QDialog *Dialog, const char *Name)
{
    if (auto *Button = Dialog->findChild<QAbstractButton *>(Name))
        Button->click();
}
