/*
 * Runs a scan as a ladder of session states over the scanner library and hands back the picture as
 * a packed DIB. The shared TSession holds the state number; each opening step climbs from the
 * state below and each closing step undoes its own, so TwainEndSession can unwind from wherever an
 * attempt stopped. TwainAcquireDIB climbs through loading, opening, the source and the pixel-type
 * negotiation to the modal dialog, whose picture passes through the session to the caller.
 * Statuses of library calls become TWAIN-style codes in Last, and the first failure recorded is
 * kept for the error box.
 */
#include "imagelib/gui/PGTwainU.h"

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/gui/TwainDialogs.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/scan/Sane.h"
#include "platform/settings/Settings.h"

#include <QPointer>
#include <QWidget>

namespace {

using Scan::TSaneStatus;

// Where the chosen source is kept: the scanner library keeps no default of its own.
const QString kScanKey = QStringLiteral("Software\\Morvane\\Scan");
const QString kDefaultSourceValue = QStringLiteral("Default Source");

// TWAIN's pixel types that the mask's bits stand for.
constexpr int kTWPT_BW = 0;
constexpr int kTWPT_GRAY = 1;
constexpr int kTWPT_RGB = 2;

constexpr int kTWRC_FAILURE = 1;
constexpr int kTWRC_CANCEL = 3;
constexpr int kTWRC_ENDOFLIST = 7;
constexpr int kTWCC_BUMMER = 1;
constexpr int kTWCC_LOWMEMORY = 2;
constexpr int kTWCC_NODS = 3;
constexpr int kTWCC_MAXCONNECTIONS = 4;
constexpr int kTWCC_OPERATIONERROR = 5;
constexpr int kTWCC_BADCAP = 6;
constexpr int kTWCC_BADPROTOCOL = 9;
constexpr int kTWCC_BADVALUE = 10;
constexpr int kTWCC_SEQERROR = 11;

// Indexed by the code given to TwainRecordError, so an entry's place matters: code 12, for
// example, shows "Returned container is empty".
const char *const kErrorDetails[] = {
    "[no details available]",
    "",
    "DAT_CAPABILITY/MSG_GET failed",
    "DAT_CAPABILITY/MSG_SET failed",
    "Source Manager operation failed",
    "DataSource operation failed",
    "",
    "TWAIN session not in State 4 (Source Open)",
    "MSG_GET returned a NULL container handle",
    "MSG_GET returned an invalid container handle",
    "Returned container is not valid type",
    "Returned container has invalid ItemType",
    "Returned container is empty",
    "App and source found NO values in common",
};

const char *const kReturnCodeNames[] = {
    "TWRC_SUCCESS",  "TWRC_FAILURE",   "TWRC_CHECKSTATUS ('tried hard')",
    "TWRC_CANCEL",   "TWRC_DSEVENT",   "TWRC_NOTDSEVENT",
    "TWRC_XFERDONE", "TWRC_ENDOFLIST",
};

// Indexed by condition code; the two undefined entries hold places 7 and 8 so that
// TWCC_BADPROTOCOL stays at 9.
const char *const kConditionCodeNames[] = {
    "TWCC_SUCCESS",
    "TWCC_BUMMER (Failure due to unknown causes)",
    "TWCC_LOWMEMORY",
    "TWCC_NODS (No Data Source)",
    "TWCC_MAXCONNECTIONS (DS is connected to max possible apps)",
    "TWCC_OPERATIONERROR (DS or DSM reported error, app shouldn't)",
    "TWCC_BADCAP (Unknown capability)",
    "7 (undefined)",
    "8 (undefined)",
    "TWCC_BADPROTOCOL (Unrecognized triplet)",
    "TWCC_BADVALUE (Data parameter out of range)",
    "TWCC_SEQERROR (Triplet out of sequence)",
    "TWCC_BADDEST (Unknown dest. App/Src in DSM_Entry)",
};

struct TAppIdentity
{
    int MajorNum = 1, MinorNum = 0, Language = 13, Country = 1;
    // "<?>" marks a text that was not registered; Caption compares against it to choose its
    // fallback title.
    QString Info = "<?>", Manufacturer = "<?>", ProductFamily = "<?>", ProductName = "<?>";
};

// One session per process, on the user-interface thread.
struct TSession
{
    // 1 nothing loaded, 2 library loaded, 3 library initialised, 4 source open, 5 source enabled,
    // 7 transferring.
    int State = 1;
    // 0 not decided yet, 1 the library loaded, -1 it did not. It outlives unloading, so the answer
    // stays while State falls back to 1.
    int Availability = 0;
    Scan::TSane Sane;
    TAppIdentity App;
    bool HideUI = false;
    // Codes of the latest library call, overwritten by Record; TwainRecordError copies them when a
    // failure is to be reported.
    TTwainCodes Last{kTWRC_FAILURE, kTWCC_BUMMER};
    int ErrorCode = 0;
    TTwainCodes Error;
    // Filled by the negotiation and read by the source dialog; empty when the mask was 0.
    std::vector<TTwainModeChoice> Choices;
    TTwainDIB DIB;
};

TSession &Session()
{
    static TSession Instance;
    return Instance;
}

// Keeps the codes of a library call; True when it succeeded.
bool Record(TSaneStatus Status, bool Opening = false)
{
    Session().Last = TwainCodesOfStatus(int(Status), Opening);
    return Status == TSaneStatus::Good;
}

void TwainClearError()
{
    Session().ErrorCode = 0;
    Session().Error = {};
}

// Keeps the first error until TwainClearError, so a failure that follows from an earlier one can't
// hide its cause.
void TwainRecordError(int Code)
{
    TSession &S = Session();
    if (S.ErrorCode != 0)
        return;
    S.ErrorCode = Code;
    // Codes 2 to 5 stand for failed operations and take the library's codes along; others, such as
    // 7 for a wrong state, have none to show. TwainErrorBox tests the same range, so the two must
    // change together.
    S.Error = Code >= 2 && Code <= 5 ? S.Last : TTwainCodes{};
}

void TwainMessageBox(const QString &Text)
{
    if (TwainHooks().MessageBox) {
        TwainHooks().MessageBox("TWAIN Error", Text);
        return;
    }
    ShowMessageBox(nullptr, QMessageBox::Warning, "TWAIN Error", Text);
}

// Adds the detail of the recorded error to Message. If opening the source fails because the device
// is busy, Last is {1, 4} and the error code 4, so the box shows the message, "Source Manager
// operation failed", TWRC_FAILURE and TWCC_MAXCONNECTIONS.
void TwainErrorBox(const QString &Message)
{
    const TSession &S = Session();
    const int Code = S.ErrorCode;
    const QString Detail =
        Code >= 0 && Code < int(std::size(kErrorDetails)) ? kErrorDetails[Code] : QString();
    if (Code >= 2 && Code <= 5)
        TwainMessageBox(
            QString("%1\n%2\nRC:   %3\nCC:   %4")
                .arg(Message, Detail, TwainReturnCodeName(S.Error.RC), TwainConditionCodeName(S.Error.CC)));
    else
        TwainMessageBox(QString("%1\n%2").arg(Message, Detail));
}

bool TwainLoadManager()
{
    TSession &S = Session();
    if (S.State >= 2)
        return true;
    if (!S.Sane.Load())
        return false;
    S.Availability = 1;
    S.State = 2;
    return true;
}

void TwainUnloadManager()
{
    TSession &S = Session();
    // Unloads from state 2 alone: from 3 up the library is still initialised and TwainCloseManager
    // has to run first.
    if (S.State != 2)
        return;
    S.Sane.Unload();
    S.State = 1;
}

bool TwainOpenManager()
{
    if (!TwainLoadManager())
        return false;
    TSession &S = Session();
    if (S.State >= 3)
        return true;
    // A failed start leaves the state at 2, so the unwinding unloads the library without calling
    // Exit.
    if (!Record(S.Sane.Init()))
        return false;
    S.State = 3;
    return true;
}

bool TwainOpenDefaultSource()
{
    TSession &S = Session();
    if (S.State != 3)
        return false;
    const QString Name = ReadSetting(kScanKey, kDefaultSourceValue, QString());
    // The true marks this as an opening, which makes an invalid name or a denied access read as
    // TWCC_NODS.
    if (!Record(S.Sane.Open(Name), true)) {
        TwainRecordError(4);
        return false;
    }
    S.State = 4;
    return true;
}

// Steps back from state 5 and leaves other states alone, so TwainCloseSource can call it again
// after the event loop has done so.
void TwainDisableSource()
{
    if (Session().State == 5)
        Session().State = 4;
}

void TwainCloseSource()
{
    TwainDisableSource();
    TSession &S = Session();
    if (S.State != 4)
        return;
    S.Sane.Close();
    S.State = 3;
}

void TwainCloseManager()
{
    TwainCloseSource();
    TSession &S = Session();
    if (S.State != 3)
        return;
    S.Sane.Exit();
    S.State = 2;
}

// The order matters: closing the manager first closes the source, and unloading acts once the
// state is back at 2. Steps that were not reached are skipped by their own state tests.
void TwainEndSession()
{
    TwainCloseManager();
    TwainUnloadManager();
}

// Compares the whole name without regard to case. A name such as "24bit Color" gives -1, and the
// negotiation then leaves that mode out.
int PixelTypeOfMode(const QString &Mode)
{
    if (Mode.compare("Lineart", Qt::CaseInsensitive) == 0)
        return kTWPT_BW;
    if (Mode.compare("Gray", Qt::CaseInsensitive) == 0)
        return kTWPT_GRAY;
    if (Mode.compare("Color", Qt::CaseInsensitive) == 0)
        return kTWPT_RGB;
    return -1;
}

// Type 2 is a list of values and type 1 a range with both ends included. A device without a depth
// option, or with another constraint, counts as not allowing the value, so grey is not offered as
// black and white on a guess.
bool DepthAllows(const std::optional<Scan::TScanOption> &Depth, int Value)
{
    if (!Depth)
        return false;
    if (Depth->ConstraintType == 2)
        return std::find(Depth->Words.begin(), Depth->Words.end(), Value) != Depth->Words.end();
    if (Depth->ConstraintType == 1)
        return Depth->Min <= Value && Value <= Depth->Max;
    return false;
}

// The device's "mode" stands for the pixel-type capability: its list is the enumeration, and what
// the mask allows of it becomes the modes the source's dialog offers.
bool TwainNegotiatePixelTypes(int Mask)
{
    TSession &S = Session();
    // Cleared before any early return, so a failed negotiation leaves no choices of an earlier
    // one.
    S.Choices.clear();
    if (S.State != 4) {
        TwainRecordError(7);
        return false;
    }
    if (Mask == 0)
        return true;
    const std::optional<Scan::TScanOption> Mode = S.Sane.FindOption("mode");
    if (!Mode) {
        // No library call failed here, so the codes that error 2 copies from Last are set by hand.
        S.Last = {kTWRC_FAILURE, kTWCC_BADCAP};
        TwainRecordError(2);
        return false;
    }
    if (Mode->Type != 3 || Mode->ConstraintType != 3) {
        TwainRecordError(10);
        return false;
    }
    if (Mode->Strings.isEmpty()) {
        TwainRecordError(12);
        return false;
    }
    const std::optional<Scan::TScanOption> Depth = S.Sane.FindOption("depth");
    // Black and white is "Lineart" where the device has it, else grey at depth 1; grey itself then
    // asks for 8 bits so that it is not black and white.
    const bool HasLineart = Mode->Strings.contains("Lineart", Qt::CaseInsensitive);
    // With modes Gray and Color and depths 1 and 8, black and white becomes Gray at depth 1, grey
    // becomes Gray at depth 8, and colour keeps depth 0, meaning the depth is left as it is.
    const bool GrayAtDepth1 = !HasLineart && DepthAllows(Depth, 1);
    std::vector<TTwainModeChoice> Offered[3];
    for (const QString &Value : Mode->Strings) {
        const int Type = PixelTypeOfMode(Value);
        if (Type < 0)
            continue;
        if (Type == kTWPT_GRAY && GrayAtDepth1) {
            Offered[kTWPT_BW].push_back({"Lineart", Value, 1});
            Offered[kTWPT_GRAY].push_back({Value, Value, DepthAllows(Depth, 8) ? 8 : 0});
        } else {
            Offered[Type].push_back({Value, Value, 0});
        }
    }
    // Goes by pixel type, not by the device's order, so the front choice is of the lowest type
    // allowed. Mask 5 has bits 0 and 2 set and lets black and white and colour through, in that
    // order.
    for (int Type = 0; Type < 3; ++Type)
        if (Mask & (1 << Type))
            S.Choices.insert(S.Choices.end(), Offered[Type].begin(), Offered[Type].end());
    if (S.Choices.empty()) {
        TwainRecordError(13);
        return false;
    }
    // The device starts on the first mode allowed.
    const TTwainModeChoice &First = S.Choices.front();
    bool Set = Record(S.Sane.SetString(*Mode, First.Mode));
    // A new mode may change the depths the device takes, so depth is looked up again under it.
    if (Set && First.Depth != 0) {
        const std::optional<Scan::TScanOption> DepthInMode = S.Sane.FindOption("depth");
        Set = DepthInMode && Record(S.Sane.SetNumber(*DepthInMode, First.Depth));
    }
    if (!Set) {
        TwainRecordError(3);
        return false;
    }
    return true;
}

QString Caption()
{
    return Session().App.ProductName == "<?>" ? QString("Acquire") : Session().App.ProductName;
}

// Lets the dialog do the scanning and then takes its picture into the session. The dialog uses the
// session's scanner and choices by way of this call, so the source has to stay open until it
// returns.
void TwainEventLoop(QWidget *Wnd)
{
    TSession &S = Session();
    TTwainSourceDialog Dialog(S.Sane, S.Choices, kMaxImageBytes, Caption());
    // A transfer that ends returns to 5, the state TwainDisableSource steps down from; an end
    // reported without a start changes nothing.
    Dialog.OnTransfer = [](bool Started) {
        TSession &S = Session();
        if (Started)
            S.State = 7;
        else if (S.State >= 6)
            S.State = 5;
    };
    // The dialog runs an event loop in which the window may be destroyed; the guarded pointer then
    // turns null and the window isn't touched again.
    QPointer<QWidget> Window(Wnd);
    if (Window)
        Window->setEnabled(false);
    if (S.HideUI)
        Dialog.ScanWithoutShowing();
    else
        Dialog.exec();
    if (Window)
        Window->setEnabled(true);
    S.DIB = Dialog.DIB();
    // A source whose interface was closed, or that failed with its interface hidden, ends the loop.
    TwainDisableSource();
}

} // namespace

TTwainCodes TwainCodesOfStatus(int SaneStatus, bool Opening)
{
    switch (static_cast<TSaneStatus>(SaneStatus)) {
    case TSaneStatus::Good:
        return {0, 0};
    case TSaneStatus::Unsupported:
        return {kTWRC_FAILURE, kTWCC_BADPROTOCOL};
    case TSaneStatus::Cancelled:
        return {kTWRC_CANCEL, 0};
    case TSaneStatus::DeviceBusy:
        return {kTWRC_FAILURE, kTWCC_MAXCONNECTIONS};
    case TSaneStatus::Inval:
        // The same status means no such source while opening, but a bad parameter once the source
        // is open.
        return {kTWRC_FAILURE, Opening ? kTWCC_NODS : kTWCC_BADVALUE};
    case TSaneStatus::Eof:
        return {kTWRC_ENDOFLIST, 0};
    case TSaneStatus::Jammed:
    case TSaneStatus::NoDocs:
    case TSaneStatus::CoverOpen:
    case TSaneStatus::IoError:
        return {kTWRC_FAILURE, kTWCC_OPERATIONERROR};
    case TSaneStatus::NoMem:
        return {kTWRC_FAILURE, kTWCC_LOWMEMORY};
    case TSaneStatus::AccessDenied:
        return {kTWRC_FAILURE, Opening ? kTWCC_NODS : kTWCC_SEQERROR};
    }
    // Reached by a status that matches no case; it is reported as a failure of unknown cause.
    return {kTWRC_FAILURE, kTWCC_BUMMER};
}

QString TwainReturnCodeName(int RC)
{
    return RC >= 0 && RC < int(std::size(kReturnCodeNames)) ? QString(kReturnCodeNames[RC])
                                                            : QString::number(RC);
}

QString TwainConditionCodeName(int CC)
{
    return CC >= 0 && CC < int(std::size(kConditionCodeNames)) ? QString(kConditionCodeNames[CC])
                                                               : QString::number(CC);
}

QString TwainLibraryName()
{
    return Scan::LibraryName();
}

bool TwainIsAvailable()
{
    // A loaded library settles the question, and probing now would unload it under the running
    // session.
    TSession &S = Session();
    if (S.State >= 2)
        return true;
    if (S.Availability == 0) {
        // A successful load sets Availability to 1 itself; unloading right after keeps the probe
        // from leaving the library in memory.
        if (TwainLoadManager())
            TwainUnloadManager();
        else
            S.Availability = -1;
    }
    return S.Availability == 1;
}

void TwainForgetAvailability()
{
    Session().Availability = 0;
}

void TwainRegisterApp(int MajorNum, int MinorNum, int Language, int Country, const QString &VersionInfo,
                      const QString &Manufacturer, const QString &ProductFamily, const QString &ProductName)
{
    // Each text had a field of 34 bytes with its terminating zero.
    const auto Field = [](const QString &Text) { return Text.left(33); };
    Session().App = {MajorNum,
                     MinorNum,
                     Language,
                     Country,
                     Field(VersionInfo),
                     Field(Manufacturer),
                     Field(ProductFamily),
                     Field(ProductName)};
}

QString TwainAppProductName()
{
    return Session().App.ProductName;
}

int TwainSelectImageSource(QWidget *Wnd)
{
    Q_UNUSED(Wnd);
    const QString Library = TwainLibraryName();
    if (!TwainLoadManager()) {
        TwainMessageBox("Unable to load Source Manager (" + Library + ")");
        // Nothing was loaded, so there is no session to end.
        return 0;
    }
    int Result = 0;
    if (!TwainOpenManager()) {
        TwainMessageBox("Unable to open Source Manager (" + Library + ")");
    } else {
        std::vector<Scan::TScanDevice> Devices;
        // The status is kept but not tested: the dialog opens with whatever devices were
        // delivered.
        Record(Session().Sane.GetDevices(Devices));
        TTwainSelectDialog Dialog(Devices, ReadSetting(kScanKey, kDefaultSourceValue, QString()),
                                  "Select Source");
        if (Dialog.exec() == QDialog::Accepted && !Dialog.SelectedName().isEmpty()) {
            WriteSetting(kScanKey, kDefaultSourceValue, Dialog.SelectedName());
            Result = 1;
        }
    }
    // Only the name survives in the settings; TwainAcquireDIB starts a new session and opens the
    // source by it.
    TwainEndSession();
    return Result;
}

// Each condition runs only if the one before succeeded, so a failure shows one box and skips the
// rest. The session is ended on every path, and the result stays empty unless the dialog left a
// picture.
TTwainDIB TwainAcquireDIB(QWidget *Wnd, int PixelTypeMask)
{
    TSession &S = Session();
    S.DIB.clear();
    TwainClearError();
    const QString Library = TwainLibraryName();
    if (!TwainLoadManager()) {
        TwainMessageBox("Unable to load Source Manager (" + Library + ")");
    } else if (!TwainOpenManager()) {
        TwainMessageBox("Unable to open Source Manager (" + Library + ")");
    } else if (!TwainOpenDefaultSource()) {
        TwainErrorBox("Unable to open default Data Source.");
    } else if (!TwainNegotiatePixelTypes(PixelTypeMask)) {
        TwainErrorBox("Failed to negotiate Pixel Type.");
    } else {
        // Set before the dialog runs, because the transfer callback and TwainDisableSource both
        // count from 5.
        S.State = 5;
        TwainEventLoop(Wnd);
    }
    TwainEndSession();
    TTwainDIB Result;
    // Swapping hands the picture over and leaves the session without a copy of it.
    std::swap(Result, S.DIB);
    S.Choices.clear();
    return Result;
}

int TwainAcquireToFile(QWidget *Wnd, const QString &FileName)
{
    TTwainDIB DIB = TwainAcquireDIB(Wnd, 0);
    if (DIB.isEmpty())
        return -1;
    return TwainSaveDIBToFile(DIB, FileName);
}

int TwainUnitVersion()
{
    return 100;
}

int TwainState()
{
    return Session().State;
}

bool TwainGetHideUI()
{
    return Session().HideUI;
}

void TwainSetHideUI(bool Hide)
{
    Session().HideUI = Hide;
}

TTwainHooks &TwainHooks()
{
    // Lives as long as the process, so hooks assigned through the reference stay set until they
    // are replaced.
    static TTwainHooks Hooks;
    return Hooks;
}
