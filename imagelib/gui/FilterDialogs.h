/*
 * Gives each filter a dialog class with typed access to its settings and its filter. Two bases
 * carry the shared work, TXXXFilterDialog for the channel tables and TConvFilterDialog for the
 * convolutions; the classes below them choose ranges, captions and the filter's setup call. The
 * properties keep no copies: most read and write the slider positions and button states in the
 * framework's description, which the form's controls change too. The FSaved members matter only
 * between SaveSettings and RestoreSettings. A new dialog must pass its base a filter of the class
 * that its ApplySettings and GetFilter cast to.
 */
#pragma once
// The concrete filter dialogs, one per filter. Each describes its form, maps its controls'
// positions to its filter's parameters and publishes those settings as properties; they persist
// between runs in the component (Cancel restores those from before the run). Setters that "apply"
// put the new value into the filter at once; the others only store it, and the filter takes it at
// the next change in the dialog or after a Cancel.

#include "FilterDialog.h"

// Three channel tables moved by three sliders of -100..100 % (the hue slider of HLS and HSV by
// -180..180 degrees).
class TXXXFilterDialog : public TPreviewFilterDialog
{
    Q_OBJECT
public:
    // Must only read the settings, as it also fills filters other than the dialog's own.
    void ApplySettings(TPGFilter &Filter) const override;
    QString SliderValueText(int Slider) const override;

protected:
    // CaptionIds: the form caption and the three slider captions; Hue: slider 1 turns the hue.
    TXXXFilterDialog(std::unique_ptr<TPGFilter> Filter, std::array<std::uint8_t, 4> CaptionIds, bool Hue,
                     QObject *Owner);
    // Runs from the constructor and again at every Execute, so it must be repeatable and must
    // leave positions alone.
    void SetTexts() override;
    void SaveSettings() override;
    void RestoreSettings() override;
    // In the slider's own unit: percent, or degrees for a hue slider.
    int Position(int Index) const { return Slider(Index).Position; }
    // Clamped to the slider's range (the hue wrapped into -180..180); applied when changed.
    void SetPosition(int Index, int Value);

private:
    // Kept for the dialog's lifetime, because SetTexts looks the captions up again at each run.
    const std::array<std::uint8_t, 4> FCaptionIds;
    // Decides three things that must agree for slider 0: the table is rotated instead of shifted,
    // the value text is in degrees, and SetPosition wraps.
    const bool FHue;
    // Raw slider positions, taken before a run and put back on Cancel.
    std::array<int, 3> FSaved{};
};

// The setters go through SetPosition, so GetFilter() is up to date right after a property changes;
// setting 150 stores 100.
class TRGBFilterDialog : public TXXXFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(int Red READ Red WRITE SetRed)
    Q_PROPERTY(int Green READ Green WRITE SetGreen)
    Q_PROPERTY(int Blue READ Blue WRITE SetBlue)
public:
    explicit TRGBFilterDialog(QObject *Owner = nullptr);
    // The cast relies on the constructor having passed a TRGBFilter. The dialog keeps ownership,
    // and tables changed through this reference are overwritten at the next apply.
    TRGBFilter &GetFilter() const { return static_cast<TRGBFilter &>(Filter()); }
    int Red() const { return Position(0); }
    void SetRed(int Value) { SetPosition(0, Value); }
    int Green() const { return Position(1); }
    void SetGreen(int Value) { SetPosition(1, Value); }
    int Blue() const { return Position(2); }
    void SetBlue(int Value) { SetPosition(2, Value); }
};

// Same mechanism as the RGB dialog with another filter class: three percent sliders, each setter
// clamped to -100..100 and applied at once.
class TCMYFilterDialog : public TXXXFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(int Cyan READ Cyan WRITE SetCyan)
    Q_PROPERTY(int Magenta READ Magenta WRITE SetMagenta)
    Q_PROPERTY(int Yellow READ Yellow WRITE SetYellow)
public:
    explicit TCMYFilterDialog(QObject *Owner = nullptr);
    TCMYFilter &GetFilter() const { return static_cast<TCMYFilter &>(Filter()); }
    int Cyan() const { return Position(0); }
    void SetCyan(int Value) { SetPosition(0, Value); }
    int Magenta() const { return Position(1); }
    void SetMagenta(int Value) { SetPosition(1, Value); }
    int Yellow() const { return Position(2); }
    void SetYellow(int Value) { SetPosition(2, Value); }
};

// The three properties map to sliders 0, 1 and 2 in the order declared, and so to the filter's
// tables 0, 1 and 2.
class TYCbCrFilterDialog : public TXXXFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(int Y READ Y WRITE SetY)
    Q_PROPERTY(int Cb READ Cb WRITE SetCb)
    Q_PROPERTY(int Cr READ Cr WRITE SetCr)
public:
    explicit TYCbCrFilterDialog(QObject *Owner = nullptr);
    TYCbCrFilter &GetFilter() const { return static_cast<TYCbCrFilter &>(Filter()); }
    int Y() const { return Position(0); }
    void SetY(int Value) { SetPosition(0, Value); }
    int Cb() const { return Position(1); }
    void SetCb(int Value) { SetPosition(1, Value); }
    int Cr() const { return Position(2); }
    void SetCr(int Value) { SetPosition(2, Value); }
};

// Slider 0 is the hue in degrees and wraps, so SetH(270) stores -90; the other two are percentages
// and clamp.
class THLSFilterDialog : public TXXXFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(int H READ H WRITE SetH)
    Q_PROPERTY(int L READ L WRITE SetL)
    Q_PROPERTY(int S READ S WRITE SetS)
public:
    explicit THLSFilterDialog(QObject *Owner = nullptr);
    THLSFilter &GetFilter() const { return static_cast<THLSFilter &>(Filter()); }
    int H() const { return Position(0); }
    void SetH(int Value) { SetPosition(0, Value); }
    int L() const { return Position(1); }
    void SetL(int Value) { SetPosition(1, Value); }
    int S() const { return Position(2); }
    void SetS(int Value) { SetPosition(2, Value); }
};

// Slider 0 wraps as in THLSFilterDialog. S is slider 1 here but slider 2 there, so positions
// cannot be carried over by index.
class THSVFilterDialog : public TXXXFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(int H READ H WRITE SetH)
    Q_PROPERTY(int S READ S WRITE SetS)
    Q_PROPERTY(int V READ V WRITE SetV)
public:
    explicit THSVFilterDialog(QObject *Owner = nullptr);
    THSVFilter &GetFilter() const { return static_cast<THSVFilter &>(Filter()); }
    int H() const { return Position(0); }
    void SetH(int Value) { SetPosition(0, Value); }
    int S() const { return Position(1); }
    void SetS(int Value) { SetPosition(1, Value); }
    int V() const { return Position(2); }
    void SetV(int Value) { SetPosition(2, Value); }
};

// Brightness in percent; contrast and gamma as powers of 5 from 0.20 to 5.00.
class TBCGFilterDialog : public TPreviewFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(int Brightness READ Brightness WRITE SetBrightness)
    Q_PROPERTY(double Contrast READ Contrast WRITE SetContrast)
    Q_PROPERTY(double Gamma READ Gamma WRITE SetGamma)
    Q_PROPERTY(bool UseY READ UseY WRITE SetUseY)
public:
    explicit TBCGFilterDialog(QObject *Owner = nullptr);
    void ApplySettings(TPGFilter &Filter) const override;
    QString SliderValueText(int Slider) const override;
    // After SetBrightness, SetContrast, SetGamma or SetUseY this filter still holds the earlier
    // values until the settings are applied again.
    TBCGFilter &GetFilter() const { return static_cast<TBCGFilter &>(Filter()); }
    int Brightness() const { return Slider(0).Position; }
    void SetBrightness(int Value);
    // Computed from the integer position, so it may differ a little from the value last set: 1.18
    // is stored as position 10 and reads back as 1.17.
    double Contrast() const { return PowerOfFive(1); }
    void SetContrast(double Value) { SetPowerOfFive(1, Value); }
    double Gamma() const { return PowerOfFive(2); }
    void SetGamma(double Value) { SetPowerOfFive(2, Value); }
    // The second radio button carries the setting; the setter always writes both states as
    // opposites, so exactly one is on.
    bool UseY() const { return Description().SecondChecked; }
    void SetUseY(bool Value) { SetRadioStates(!Value, Value); }

protected:
    void SetTexts() override;
    void SaveSettings() override;
    void RestoreSettings() override;

private:
    // 5 ^ (position / 100) to two decimals.
    double PowerOfFive(int Index) const;
    // Values outside 0.20..5.00 are clamped, and not-a-number leaves the position unchanged.
    void SetPowerOfFive(int Index, double Value);

    // Positions, not the derived powers, so a restore brings back the exact settings without
    // rounding.
    std::array<int, 3> FSaved{};
    bool FSavedUseY = false;
};

class TGrayScaleFilterDialog : public TPreviewFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(bool RGBWeighting READ RGBWeighting WRITE SetRGBWeighting)
public:
    explicit TGrayScaleFilterDialog(QObject *Owner = nullptr);
    void ApplySettings(TPGFilter &Filter) const override;
    TGrayScaleFilter &GetFilter() const { return static_cast<TGrayScaleFilter &>(Filter()); }
    // The check box state is the setting itself, so no separate field has to be kept in step.
    bool RGBWeighting() const { return Description().Checked; }
    void SetRGBWeighting(bool Value) { Desc().Checked = Value; }

protected:
    void SetTexts() override;
    void SaveSettings() override;
    void RestoreSettings() override;

private:
    // Starts with the same value the constructor gives the check box.
    bool FSaved = true;
};

// Exists to show the preview and ask for confirmation. With no parameters, applying, saving and
// restoring have nothing to do, yet they must be defined because the framework declares them pure
// virtual.
class TNegativeFilterDialog : public TPreviewFilterDialog
{
    Q_OBJECT
public:
    explicit TNegativeFilterDialog(QObject *Owner = nullptr);
    void ApplySettings(TPGFilter &) const override {}
    TNegativeFilter &GetFilter() const { return static_cast<TNegativeFilter &>(Filter()); }

protected:
    void SetTexts() override;
    void SaveSettings() override {}
    void RestoreSettings() override {}
};

// The convolution dialogs: slider 1 sets a standard deviation (the blur's radius) in hundredths,
// slider 2 the strength in percent. They show no preview.
class TConvFilterDialog : public TFilterDialog
{
    Q_OBJECT
public:
    // The definition calls its parameter Index, since one named Slider would hide the Slider()
    // method used in its body.
    QString SliderValueText(int Slider) const override;
    TConvFilter &GetFilter() const { return static_cast<TConvFilter &>(Filter()); }

    // Clamped to 0.40..1.30, in hundredths (not applied).
    double StdDeviation() const { return Slider(0).Position * 0.01; }
    // Positions hold two decimals only: 0.756 becomes 76 and reads back as 0.76. Not-a-number
    // leaves the setting unchanged.
    void SetStdDeviation(double Value);
    // Clamped to slider 2's range (not applied).
    int Percent() const { return Slider(1).Position; }
    void SetPercent(int Value);
    // Applied when changed.
    TDistributionShape DistributionShape() const { return FDistributionShape; }
    // Applying hands over the whole set, so slider values stored before this call reach the filter
    // too.
    void SetDistributionShape(TDistributionShape Value);
    bool UseDistance() const { return FUseDistance; }
    void SetUseDistance(bool Value);

protected:
    // Leaves the filter without this dialog's settings; a derived constructor must finish with
    // ApplyToOwnFilter.
    explicit TConvFilterDialog(QObject *Owner);
    void SetTexts() override;
    void SaveSettings() override;
    void RestoreSettings() override;
    // Slider 1 in hundredths, clamped to Min..Max.
    void SetHundredths(double Value, double Min, double Max);
    // Sets slider Index's neutral mark and position together.
    void SetDefault(int Index, int Value);

    // Used as it stands by the sharpen, detail and smooth dialogs; the contour dialog switches to
    // dsRect, and the blur ignores both this and FUseDistance.
    TDistributionShape FDistributionShape = dsGaussian;
    bool FUseDistance = true;

private:
    // Slider 0 in hundredths, then slider 1 in percent.
    std::array<int, 2> FSaved{};
};

// Starts at a deviation of 0.75 and a strength of 50%. The distribution shape can be set in code
// but is not published as a property.
class TSharpenFilterDialog : public TConvFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(double StdDeviation READ StdDeviation WRITE SetStdDeviation)
    Q_PROPERTY(int Percent READ Percent WRITE SetPercent)
    Q_PROPERTY(bool UseDistance READ UseDistance WRITE SetUseDistance)
public:
    explicit TSharpenFilterDialog(QObject *Owner = nullptr);
    void ApplySettings(TPGFilter &Filter) const override;

protected:
    void SetTexts() override;
};

// Differs from the sharpen dialog in the filter's setup call and the starting strength of 75%. It
// does not override SetTexts, so only its slider captions are refreshed at each run.
class TDetailFilterDialog : public TConvFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(double StdDeviation READ StdDeviation WRITE SetStdDeviation)
    Q_PROPERTY(int Percent READ Percent WRITE SetPercent)
    Q_PROPERTY(bool UseDistance READ UseDistance WRITE SetUseDistance)
public:
    explicit TDetailFilterDialog(QObject *Owner = nullptr);
    void ApplySettings(TPGFilter &Filter) const override;
};

// Uses the same two ranges as the sharpen dialog, but starts at their upper ends.
class TSmoothFilterDialog : public TConvFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(double StdDeviation READ StdDeviation WRITE SetStdDeviation)
    Q_PROPERTY(int Percent READ Percent WRITE SetPercent)
    Q_PROPERTY(bool UseDistance READ UseDistance WRITE SetUseDistance)
public:
    explicit TSmoothFilterDialog(QObject *Owner = nullptr);
    void ApplySettings(TPGFilter &Filter) const override;

protected:
    void SetTexts() override;
};

// Reuses slider 0 for a radius, with a wider range than the deviation it replaces, and publishes
// no distance setting because the blur's setup takes none.
class TBlurFilterDialog : public TConvFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(double Radius READ Radius WRITE SetRadius)
    Q_PROPERTY(int Percent READ Percent WRITE SetPercent)
public:
    explicit TBlurFilterDialog(QObject *Owner = nullptr);
    void ApplySettings(TPGFilter &Filter) const override;
    // Clamped to 0.5..5.0, in hundredths (not applied).
    double Radius() const { return Slider(0).Position * 0.01; }
    // Shares the base's rounding, so 2.504 is stored as 250 and 9.0 as 500.
    void SetRadius(double Value) { SetHundredths(Value, 0.5, 5.0); }

protected:
    void SetTexts() override;
};

// Adds a choice of background through the two radio buttons, so it is the one convolution dialog
// that extends saving and restoring.
class TContourFilterDialog : public TConvFilterDialog
{
    Q_OBJECT
    Q_PROPERTY(double StdDeviation READ StdDeviation WRITE SetStdDeviation)
    Q_PROPERTY(int Percent READ Percent WRITE SetPercent)
    Q_PROPERTY(bool UseDistance READ UseDistance WRITE SetUseDistance)
    Q_PROPERTY(bool BlackBk READ BlackBk WRITE SetBlackBk)
public:
    explicit TContourFilterDialog(QObject *Owner = nullptr);
    void ApplySettings(TPGFilter &Filter) const override;
    // A black background with light lines (not applied).
    bool BlackBk() const { return Description().SecondChecked; }
    // Sets the buttons as opposites, which ApplySettings relies on: it reads the first button,
    // while BlackBk reads the second.
    void SetBlackBk(bool Value) { SetRadioStates(!Value, Value); }

protected:
    void SetTexts() override;
    void SaveSettings() override;
    void RestoreSettings() override;

private:
    // Kept apart from the base's FSaved, which has room only for the two sliders.
    bool FSavedBlackBk = false;
};
