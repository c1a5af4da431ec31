// A second program for the clipboard tests, which needs a clipboard shared between programs (a
// real X display) and so cannot run inside the test program, whose clipboard stays in the process.
//
//   clipboard_peer copy BITS PALETTECOUNT
//       puts the test picture of that depth on the clipboard, prints "ready" and keeps serving it
//       until it is killed (a minute at the most, so a lost peer never lingers);
//   clipboard_peer read TYPE...
//       waits up to ten seconds for the clipboard to offer every TYPE, then writes the bytes of each
//       TYPE to stdout as an 8-byte little-endian length and the bytes; exits with 3 when the types
//       do not come.
#include "gui/TestPictures.h"
#include "imagelib/gui/Clipboard.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void WriteBlob(const QByteArray &Bytes)
{
    std::uint8_t Length[8];
    for (int I = 0; I < 8; ++I)
        Length[I] = std::uint8_t(std::uint64_t(Bytes.size()) >> (8 * I));
    std::fwrite(Length, 1, sizeof Length, stdout);
    std::fwrite(Bytes.constData(), 1, std::size_t(Bytes.size()), stdout);
}

int Copy(QGuiApplication &App, int Bits, int PaletteCount)
{
    const TDepthCase Case{"peer", BitCountFromNum(Bits), PaletteCount};
    SaveToClipboard(*MakeTestPicture(Case, 7, 5));
    std::puts("ready");
    std::fflush(stdout);
    QTimer::singleShot(60000, &App, &QCoreApplication::quit);
    return App.exec();
}

int Read(const QStringList &Types)
{
    QElapsedTimer Waited;
    Waited.start();
    while (Waited.elapsed() < 10000) {
        const QMimeData *Data = QGuiApplication::clipboard()->mimeData();
        const QStringList Offered = Data ? Data->formats() : QStringList();
        if (std::all_of(Types.begin(), Types.end(), [&](const QString &T) { return Offered.contains(T); })) {
            for (const QString &Type : Types)
                WriteBlob(Data->data(Type));
            std::fflush(stdout);
            return 0;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return 3;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication App(argc, argv);
    const QStringList Args = App.arguments().mid(1);
    if (Args.size() == 3 && Args[0] == "copy")
        return Copy(App, Args[1].toInt(), Args[2].toInt());
    if (Args.size() >= 2 && Args[0] == "read")
        return Read(Args.mid(1));
    std::fputs("usage: clipboard_peer copy BITS PALETTECOUNT | read TYPE...\n", stderr);
    return 2;
}
