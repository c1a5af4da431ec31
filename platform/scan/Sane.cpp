/*
 * Binds SANE's C functions from a library found at run time and wraps them as calls returning
 * TSaneStatus. The calls nest: Load binds the entry points, Init needs them, Open needs Init, and
 * options and reading need the open handle; Unload undoes this in reverse through Exit and Close.
 * A setting is found by FindOption, whose result the get and set methods take back by index.
 * ReadFirstImage drives ReadFrame once per frame, with a byte budget shared between them and the
 * atomic FCancelled flag telling both that Cancel was called.
 */
#include "platform/scan/Sane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Scan {

namespace {

// SANE's C interface (version 1), as its standard publishes it.
using SANE_Int = int;
using SANE_Word = int;
using SANE_Status = int;
using SANE_Handle = void *;

struct SANE_Device
{
    const char *name, *vendor, *model, *type;
};

struct SANE_Range
{
    SANE_Word min, max, quant;
};

// The library returns pointers to its own structures of this kind, so the order and types of the
// fields must match its binary layout. The constraint_type field says which union member may be
// read.
struct SANE_Option_Descriptor
{
    const char *name, *title, *desc;
    int type, unit;
    SANE_Int size, cap;
    int constraint_type;
    union {
        const char *const *string_list;
        const SANE_Word *word_list;
        const SANE_Range *range;
    } constraint;
};

struct SANE_Parameters
{
    int format;
    SANE_Int last_frame;
    SANE_Int bytes_per_line, pixels_per_line, lines, depth;
};

using AuthFn = void (*)(const char *, char *, char *);
using InitFn = SANE_Status (*)(SANE_Int *, AuthFn);
using ExitFn = void (*)();
using GetDevicesFn = SANE_Status (*)(const SANE_Device ***, SANE_Int);
using OpenFn = SANE_Status (*)(const char *, SANE_Handle *);
using CloseFn = void (*)(SANE_Handle);
using GetOptionDescriptorFn = const SANE_Option_Descriptor *(*)(SANE_Handle, SANE_Int);
using ControlOptionFn = SANE_Status (*)(SANE_Handle, SANE_Int, int, void *, SANE_Int *);
using GetParametersFn = SANE_Status (*)(SANE_Handle, SANE_Parameters *);
using StartFn = SANE_Status (*)(SANE_Handle);
using ReadFn = SANE_Status (*)(SANE_Handle, unsigned char *, SANE_Int, SANE_Int *);
using CancelFn = void (*)(SANE_Handle);
using StrStatusFn = const char *(*)(SANE_Status);

constexpr int kGetValue = 0;
constexpr int kSetValue = 1;
constexpr int kTypeFixed = 2;
constexpr int kTypeString = 3;

// A function-local static is built on first use, so the name is ready even for callers running
// during static initialisation.
QString &LibraryNameStore()
{
    static QString Name = QStringLiteral("libsane.so.1");
    return Name;
}

template <typename Fn> Fn As(void *Entry)
{
    return reinterpret_cast<Fn>(Entry);
}

// The enum is stored as an int, so a code outside the named ones keeps its number instead of being
// lost.
TSaneStatus ToStatus(SANE_Status Status)
{
    return static_cast<TSaneStatus>(Status);
}

QString Text(const char *Chars)
{
    return Chars ? QString::fromUtf8(Chars) : QString();
}

} // namespace

QString LibraryName()
{
    return LibraryNameStore();
}

// Load reads the name only when nothing is loaded, so a change has no effect on a library already
// in use.
void SetLibraryName(const QString &Name)
{
    LibraryNameStore() = Name;
}

TSane::~TSane()
{
    Unload();
}

bool TSane::Load()
{
    if (FLoaded)
        return true;
    FLibrary.setFileName(LibraryName());
    if (!FLibrary.load())
        return false;
    struct Binding
    {
        void **Entry;
        const char *Name;
    };
    // Binding is all or nothing: once FLoaded is true no entry point is null, which is why the
    // methods call them without checking.
    const Binding Bindings[] = {
        {&FInit, "sane_init"},
        {&FExit, "sane_exit"},
        {&FGetDevices, "sane_get_devices"},
        {&FOpen, "sane_open"},
        {&FClose, "sane_close"},
        {&FGetOptionDescriptor, "sane_get_option_descriptor"},
        {&FControlOption, "sane_control_option"},
        {&FGetParameters, "sane_get_parameters"},
        {&FStart, "sane_start"},
        {&FRead, "sane_read"},
        {&FCancel, "sane_cancel"},
        {&FStrStatus, "sane_strstatus"},
    };
    for (const Binding &B : Bindings) {
        *B.Entry = reinterpret_cast<void *>(FLibrary.resolve(B.Name));
        if (!*B.Entry) {
            for (const Binding &Clear : Bindings)
                *Clear.Entry = nullptr;
            // The pointers bound so far were cleared first, since they would point into code that
            // is being unloaded.
            FLibrary.unload();
            return false;
        }
    }
    FLoaded = true;
    return true;
}

// The order matters: Exit still calls into the library, so it must run before the unload.
// Afterwards the entry points hold stale addresses, and FLoaded alone tells that they may not be
// called.
void TSane::Unload()
{
    Exit();
    if (!FLoaded)
        return;
    FLoaded = false;
    FLibrary.unload();
}

// A repeated call answers Good without starting the library again, so one Exit is enough however
// often Init was called.
TSaneStatus TSane::Init()
{
    if (!FLoaded)
        return TSaneStatus::Inval;
    if (FInitialised)
        return TSaneStatus::Good;
    SANE_Int Version = 0;
    const TSaneStatus Status = ToStatus(As<InitFn>(FInit)(&Version, nullptr));
    FInitialised = Status == TSaneStatus::Good;
    return Status;
}

// An open device is closed first, because its handle means nothing to the library after sane_exit.
void TSane::Exit()
{
    Close();
    if (!FInitialised)
        return;
    FInitialised = false;
    As<ExitFn>(FExit)();
}

TSaneStatus TSane::GetDevices(std::vector<TScanDevice> &Devices)
{
    Devices.clear();
    if (!FInitialised)
        return TSaneStatus::Inval;
    const SANE_Device **List = nullptr;
    // The 0 is SANE's local-only flag, so devices reached over the network are listed too.
    const TSaneStatus Status = ToStatus(As<GetDevicesFn>(FGetDevices)(&List, 0));
    if (Status != TSaneStatus::Good || !List)
        return Status;
    // The list ends with a null pointer. Its strings belong to the library, so they are copied
    // here.
    for (const SANE_Device **Device = List; *Device; ++Device)
        Devices.push_back(
            {Text((*Device)->name), Text((*Device)->vendor), Text((*Device)->model), Text((*Device)->type)});
    return Status;
}

// The device already open is closed first, so a failed call leaves no device open, not the earlier
// one.
TSaneStatus TSane::Open(const QString &Name)
{
    Close();
    if (!FInitialised)
        return TSaneStatus::Inval;
    SANE_Handle Handle = nullptr;
    const TSaneStatus Status = ToStatus(As<OpenFn>(FOpen)(Name.toUtf8().constData(), &Handle));
    if (Status == TSaneStatus::Good)
        FHandle = Handle;
    return Status;
}

void TSane::Close()
{
    if (!FHandle)
        return;
    As<CloseFn>(FClose)(FHandle);
    FHandle = nullptr;
}

std::optional<TScanOption> TSane::FindOption(const QString &Name)
{
    if (!FHandle)
        return std::nullopt;
    // Option 0 holds the number of options, itself included, so named options are sought from
    // index 1.
    SANE_Int Count = 0;
    if (As<ControlOptionFn>(FControlOption)(FHandle, 0, kGetValue, &Count, nullptr) != 0)
        return std::nullopt;
    const auto Describe = As<GetOptionDescriptorFn>(FGetOptionDescriptor);
    for (int Index = 1; Index < Count; ++Index) {
        const SANE_Option_Descriptor *D = Describe(FHandle, Index);
        if (!D || !D->name || Name != QLatin1String(D->name))
            continue;
        TScanOption Option;
        Option.Index = Index;
        Option.Name = Name;
        Option.Type = D->type;
        Option.Size = D->size;
        Option.Cap = D->cap;
        Option.ConstraintType = D->constraint_type;
        if (D->constraint_type == 3 && D->constraint.string_list) {
            for (const char *const *S = D->constraint.string_list; *S; ++S)
                Option.Strings << Text(*S);
        } else if (D->constraint_type == 2 && D->constraint.word_list) {
            // The list's first word is its length.
            const SANE_Word *List = D->constraint.word_list;
            // For the words 3, 75, 150, 300 this stores 75, 150, 300. A negative length counts as
            // an empty list.
            Option.Words.assign(List + 1, List + 1 + std::max(0, List[0]));
        } else if (D->constraint_type == 1 && D->constraint.range) {
            Option.Min = D->constraint.range->min;
            Option.Max = D->constraint.range->max;
            Option.Quant = D->constraint.range->quant;
        }
        // The first option with the name decides: if it is inactive the search ends, with no look
        // at later ones.
        if (!Option.IsActive())
            return std::nullopt;
        return Option;
    }
    return std::nullopt;
}

TSaneStatus TSane::GetString(const TScanOption &Option, QString &Value)
{
    if (!FHandle || Option.Type != kTypeString || Option.Size <= 0)
        return TSaneStatus::Inval;
    // The extra zero byte ends the text even when the device fills all Size bytes. Value stays as
    // it was on failure.
    QByteArray Buffer(Option.Size + 1, '\0');
    const TSaneStatus Status = ToStatus(
        As<ControlOptionFn>(FControlOption)(FHandle, Option.Index, kGetValue, Buffer.data(), nullptr));
    if (Status == TSaneStatus::Good)
        Value = QString::fromUtf8(Buffer.constData());
    return Status;
}

TSaneStatus TSane::SetString(const TScanOption &Option, const QString &Value)
{
    if (!FHandle || Option.Type != kTypeString || Option.Size <= 0)
        return TSaneStatus::Inval;
    QByteArray Buffer = Value.toUtf8();
    // The terminating zero must fit within Size: an option of size 8 takes at most 7 bytes of
    // UTF-8, so fewer characters when some need several bytes.
    if (Buffer.size() >= Option.Size)
        return TSaneStatus::Inval;
    // Padded to the full size, because the library may use the whole Size bytes of the buffer.
    Buffer.resize(Option.Size, '\0');
    return ToStatus(
        As<ControlOptionFn>(FControlOption)(FHandle, Option.Index, kSetValue, Buffer.data(), nullptr));
}

TSaneStatus TSane::GetNumber(const TScanOption &Option, int &Value)
{
    if (!FHandle || (Option.Type != 1 && Option.Type != kTypeFixed))
        return TSaneStatus::Inval;
    // An array option answers with all its words; the first is the one shown.
    std::vector<SANE_Word> Words(
        std::max<std::size_t>(1, std::size_t(std::max(0, Option.Size)) / sizeof(SANE_Word)));
    const TSaneStatus Status = ToStatus(
        As<ControlOptionFn>(FControlOption)(FHandle, Option.Index, kGetValue, Words.data(), nullptr));
    // Fixed values carry 16 fraction bits: 98304 / 65536 is 1.5, which lround takes to 2, and
    // -98304 gives -2.
    if (Status == TSaneStatus::Good)
        Value = Option.IsFixed() ? int(std::lround(Words[0] / 65536.0)) : Words[0];
    return Status;
}

TSaneStatus TSane::SetNumber(const TScanOption &Option, int Value)
{
    if (!FHandle || (Option.Type != 1 && Option.Type != kTypeFixed))
        return TSaneStatus::Inval;
    // A fixed 300 becomes 19660800. The clamp keeps the product within 32 bits: 32767 * 65536 is
    // 2147418112, while 32768 would overflow. A device may round what it is given; that is not
    // reported, so GetNumber must be called to see the value in force.
    SANE_Word Word = Option.IsFixed() ? SANE_Word(std::clamp(Value, -32767, 32767) * 65536) : Value;
    return ToStatus(As<ControlOptionFn>(FControlOption)(FHandle, Option.Index, kSetValue, &Word, nullptr));
}

// Frames is filled only on Good; an error or a cancel on a later pass also drops the frames
// already read. The cancel flag is not reset here, so ClearCancel must come before.
TSaneStatus TSane::ReadFirstImage(std::int64_t MaxBytes, std::vector<TScanFrame> &Frames)
{
    Frames.clear();
    if (!FHandle)
        return TSaneStatus::Inval;
    // Runs across all frames, so the three passes of a colour scan share one MaxBytes.
    std::int64_t Used = 0;
    TSaneStatus Status = TSaneStatus::Good;
    for (;;) {
        Status = ToStatus(As<StartFn>(FStart)(FHandle));
        if (Status != TSaneStatus::Good)
            break;
        TScanFrame Frame;
        Status = ReadFrame(MaxBytes, Used, Frame);
        if (Status != TSaneStatus::Good)
            break;
        const bool Last = Frame.LastFrame;
        Frames.push_back(std::move(Frame));
        if (Last)
            break;
    }
    // Ends the image and leaves any further pages of a feeder where they are.
    As<CancelFn>(FCancel)(FHandle);
    // Catches a Cancel that came too late for the check in ReadFrame, such as during the last
    // read, so that the caller never gets Good after it.
    if (Status == TSaneStatus::Good && FCancelled)
        Status = TSaneStatus::Cancelled;
    if (Status != TSaneStatus::Good)
        Frames.clear();
    return Status;
}

TSaneStatus TSane::ReadFrame(std::int64_t MaxBytes, std::int64_t &Used, TScanFrame &Frame)
{
    SANE_Parameters P{};
    TSaneStatus Status = ToStatus(As<GetParametersFn>(FGetParameters)(FHandle, &P));
    if (Status != TSaneStatus::Good)
        return Status;
    // The range of format matches TFrameFormat, which makes the cast below valid, and a positive
    // bytes_per_line is needed as the divisor further down.
    if (P.format < 0 || P.format > 4 || P.bytes_per_line <= 0 || P.pixels_per_line <= 0 ||
        (P.depth != 1 && P.depth != 8 && P.depth != 16))
        return TSaneStatus::Inval;
    Frame.Format = static_cast<TFrameFormat>(P.format);
    Frame.LastFrame = P.last_frame != 0;
    Frame.BytesPerLine = P.bytes_per_line;
    Frame.PixelsPerLine = P.pixels_per_line;
    Frame.Depth = P.depth;
    // A hand scanner does not know its height: take what comes, within the limit.
    const std::int64_t Expected = P.lines > 0 ? std::int64_t(P.lines) * P.bytes_per_line : 0;
    // An announced height that cannot fit is refused before memory is reserved or a row is read.
    if (Used + Expected > MaxBytes)
        return TSaneStatus::NoMem;
    Frame.Data.reserve(qsizetype(Expected));
    const auto Read = As<ReadFn>(FRead);
    QByteArray Chunk(64 * 1024, '\0');
    for (;;) {
        SANE_Int Length = 0;
        Status = ToStatus(
            Read(FHandle, reinterpret_cast<unsigned char *>(Chunk.data()), SANE_Int(Chunk.size()), &Length));
        // Eof is the normal end of a frame, so it leaves the loop and is not passed on as the
        // result.
        if (Status == TSaneStatus::Eof)
            break;
        if (Status != TSaneStatus::Good)
            return Status;
        if (FCancelled)
            return TSaneStatus::Cancelled;
        // A good read may bring no bytes yet. The cancel check stands before this, so a device
        // that keeps answering so can still be stopped.
        if (Length <= 0)
            continue;
        Length = std::min<SANE_Int>(Length, SANE_Int(Chunk.size()));
        // Used covers earlier frames only and Data this one. The sum is tested before appending,
        // which bounds frames of unknown height.
        if (Used + Frame.Data.size() + Length > MaxBytes)
            return TSaneStatus::NoMem;
        Frame.Data.append(Chunk.constData(), Length);
    }
    // A device that sends more than it announced is held to its announcement; a part row is dropped.
    std::int64_t Lines = Frame.Data.size() / P.bytes_per_line;
    if (P.lines > 0)
        Lines = std::min<std::int64_t>(Lines, P.lines);
    Frame.Lines = int(Lines);
    // With 300 bytes a line, 1000 bytes received make 3 rows and 900 bytes are kept; had the
    // device announced 2 lines, 600 would be.
    Frame.Data.truncate(qsizetype(Lines * P.bytes_per_line));
    Used += Frame.Data.size();
    return TSaneStatus::Good;
}

// The flag is set before the library is called, so a read that this call wakes already finds it
// set.
void TSane::Cancel()
{
    FCancelled = true;
    if (FHandle)
        As<CancelFn>(FCancel)(FHandle);
}

// The text comes from the library, so without one the bare code is given.
QString TSane::StatusText(TSaneStatus Status) const
{
    if (!FLoaded)
        return QString::number(int(Status));
    return Text(As<StrStatusFn>(FStrStatus)(int(Status)));
}

} // namespace Scan
