/*
 * Lets the user pick a scanner, and scans from one with a chosen mode and resolution. The source
 * dialog fills its controls from the device, writes the choices back when a scan starts and reads
 * the frames on a worker thread, so the window stays responsive. The worker posts its end to the
 * dialog's thread, where the frames are packed into a DIB and the dialog closes or shows why there
 * is none. Cancelling during a read just asks the device to stop; the dialog closes when the read
 * has ended. The same path serves a scan without a window, with a local event loop in place of the
 * shown dialog.
 */
#include "imagelib/gui/TwainDialogs.h"

#include "imagelib/gui/PGTwainU.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

TTwainSelectDialog::TTwainSelectDialog(const std::vector<Scan::TScanDevice> &Devices, const QString &Current,
                                       const QString &Caption)
{
    setObjectName("TwainSelectDialog");
    setWindowTitle(Caption);
    setWindowModality(Qt::ApplicationModal);
    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(new QLabel("Sources:", this));
    FList = new QListWidget(this);
    FList->setObjectName("lbSources");
    Layout->addWidget(FList);
    for (const Scan::TScanDevice &Device : Devices) {
        const QString Product = QString("%1 %2").arg(Device.Vendor, Device.Model).trimmed();
        auto *Item =
            new QListWidgetItem(Product.isEmpty() ? Device.Name : Product + " (" + Device.Name + ")", FList);
        // The device name is kept apart from the label, which may also hold vendor and model, so
        // SelectedName can return it exactly.
        Item->setData(Qt::UserRole, Device.Name);
        if (Device.Name == Current)
            FList->setCurrentItem(Item);
    }
    // Without a match for Current the first source is selected, so Select has something to return
    // whenever the list is not empty.
    if (!FList->currentItem() && FList->count() > 0)
        FList->setCurrentRow(0);
    auto *Buttons = new QDialogButtonBox(this);
    FSelect = Buttons->addButton("Select", QDialogButtonBox::AcceptRole);
    FSelect->setObjectName("btnSelect");
    FSelect->setEnabled(FList->count() > 0);
    Buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    Layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Empty when no row is current. The row stays current after Cancel too, so a caller must look at
// the dialog's result first.
QString TTwainSelectDialog::SelectedName() const
{
    const QListWidgetItem *Item = FList->currentItem();
    return Item ? Item->data(Qt::UserRole).toString() : QString();
}

// Sane is held by reference and used up to the destructor, so it must outlive the dialog.
TTwainSourceDialog::TTwainSourceDialog(Scan::TSane &Sane, std::vector<TTwainModeChoice> Choices,
                                       std::int64_t MaxBytes, const QString &Caption)
    : FSane(Sane), FChoices(std::move(Choices)), FMaxBytes(MaxBytes)
{
    setObjectName("TwainSourceDialog");
    setWindowTitle(Caption);
    setWindowModality(Qt::ApplicationModal);
    auto *Layout = new QVBoxLayout(this);
    auto *Form = new QFormLayout;
    FMode = new QComboBox(this);
    FMode->setObjectName("cbMode");
    Form->addRow("Mode:", FMode);
    FResolution = new QSpinBox(this);
    FResolution->setObjectName("seResolution");
    FResolution->setSuffix(" dpi");
    Form->addRow("Resolution:", FResolution);
    Layout->addLayout(Form);
    FStatus = new QLabel(this);
    FStatus->setObjectName("lblStatus");
    FStatus->setWordWrap(true);
    Layout->addWidget(FStatus);
    auto *Buttons = new QDialogButtonBox(this);
    // The action role keeps a click from accepting the dialog; ReadDone accepts it once there is a
    // picture.
    FScan = Buttons->addButton("Scan", QDialogButtonBox::ActionRole);
    FScan->setObjectName("btnScan");
    FScan->setDefault(true);
    FCancel = Buttons->addButton(QDialogButtonBox::Cancel);
    FCancel->setObjectName("btnCancel");
    Layout->addWidget(Buttons);
    connect(FScan, &QPushButton::clicked, this, &TTwainSourceDialog::ScanClick);
    connect(FCancel, &QPushButton::clicked, this, &TTwainSourceDialog::CancelClick);
    BuildOptions();
}

TTwainSourceDialog::~TTwainSourceDialog()
{
    // Destroying a std::thread that is still joinable ends the program. The cancel comes first so
    // that the join need not wait for a whole scan.
    if (FWorker.joinable()) {
        FSane.Cancel();
        FWorker.join();
    }
}

void TTwainSourceDialog::BuildOptions()
{
    const std::optional<Scan::TScanOption> Mode = FSane.FindOption("mode");
    QString Current;
    if (Mode)
        FSane.GetString(*Mode, Current);
    // Without choices from the caller, the device's own modes are offered under their own names;
    // depth 0 leaves the device's depth alone.
    if (FChoices.empty() && Mode)
        for (const QString &Value : Mode->Strings)
            FChoices.push_back({Value, Value, 0});
    for (const TTwainModeChoice &Choice : FChoices)
        FMode->addItem(Choice.Label);
    const auto Found = std::find_if(FChoices.begin(), FChoices.end(),
                                    [&](const TTwainModeChoice &C) { return C.Mode == Current; });
    // Starts at the device's present mode, or at the first choice when that mode is not among
    // them.
    FMode->setCurrentIndex(Found == FChoices.end() ? 0 : int(Found - FChoices.begin()));
    FMode->setEnabled(FChoices.size() > 1);

    const std::optional<Scan::TScanOption> Resolution = FSane.FindOption("resolution");
    int Value = 0;
    // With no readable resolution the field is disabled, and ApplyOptions then leaves the option
    // alone.
    if (!Resolution || FSane.GetNumber(*Resolution, Value) != Scan::TSaneStatus::Good) {
        FResolution->setEnabled(false);
        return;
    }
    // SANE's fixed-point words carry 16 fraction bits: 19660800 / 65536 = 300.
    const auto Whole = [&](int Word) {
        return Resolution->IsFixed() ? int(std::lround(Word / 65536.0)) : Word;
    };
    // Type 2 is a list of allowed words, not assumed to be sorted, and type 1 a range. The spin
    // box can hold values between the list's entries; ApplyOptions moves those to an entry.
    if (Resolution->ConstraintType == 2 && !Resolution->Words.empty()) {
        for (const int Word : Resolution->Words)
            FResolutionWords.push_back(Whole(Word));
        const auto [Min, Max] = std::minmax_element(FResolutionWords.begin(), FResolutionWords.end());
        FResolution->setRange(*Min, *Max);
    } else if (Resolution->ConstraintType == 1) {
        FResolution->setRange(Whole(Resolution->Min), Whole(Resolution->Max));
    } else {
        FResolution->setRange(1, 9600);
    }
    FResolution->setValue(Value);
    FScanResolution = Value;
}

// Sets mode, depth and resolution in that order and stops at the first one refused, with its
// status shown; options set before it stay set. Each is looked up just before it is set, since in
// SANE setting one option can change others.
bool TTwainSourceDialog::ApplyOptions()
{
    using Scan::TSaneStatus;
    if (FMode->currentIndex() >= 0 && std::size_t(FMode->currentIndex()) < FChoices.size()) {
        const TTwainModeChoice &Choice = FChoices[std::size_t(FMode->currentIndex())];
        if (const auto Mode = FSane.FindOption("mode")) {
            const TSaneStatus Status = FSane.SetString(*Mode, Choice.Mode);
            if (Status != TSaneStatus::Good) {
                ShowStatus(Status);
                return false;
            }
        }
        if (Choice.Depth != 0)
            if (const auto Depth = FSane.FindOption("depth")) {
                const TSaneStatus Status = FSane.SetNumber(*Depth, Choice.Depth);
                if (Status != TSaneStatus::Good) {
                    ShowStatus(Status);
                    return false;
                }
            }
    }
    if (FResolution->isEnabled())
        if (const auto Resolution = FSane.FindOption("resolution")) {
            int Wanted = FResolution->value();
            // A device that offers a list takes its nearest value.
            if (!FResolutionWords.empty())
                Wanted =
                    *std::min_element(FResolutionWords.begin(), FResolutionWords.end(), [&](int A, int B) {
                        // With 75, 150, 300 and 600 offered, 200 becomes 150 (50 away, against
                        // 100). On a tie the entry earlier in the list wins.
                        return std::abs(A - Wanted) < std::abs(B - Wanted);
                    });
            const TSaneStatus Status = FSane.SetNumber(*Resolution, Wanted);
            if (Status != TSaneStatus::Good) {
                ShowStatus(Status);
                return false;
            }
            // Reads back what the device really took, as it may round the value; PackScanFrames
            // writes this one into the DIB.
            FSane.GetNumber(*Resolution, FScanResolution);
        }
    return true;
}

void TTwainSourceDialog::ScanClick()
{
    if (Reading())
        return;
    FStatus->clear();
    if (!ApplyOptions())
        return;
    StartReading();
}

void TTwainSourceDialog::StartReading()
{
    SetControlsEnabled(false);
    FCancelling = false;
    // A cancel left from an earlier read must not stop this one.
    FSane.ClearCancel();
    FFrames.clear();
    if (OnTransfer)
        OnTransfer(true);
    // The previous worker must have been joined by now, as assigning to a joinable std::thread
    // ends the program. Until ReadDone joins it, FReadStatus and FFrames belong to the worker.
    FWorker = std::thread([this] {
        FReadStatus = FSane.ReadFirstImage(FMaxBytes, FFrames);
        // Queued, so ReadDone runs on the dialog's thread, where widgets may be touched and the
        // worker can be joined.
        QMetaObject::invokeMethod(this, &TTwainSourceDialog::ReadDone, Qt::QueuedConnection);
    });
}

void TTwainSourceDialog::ReadDone()
{
    if (!FWorker.joinable())
        return;
    // The join makes the worker's writes to FReadStatus and FFrames visible here, so it precedes
    // any use of them.
    FWorker.join();
    if (OnTransfer)
        OnTransfer(false);
    // Also clears the status line, so it must come before the messages set below.
    SetControlsEnabled(true);
    // A device may end the image before sending any of it: that is an empty scan, not a lack of
    // memory to hold one.
    const bool EmptyScan =
        FReadStatus == Scan::TSaneStatus::Good &&
        std::all_of(FFrames.begin(), FFrames.end(), [](const Scan::TScanFrame &F) { return F.Lines <= 0; });
    // A good read that delivered no frames at all counts as empty too.
    if (EmptyScan) {
        FFrames.clear();
    } else if (FReadStatus == Scan::TSaneStatus::Good) {
        // The views point into FFrames, which may therefore be cleared only after packing.
        std::vector<TScanFrameView> Views;
        for (const Scan::TScanFrame &F : FFrames)
            Views.push_back({int(F.Format), F.BytesPerLine, F.PixelsPerLine, F.Lines, F.Depth, &F.Data});
        FDIB = PackScanFrames(Views, FScanResolution, FMaxBytes);
        FFrames.clear();
        if (FDIB.isEmpty())
            FReadStatus = Scan::TSaneStatus::NoMem;
    }
    // In a scan without a window this asks the local loop to quit. The loop returns after this
    // method has finished, so the result below is settled by then.
    if (FDone)
        FDone();
    // A Cancel pressed while the finished read waited to be taken up still cancels.
    if (FCancelling || (FDIB.isEmpty() && FReadStatus == Scan::TSaneStatus::Cancelled)) {
        FDIB.clear();
        // Calls the base class directly: the read is over, and there is nothing left to cancel.
        QDialog::reject();
    } else if (!FDIB.isEmpty()) {
        accept();
    } else if (EmptyScan) {
        FStatus->setText(QStringLiteral("The scan is empty: the scanner sent no picture."));
    } else {
        ShowStatus(FReadStatus);
    }
}

void TTwainSourceDialog::CancelClick()
{
    reject();
}

// Cancel, Escape and closing the window all come through here, so none of them can close the
// dialog in the middle of a read.
void TTwainSourceDialog::reject()
{
    if (Reading()) {
        // The read ends with Cancelled and closes the dialog then.
        FCancelling = true;
        FSane.Cancel();
        return;
    }
    QDialog::reject();
}

// Blocks until the read is over, while still handling events. When an option is refused it returns
// at once, with the reason in Status().
void TTwainSourceDialog::ScanWithoutShowing()
{
    if (!ApplyOptions())
        return;
    QEventLoop Loop;
    FDone = [&Loop] { Loop.quit(); };
    StartReading();
    // ReadDone arrives as a queued event, so even a read that ends before this line is taken up
    // inside the loop, and its quit is not lost.
    Loop.exec();
    // The callback refers to the local Loop and must not outlive it.
    FDone = nullptr;
}

QString TTwainSourceDialog::Status() const
{
    return FStatus->text();
}

// Cancel is left out on purpose of use: it stays enabled so that a running read can be stopped.
void TTwainSourceDialog::SetControlsEnabled(bool Enabled)
{
    FMode->setEnabled(Enabled && FChoices.size() > 1);
    // The field stays disabled when no resolution above zero is known for the device.
    FResolution->setEnabled(Enabled && FScanResolution > 0);
    FScan->setEnabled(Enabled);
    FStatus->setText(Enabled ? QString() : QStringLiteral("Scanning..."));
}

void TTwainSourceDialog::ShowStatus(Scan::TSaneStatus Status)
{
    FStatus->setText(FSane.StatusText(Status));
}
