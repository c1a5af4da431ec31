#pragma once
// Acquiring one scanned picture, over the scanner layer (platform/scan, SANE loaded at run time).
// The functions keep the shape of a source-manager session: a state from 1 (nothing loaded) to 7
// (transferring), integer results instead of exceptions, and every failure shown in a box captioned
// "TWAIN Error". The picture comes back as a packed DIB (BITMAPINFOHEADER, colour table, rows
// bottom-up) that the caller owns. Everything runs on the user-interface thread; only the reading
// of the scan runs on a worker while the calling window is disabled.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

// A packed DIB; empty stands for no picture.
using TTwainDIB = QByteArray;

// The library's file name as the boxes name it.
QString TwainLibraryName();

// True when the scanner library loads with all its entry points. Decided once: later calls give
// the same answer without trying again.
bool TwainIsAvailable();
// The program's identity; each text keeps at most 33 characters. Nothing is sent to the library.
void TwainRegisterApp(int MajorNum, int MinorNum, int Language, int Country, const QString &VersionInfo,
                      const QString &Manufacturer, const QString &ProductFamily, const QString &ProductName);
// The program's name as registered, shown in the dialogs' captions.
QString TwainAppProductName();
// Lets the user choose a source among the devices the library finds; the choice becomes the default
// source. 1 when a source was chosen, 0 otherwise.
int TwainSelectImageSource(QWidget *Wnd);
// The first picture of the default source (the first device found when none was chosen). Mask bit n
// allows pixel type n (0 black and white, 1 grey, 2 colour); 0 leaves the source's modes alone.
// Empty on failure or when the user cancels.
TTwainDIB TwainAcquireDIB(QWidget *Wnd, int PixelTypeMask);
// Writes DIB as a BMP file through a temporary file renamed into place. An empty name asks for one.
// 0 done, -1 the save dialog was cancelled, -2 the file could not be made, -3 no DIB, -4 the DIB is
// damaged (its header claims more than the block holds) or the file could not be written whole.
int TwainSaveDIBToFile(TTwainDIB &DIB, const QString &FileName);
// Acquires with mask 0 and writes the picture to FileName; -1 when nothing was acquired.
int TwainAcquireToFile(QWidget *Wnd, const QString &FileName);
void TwainFreeDIB(TTwainDIB &DIB);

int TwainDIBBitCount(const TTwainDIB &DIB);
int TwainDIBWidth(const TTwainDIB &DIB);
int TwainDIBHeight(const TTwainDIB &DIB);
// biClrUsed, or 2^bits when it is 0; 0 above 256.
int TwainDIBColorCount(const TTwainDIB &DIB);
int TwainUnitVersion();
int TwainState();
bool TwainGetHideUI();
void TwainSetHideUI(bool Hide);

// The name of a return code or condition code, or its number past the names.
QString TwainReturnCodeName(int RC);
QString TwainConditionCodeName(int CC);
// The return and condition codes that stand nearest to a scanner status; Opening tells that the
// status came from opening a device, where an invalid name means there is no such source.
struct TTwainCodes
{
    int RC = 0;
    int CC = 0;
};
TTwainCodes TwainCodesOfStatus(int SaneStatus, bool Opening = false);

// The frames of one scan as a packed DIB: grey or black-and-white palettes, colour as BGR, 16-bit
// samples cut to 8, three passes merged. Empty when the frames do not make a picture or it would
// pass MaxBytes. Resolution (dpi) fills the header's pixels per metre.
struct TScanFrameView
{
    int Format = 0; // 0 grey, 1 RGB, 2..4 red, green, blue pass
    int BytesPerLine = 0;
    int PixelsPerLine = 0;
    int Lines = 0;
    int Depth = 8;
    const QByteArray *Data = nullptr;
};
TTwainDIB PackScanFrames(const std::vector<TScanFrameView> &Frames, int Resolution, std::int64_t MaxBytes);

// Test hooks: the message boxes and save dialog are answered here when set; the availability is
// forgotten so that it can be decided again.
struct TTwainHooks
{
    std::function<void(const QString &Caption, const QString &Text)> MessageBox;
    std::function<QString()> SaveFileName;
};
TTwainHooks &TwainHooks();
void TwainForgetAvailability();
