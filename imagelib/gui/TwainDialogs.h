#pragma once
// The dialogs of acquisition: choosing a source among the scanner library's devices, and the
// source's own interface, where the user sets the mode and resolution and starts the scan. The
// scan is read on a worker while the dialog stays responsive; Cancel stops it.

#include "platform/scan/Sane.h"

#include <QByteArray>
#include <QDialog>

#include <functional>
#include <thread>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

class TTwainSelectDialog : public QDialog
{
    Q_OBJECT

public:
    // Lists Devices with Current chosen (the first when it is not among them).
    TTwainSelectDialog(const std::vector<Scan::TScanDevice> &Devices, const QString &Current,
                       const QString &Caption);
    QString SelectedName() const;

private:
    QListWidget *FList = nullptr;
    QPushButton *FSelect = nullptr;
};

// A way to set the device's "mode": its value and, where black and white is grey at depth 1, the
// depth too (0 leaves the depth alone).
struct TTwainModeChoice
{
    QString Label;
    QString Mode;
    int Depth = 0;
};

class TTwainSourceDialog : public QDialog
{
    Q_OBJECT

public:
    TTwainSourceDialog(Scan::TSane &Sane, std::vector<TTwainModeChoice> Choices, std::int64_t MaxBytes,
                       const QString &Caption);
    ~TTwainSourceDialog() override;

    // Scans at once with the device's settings, without showing the dialog; returns when the scan
    // is read or failed.
    void ScanWithoutShowing();
    // The picture once a scan succeeded.
    const QByteArray &DIB() const { return FDIB; }
    // What the last failed scan said, empty when none failed.
    QString Status() const;
    // Whether a scan is being read.
    bool Reading() const { return FWorker.joinable(); }
    // Called as the scan starts reading and as it ends, for the session's state.
    std::function<void(bool Started)> OnTransfer;

public slots:
    void reject() override;

private:
    void BuildOptions();
    void ScanClick();
    void CancelClick();
    bool ApplyOptions();
    void StartReading();
    void ReadDone();
    void SetControlsEnabled(bool Enabled);
    void ShowStatus(Scan::TSaneStatus Status);

    Scan::TSane &FSane;
    std::vector<TTwainModeChoice> FChoices;
    std::int64_t FMaxBytes;
    QComboBox *FMode = nullptr;
    QSpinBox *FResolution = nullptr;
    std::vector<int> FResolutionWords;
    QLabel *FStatus = nullptr;
    QPushButton *FScan = nullptr;
    QPushButton *FCancel = nullptr;
    int FScanResolution = 0;
    std::thread FWorker;
    std::vector<Scan::TScanFrame> FFrames;
    Scan::TSaneStatus FReadStatus = Scan::TSaneStatus::Good;
    bool FCancelling = false;
    QByteArray FDIB;
    std::function<void()> FDone;
};
