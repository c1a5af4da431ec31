#pragma once
// The filter dialogs' framework. A dialog is a non-visual component that owns one filter; a host
// calls Execute, and after OK applies GetFilter() with TPixelGraphic::ApplyFilter. Execute builds
// a modal form in code from the dialog's description (up to three sliders with scales and value
// texts, a check box, two radio buttons, an extra label, a preview), keeps the dialog's settings
// and filter up to date while the user moves the controls, and on Cancel restores the settings the
// dialog had before. The preview dialogs show the filtered picture in a small TPGImage, computed by
// two threads (FilterPreview.h) 100 ms after the last change. User-interface thread only.
//
// Execute runs the event loop (the form is modal): the dialog may be destroyed meanwhile, which
// closes the form; Execute then answers false and touches nothing. The form belongs to the active
// window; when that window goes first, the run ends as a Cancel. A window deleted later stops the
// preview before its destructor frees the picture; one deleted directly must not own the picture.

#include "FilterFormLayout.h"
#include "PGLayout.h"
#include "imagelib/core/Filters.h"
#include "imagelib/core/PixelGraphic.h"

#include <QColor>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TCreateDestPGThread;
class TCreateSrcPGThread;
class TFilterDialogForm;
class TFilterTrackBar;
class TPGBevel;
class TPGImage;

// Sets a filter form's label text, condensing the form's font where the text is wider than the label.
void SetLabelText(QLabel &Label, const QString &Text);

class TFilterDialog : public QObject
{
    Q_OBJECT
public:
    ~TFilterDialog() override;

    // The form while Execute runs, else none.
    TFilterDialogForm *Form() const { return FForm; }
    const TFilterFormDescription &Description() const { return FDescription; }

    // Builds and shows the form; true when the user pressed OK.
    bool Execute();

    // What the form's controls call after each change: reads them into the settings, applies the
    // settings to the dialog's filter and restarts the preview.
    void ControlChanged();

    // Value texts of sliders 0, 1 and 2: the position as a signed percentage ("+10%", "±0%",
    // "-10%") unless a dialog shows its values otherwise.
    virtual QString SliderValueText(int Slider) const;

    // The settings, put into Filter (the dialog's own or a preview run's).
    virtual void ApplySettings(TPGFilter &Filter) const = 0;
    // A new filter of the dialog's class at its defaults (the filter's own virtual constructor).
    virtual std::unique_ptr<TPGFilter> CreateFilter() const { return FFilter->Create(); }

protected:
    // Filter is the dialog's own; its class decides the class of the preview runs' filters.
    TFilterDialog(std::unique_ptr<TPGFilter> Filter, QObject *Owner);

    // Captions from the language table, set at every Execute so they follow the language chosen.
    virtual void SetTexts();
    virtual void SaveSettings() = 0;
    virtual void RestoreSettings() = 0;

    TPGFilter &Filter() const { return *FFilter; }
    void ApplyToOwnFilter() { ApplySettings(*FFilter); }
    TFilterSliderRecord &Slider(int Index) { return FDescription.Sliders[std::size_t(Index)]; }
    const TFilterSliderRecord &Slider(int Index) const { return FDescription.Sliders[std::size_t(Index)]; }
    TFilterFormDescription &Desc() { return FDescription; }
    // The picture the preview shows; not owned.
    void SetGraphic(const TPixelGraphic *Graphic) { FGraphic = Graphic; }
    // The radio buttons' states, as the form shows them while it runs.
    void SetRadioStates(bool First, bool Second);

    // The preview view's settings (published by the preview dialogs).
    QColor FProgressClockBkColor, FProgressClockLineColor;
    bool FProgressClockVisible = false;
    TPalette8BitSys24BitGraphic FPalette8BitSys24BitGraphic = pOptimized252Sys16;
    TPalette8BitSys8BitGraphic FPalette8BitSys8BitGraphic = pOptimized252Sys16;

private:
    friend class TFilterDialogForm;

    std::unique_ptr<TPGFilter> FFilter;
    QPointer<TFilterDialogForm> FForm;
    TFilterFormDescription FDescription;
    const TPixelGraphic *FGraphic = nullptr;
    std::function<void()> FChangeHook;
};

class TPreviewFilterDialog : public TFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(QColor ProgressClockBkColor READ ProgressClockBkColor WRITE SetProgressClockBkColor)
    Q_PROPERTY(QColor ProgressClockLineColor READ ProgressClockLineColor WRITE SetProgressClockLineColor)
    Q_PROPERTY(bool ProgressClockVisible READ ProgressClockVisible WRITE SetProgressClockVisible)
public:
    // Graphic is the picture to preview (none: an empty preview); the caller keeps it alive and
    // unchanged while the dialog runs, since the preview reads it on a thread.
    bool Execute(const TPixelGraphic *Graphic);

    QColor ProgressClockBkColor() const { return FProgressClockBkColor; }
    void SetProgressClockBkColor(const QColor &Value) { FProgressClockBkColor = Value; }
    QColor ProgressClockLineColor() const { return FProgressClockLineColor; }
    void SetProgressClockLineColor(const QColor &Value) { FProgressClockLineColor = Value; }
    bool ProgressClockVisible() const { return FProgressClockVisible; }
    void SetProgressClockVisible(bool Value) { FProgressClockVisible = Value; }
    TPalette8BitSys24BitGraphic Palette8BitSys24BitGraphic() const { return FPalette8BitSys24BitGraphic; }
    void SetPalette8BitSys24BitGraphic(TPalette8BitSys24BitGraphic Value)
    {
        FPalette8BitSys24BitGraphic = Value;
    }
    TPalette8BitSys8BitGraphic Palette8BitSys8BitGraphic() const { return FPalette8BitSys8BitGraphic; }
    void SetPalette8BitSys8BitGraphic(TPalette8BitSys8BitGraphic Value)
    {
        FPalette8BitSys8BitGraphic = Value;
    }

protected:
    TPreviewFilterDialog(std::unique_ptr<TPGFilter> Filter, QObject *Owner);
};

// The form Execute builds. Its controls are public for the dialog and for tests that drive it.
class TFilterDialogForm : public QDialog
{
    Q_OBJECT
public:
    struct TSliderControls
    {
        TFilterTrackBar *TrackBar = nullptr;
        QLabel *Caption = nullptr;
        std::array<QLabel *, 3> Scales{};
        QLabel *Value = nullptr;
    };

    // Parent: the window the form stays over (none: a window of its own).
    TFilterDialogForm(TFilterDialog &Dialog, QWidget *Parent);
    // Stops the preview threads and waits for them.
    ~TFilterDialogForm() override;

    std::array<TSliderControls, 3> Sliders;
    QLabel *ExtraLabel = nullptr;
    QRadioButton *Radio1 = nullptr, *Radio2 = nullptr;
    QCheckBox *CheckBox = nullptr;
    TPGImage *Preview = nullptr;
    TPGBevel *Bevel = nullptr;
    QPushButton *OKButton = nullptr, *CancelButton = nullptr;
    // The layout the form was built with, after scaling.
    const TFilterFormLayout &Layout() const { return FLayout; }

    // Starts filling the preview's source copy from Graphic (none: an empty preview).
    void StartPreview(const TPixelGraphic *Graphic);
    // Gives up the running result and computes the preview again 100 ms after the last change.
    void RestartPreview();

    // The preview's state, for tests.
    const TPixelGraphic *SourceCopy() const { return FSourceCopy.get(); }
    bool SourceReady() const { return FSourceReady; }
    const QTimer &RestartTimer() const { return FRestartTimer; }
    std::uint64_t Generation() const { return FGeneration; }
    // Whether a result thread is filtering; waits until it has ended, without delivering its events.
    bool ResultThreadRunning() const;
    void WaitForResultThread();

protected:
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Build();
    void PreviewTimer();
    void StopPreview();

    TFilterDialog &FDialog;
    TFilterFormLayout FLayout;
    std::unique_ptr<TPixelGraphic> FSourceCopy;
    std::unique_ptr<TCreateSrcPGThread> FSourceThread;
    std::unique_ptr<TCreateDestPGThread> FResultThread;
    bool FSourceReady = false;
    QTimer FRestartTimer;
    // Advanced whenever the running result is given up; a result of another generation is freed
    // unseen.
    std::uint64_t FGeneration = 0;
};
