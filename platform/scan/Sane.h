#pragma once
// The scanner layer: SANE, loaded at run time so that the program starts and runs without it.
// One TSane holds the library and, once opened, one device. Everything runs on the thread that
// made it except ReadFirstImage, which a worker runs while the caller waits, and Cancel, which
// SANE allows from any thread to stop that read.

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace Scan {

// The library's file name; tests point it elsewhere to see a machine without SANE.
QString LibraryName();
void SetLibraryName(const QString &Name);

// SANE's status codes.
enum class TSaneStatus : int {
    Good = 0,
    Unsupported = 1,
    Cancelled = 2,
    DeviceBusy = 3,
    Inval = 4,
    Eof = 5,
    Jammed = 6,
    NoDocs = 7,
    CoverOpen = 8,
    IoError = 9,
    NoMem = 10,
    AccessDenied = 11,
};

// SANE's frame kinds: one pass of grey or interleaved colour, or one colour of a three-pass scan.
enum class TFrameFormat : int { Gray = 0, RGB = 1, Red = 2, Green = 3, Blue = 4 };

struct TScanDevice
{
    QString Name, Vendor, Model, Type;
};

// An option of the open device, as its descriptor gives it.
struct TScanOption
{
    int Index = -1;
    QString Name;
    int Type = 0; // 0 bool, 1 int, 2 fixed (16.16), 3 string, 4 button, 5 group
    int Size = 0;
    int Cap = 0;
    int ConstraintType = 0; // 0 none, 1 range, 2 word list, 3 string list
    QStringList Strings;
    std::vector<int> Words;
    int Min = 0, Max = 0, Quant = 0;

    bool IsFixed() const { return Type == 2; }
    bool IsActive() const { return (Cap & 32) == 0; }
};

// One frame as read: SANE's parameters and the rows that arrived, whole rows only.
struct TScanFrame
{
    TFrameFormat Format = TFrameFormat::Gray;
    bool LastFrame = true;
    int BytesPerLine = 0;
    int PixelsPerLine = 0;
    int Lines = 0; // rows held in Data
    int Depth = 8;
    QByteArray Data;
};

class TSane
{
public:
    TSane() = default;
    ~TSane();
    TSane(const TSane &) = delete;
    TSane &operator=(const TSane &) = delete;

    // Loads the library and binds every entry point; False (and nothing loaded) when one is missing.
    bool Load();
    void Unload();
    bool IsLoaded() const { return FLoaded; }
    TSaneStatus Init();
    void Exit();
    bool IsInitialised() const { return FInitialised; }

    TSaneStatus GetDevices(std::vector<TScanDevice> &Devices);
    // An empty name opens the first device the library finds.
    TSaneStatus Open(const QString &Name);
    void Close();
    bool IsOpen() const { return FHandle != nullptr; }

    // The device's active option of that name.
    std::optional<TScanOption> FindOption(const QString &Name);
    TSaneStatus GetString(const TScanOption &Option, QString &Value);
    TSaneStatus SetString(const TScanOption &Option, const QString &Value);
    // An int or fixed option as a whole number (fixed values are rounded).
    TSaneStatus GetNumber(const TScanOption &Option, int &Value);
    TSaneStatus SetNumber(const TScanOption &Option, int Value);

    // Runs on a worker: starts the scan and reads the frames of the first image, then cancels so
    // that a feeder's further pages are never fetched. A frame of unknown height grows until the
    // device ends it, within MaxBytes. Cancel from another thread ends it with Cancelled.
    TSaneStatus ReadFirstImage(std::int64_t MaxBytes, std::vector<TScanFrame> &Frames);
    void Cancel();
    // Forgets an earlier Cancel; called before the worker starts, so that a Cancel pressed as
    // soon as it has started is never lost.
    void ClearCancel() { FCancelled = false; }

    // SANE's own text for a status.
    QString StatusText(TSaneStatus Status) const;

private:
    TSaneStatus ReadFrame(std::int64_t MaxBytes, std::int64_t &Used, TScanFrame &Frame);

    QLibrary FLibrary;
    bool FLoaded = false;
    bool FInitialised = false;
    void *FHandle = nullptr;
    std::atomic<bool> FCancelled{false};
    // The entry points, bound by Load.
    void *FInit = nullptr, *FExit = nullptr, *FGetDevices = nullptr, *FOpen = nullptr, *FClose = nullptr,
         *FGetOptionDescriptor = nullptr, *FControlOption = nullptr, *FGetParameters = nullptr,
         *FStart = nullptr, *FRead = nullptr, *FCancel = nullptr, *FStrStatus = nullptr;
};

} // namespace Scan
