/*
 * Turns slider positions, check box and radio states into filter parameters, and into the value
 * texts beside the sliders. A dialog's constructor describes its form, sets the texts and, where
 * the filter has settings, applies them last, so filter and controls agree before the first run.
 * The settings live as integers and flags in the base class's description. ApplySettings converts
 * them afresh at each call, so it serves the dialog's own filter and a preview run's filter alike.
 * SaveSettings and RestoreSettings copy the settings out and back without touching the filter.
 * Slider indexes count from 0 here.
 */
#include "FilterDialogs.h"

#include "imagelib/core/LangStr.h"

#include <algorithm>
#include <cmath>

namespace {

// Looks the text up at each call, so a text follows a change of language only where SetTexts
// fetches it again; scale texts built in the constructors keep the language of that moment. The
// table's bytes are taken as UTF-8.
QString LangText(std::uint8_t Id)
{
    return QString::fromStdString(GetLangStr(Id));
}

// The nearest integer, halves to the even neighbour as the design rounds.
int RoundInt(double Value)
{
    // Follows the current rounding mode, by default nearest with ties to even: 2.5 gives 2 and 3.5
    // gives 4. Callers pass values already bounded, since the result must fit an int.
    return int(std::nearbyint(Value));
}

// A value with two decimals shown with exactly two: the shortest text of Value + 0.001 less its
// last digit, so 1.17 shows "1.17" and 5 shows "5.00".
QString TwoDecimals(double Value)
{
    // Value must already be whole hundredths: 1.1234 would become 1.1244 and show "1.124". The
    // added 0.001 forces a third decimal, so trailing zeros survive the 'g' format, and 15 digits
    // hide binary noise.
    QString Text = QString::number(Value + 0.001, 'g', 15);
    Text.chop(1);
    return Text;
}

// Position with a sign: "+" when positive, "±" when zero, followed by Unit.
QString SignedText(int Position, const QString &Unit)
{
    if (Position > 0)
        return QStringLiteral("+%1").arg(Position) + Unit;
    if (Position == 0)
        return LangText(82) + QStringLiteral("0") + Unit;
    // A negative number brings its own minus sign, so -10 gives "-10" and the unit.
    return QString::number(Position) + Unit;
}

// Min, Max, Neutral and Position share one integer unit chosen by the caller (percent, degrees or
// hundredths), and the scale texts must be written to match. The caption is not set here, so
// replacing a slider's record must be followed by setting its caption.
TFilterSliderRecord SliderRecord(int Min, int Max, int Frequency, int Neutral, int CaptionWidth, QString Left,
                                 QString Middle, QString Right, int Position)
{
    TFilterSliderRecord R;
    R.Present = true;
    R.Min = Min;
    R.Max = Max;
    R.Frequency = Frequency;
    R.NeutralMark = Neutral;
    R.CaptionWidth = CaptionWidth;
    R.LeftScale = std::move(Left);
    R.MiddleScale = std::move(Middle);
    R.RightScale = std::move(Right);
    R.ValueTextWidth = 32;
    R.Position = Position;
    return R;
}

TFilterSliderRecord PercentSlider(int CaptionWidth)
{
    return SliderRecord(-100, 100, 10, 0, CaptionWidth, QStringLiteral("-100%"),
                        LangText(82) + QStringLiteral("0%"), QStringLiteral("+100%"), 0);
}

// Moves channel values by Position percent of 255.
void ShiftTable(TFilterTable &Table, int Position)
{
    // The product is taken before the division, which truncates toward zero: Position 10 adds 2550
    // / 100 = 25, so entry 0 becomes 25 and entry 240 stops at 255. Position 0 gives the identity
    // table.
    for (int I = 0; I < 256; ++I)
        Table[std::size_t(I)] = std::uint8_t(std::clamp(I + Position * 255 / 100, 0, 255));
}

// Turns hue positions by Position degrees (256 positions to the turn).
void RotateTable(TFilterTable &Table, int Position)
{
    for (int I = 0; I < 256; ++I) {
        // Truncated to whole table steps: 90 degrees gives 64, while 1 degree gives 0 and leaves
        // the table as it was.
        int Value = I + Position * 256 / 360;
        // Hue is a circle, so values wrap where ShiftTable clamps: with a step of 64, entry 200
        // becomes 264 and then 8; with -64, entry 10 becomes -54 and then 202.
        while (Value < 0)
            Value += 256;
        while (Value > 255)
            Value -= 256;
        Table[std::size_t(I)] = std::uint8_t(Value);
    }
}

} // namespace

// Channel tables --------------------------------------------------------------------------------------

TXXXFilterDialog::TXXXFilterDialog(std::unique_ptr<TPGFilter> Filter, std::array<std::uint8_t, 4> CaptionIds,
                                   bool Hue, QObject *Owner)
    : TPreviewFilterDialog(std::move(Filter), Owner), FCaptionIds(CaptionIds), FHue(Hue)
{
    for (int K = 0; K < 3; ++K)
        Slider(K) = PercentSlider(14);
    if (Hue) {
        const QString Degree = LangText(83);
        // Replaces the percent record for slider 0 only. The range must stay -180..180, because
        // SetPosition wraps hues into exactly that span.
        Slider(0) =
            SliderRecord(-180, 180, 15, 0, 14, QStringLiteral("-180") + Degree,
                         LangText(82) + QStringLiteral("0") + Degree, QStringLiteral("+180") + Degree, 0);
    }
    Desc().Preview = true;
    // Virtual calls made in a constructor reach this class's versions at the deepest. That is
    // enough here, as the concrete channel dialogs override neither SetTexts nor ApplySettings,
    // and both members these read are already initialised.
    SetTexts();
    ApplyToOwnFilter();
}

void TXXXFilterDialog::SetTexts()
{
    Desc().FormCaption = LangText(FCaptionIds[0]);
    // Id 0 is the form's caption, so slider K takes id K + 1.
    for (int K = 0; K < 3; ++K)
        Slider(K).Caption = LangText(FCaptionIds[std::size_t(K) + 1]);
}

void TXXXFilterDialog::ApplySettings(TPGFilter &Filter) const
{
    // The cast holds because a preview run's filter is created by the dialog's own filter and so
    // has its class. Every entry is rewritten from the positions, so repeated calls do not add up.
    auto &Tables = static_cast<TXXXFilter &>(Filter).Tables;
    for (int K = 0; K < 3; ++K) {
        if (K == 0 && FHue)
            RotateTable(Tables[0], Position(0));
        else
            ShiftTable(Tables[std::size_t(K)], Position(K));
    }
}

QString TXXXFilterDialog::SliderValueText(int Index) const
{
    if (Index == 0 && FHue)
        return SignedText(Position(0), LangText(83));
    return TFilterDialog::SliderValueText(Index);
}

void TXXXFilterDialog::SaveSettings()
{
    for (int K = 0; K < 3; ++K)
        FSaved[std::size_t(K)] = Position(K);
}

void TXXXFilterDialog::RestoreSettings()
{
    // Positions were in range when saved, so they go back without SetPosition's wrapping, clamping
    // and applying.
    for (int K = 0; K < 3; ++K)
        Slider(K).Position = FSaved[std::size_t(K)];
}

void TXXXFilterDialog::SetPosition(int Index, int Value)
{
    if (Index == 0 && FHue) {
        // Wrapping comes before the clamp, so a hue of 270 becomes -90 instead of stopping at 180.
        // Both 180 and -180 are kept as given, although they turn the table equally.
        while (Value > 180)
            Value -= 360;
        while (Value < -180)
            Value += 360;
    }
    Value = std::clamp(Value, Slider(Index).Min, Slider(Index).Max);
    if (Value == Position(Index))
        return;
    Slider(Index).Position = Value;
    ApplyToOwnFilter();
}

TRGBFilterDialog::TRGBFilterDialog(QObject *Owner)
    : TXXXFilterDialog(std::make_unique<TRGBFilter>(), {44, 45, 46, 47}, false, Owner)
{
}

TCMYFilterDialog::TCMYFilterDialog(QObject *Owner)
    : TXXXFilterDialog(std::make_unique<TCMYFilter>(), {48, 49, 50, 51}, false, Owner)
{
}

TYCbCrFilterDialog::TYCbCrFilterDialog(QObject *Owner)
    : TXXXFilterDialog(std::make_unique<TYCbCrFilter>(), {52, 53, 54, 55}, false, Owner)
{
}

THLSFilterDialog::THLSFilterDialog(QObject *Owner)
    : TXXXFilterDialog(std::make_unique<THLSFilter>(), {56, 57, 58, 59}, true, Owner)
{
}

// Shares caption ids 57 and 59 with THLSFilterDialog, but in another order: 59 is the third slider
// there and the second here.
THSVFilterDialog::THSVFilterDialog(QObject *Owner)
    : TXXXFilterDialog(std::make_unique<THSVFilter>(), {60, 57, 59, 61}, true, Owner)
{
}

// Brightness, contrast, gamma ----------------------------------------------------------------------

TBCGFilterDialog::TBCGFilterDialog(QObject *Owner)
    : TPreviewFilterDialog(std::make_unique<TBCGFilter>(), Owner)
{
    Slider(0) = PercentSlider(55);
    // Contrast and gamma run on a logarithmic scale, so neutral 1.00 sits in the middle: positions
    // -100, 0 and 100 stand for 0.20, 1.00 and 5.00.
    for (int K = 1; K < 3; ++K)
        Slider(K) = SliderRecord(-100, 100, 100, 0, 55, QStringLiteral("0.20"), QStringLiteral("1.00"),
                                 QStringLiteral("5.00"), 0);
    // Set once: it does not follow a later change of language.
    Slider(2).Caption = LangText(63);
    Desc().Preview = true;
    Desc().RadioButtonsPresent = true;
    // The first button is the default, so UseY starts false.
    SetRadioStates(true, false);
    SetTexts();
    ApplyToOwnFilter();
}

void TBCGFilterDialog::SetTexts()
{
    Desc().FormCaption = LangText(69);
    Slider(0).Caption = LangText(66);
    Slider(1).Caption = LangText(67);
    Desc().FirstRadioCaption = LangText(64);
    Desc().SecondRadioCaption = LangText(65);
    Desc().ExtraText = LangText(68);
}

void TBCGFilterDialog::ApplySettings(TPGFilter &Filter) const
{
    auto &BCG = static_cast<TBCGFilter &>(Filter);
    BCG.SetBrightness(Slider(0).Position);
    // The filter gets the unrounded power, while the text and the property show two decimals:
    // position 10 filters with about 1.1746 and shows "1.17".
    BCG.SetContrast(std::pow(5.0, Slider(1).Position / 100.0));
    BCG.SetGamma(std::pow(5.0, Slider(2).Position / 100.0));
    BCG.SetUseY(UseY());
}

QString TBCGFilterDialog::SliderValueText(int Index) const
{
    if (Index == 0)
        return TFilterDialog::SliderValueText(Index);
    return TwoDecimals(PowerOfFive(Index));
}

void TBCGFilterDialog::SetBrightness(int Value)
{
    Slider(0).Position = std::clamp(Value, -100, 100);
}

double TBCGFilterDialog::PowerOfFive(int Index) const
{
    // Rounded to whole hundredths, which TwoDecimals relies on.
    return RoundInt(std::pow(5.0, Slider(Index).Position / 100.0) * 100) / 100.0;
}

void TBCGFilterDialog::SetPowerOfFive(int Index, double Value)
{
    // Not a number has no place on the scale; the setting stays.
    if (std::isnan(Value))
        return;
    // Clamping first keeps zero and negative values away from the logarithm, so 0 is stored as
    // position -100.
    Value = std::clamp(Value, 0.2, 5.0);
    // The inverse of PowerOfFive, to the nearest position: 2.0 gives 43.07 and so 43, which reads
    // back as 2.00. Not every hundredth has a position of its own, so a value may read back
    // slightly changed.
    Slider(Index).Position = std::clamp(RoundInt(std::log(Value) * 100 / std::log(5.0)), -100, 100);
}

void TBCGFilterDialog::SaveSettings()
{
    for (int K = 0; K < 3; ++K)
        FSaved[std::size_t(K)] = Slider(K).Position;
    FSavedUseY = UseY();
}

void TBCGFilterDialog::RestoreSettings()
{
    for (int K = 0; K < 3; ++K)
        Slider(K).Position = FSaved[std::size_t(K)];
    // Goes through SetUseY so that both radio states are restored as a pair.
    SetUseY(FSavedUseY);
}

// Grey scale and negative ---------------------------------------------------------------------------

TGrayScaleFilterDialog::TGrayScaleFilterDialog(QObject *Owner)
    : TPreviewFilterDialog(std::make_unique<TGrayScaleFilter>(), Owner)
{
    Desc().Preview = true;
    Desc().CheckBoxPresent = true;
    // The box starts checked, so the filter starts with RGB weighting on.
    Desc().Checked = true;
    SetTexts();
    ApplyToOwnFilter();
}

void TGrayScaleFilterDialog::SetTexts()
{
    Desc().FormCaption = LangText(70);
    Desc().CheckBoxCaption = LangText(71);
}

void TGrayScaleFilterDialog::ApplySettings(TPGFilter &Filter) const
{
    static_cast<TGrayScaleFilter &>(Filter).SetRGBWeighting(RGBWeighting());
}

void TGrayScaleFilterDialog::SaveSettings()
{
    FSaved = RGBWeighting();
}

void TGrayScaleFilterDialog::RestoreSettings()
{
    SetRGBWeighting(FSaved);
}

// This filter has no settings, so the constructor has nothing to apply and the form carries only
// the preview.
TNegativeFilterDialog::TNegativeFilterDialog(QObject *Owner)
    : TPreviewFilterDialog(std::make_unique<TNegativeFilter>(), Owner)
{
    Desc().Preview = true;
    SetTexts();
}

void TNegativeFilterDialog::SetTexts()
{
    Desc().FormCaption = LangText(62);
}

// Convolution ---------------------------------------------------------------------------------------

TConvFilterDialog::TConvFilterDialog(QObject *Owner) : TFilterDialog(std::make_unique<TConvFilter>(), Owner)
{
    // Positions are hundredths: 40..130 stands for 0.40..1.30, starting at 0.75. The middle scale
    // text stays empty.
    Slider(0) = SliderRecord(40, 130, 10, 75, 75, QStringLiteral("0.40"), {}, QStringLiteral("1.30"), 75);
    Slider(1) = SliderRecord(10, 100, 10, 100, 75, QStringLiteral("10%"), {}, QStringLiteral("100%"), 100);
    // ApplySettings is still pure virtual at this level, so the filter cannot be set up here; each
    // concrete dialog calls ApplyToOwnFilter at the end of its own constructor.
    TConvFilterDialog::SetTexts();
}

void TConvFilterDialog::SetTexts()
{
    Slider(0).Caption = LangText(72);
    Slider(1).Caption = LangText(73);
}

QString TConvFilterDialog::SliderValueText(int Index) const
{
    if (Index == 0)
        return TwoDecimals(Slider(0).Position * 0.01);
    return QString::number(Slider(1).Position) + QStringLiteral("%");
}

void TConvFilterDialog::SetStdDeviation(double Value)
{
    SetHundredths(Value, 0.40, 1.30);
}

void TConvFilterDialog::SetHundredths(double Value, double Min, double Max)
{
    // Not a number has no place on the scale; the setting stays.
    if (std::isnan(Value))
        return;
    // Rounding matters because 0.57 * 100 comes out just below 57 in binary, and a plain cast
    // would store 56.
    Slider(0).Position = RoundInt(std::clamp(Value, Min, Max) * 100);
}

void TConvFilterDialog::SetPercent(int Value)
{
    // Reads the limits from the record, so the contour dialog's 100..1000 works with the same
    // setter.
    Slider(1).Position = std::clamp(Value, Slider(1).Min, Slider(1).Max);
}

void TConvFilterDialog::SetDistributionShape(TDistributionShape Value)
{
    if (Value == FDistributionShape)
        return;
    FDistributionShape = Value;
    // Passes all settings to the filter, including slider values stored earlier without being
    // applied.
    ApplyToOwnFilter();
}

void TConvFilterDialog::SetUseDistance(bool Value)
{
    if (Value == FUseDistance)
        return;
    FUseDistance = Value;
    ApplyToOwnFilter();
}

void TConvFilterDialog::SetDefault(int Index, int Value)
{
    // Not clamped: Value must lie within the slider's range.
    Slider(Index).NeutralMark = Value;
    Slider(Index).Position = Value;
}

void TConvFilterDialog::SaveSettings()
{
    // The form offers no control for distribution shape or distance, so a Cancel has nothing to
    // undo there.
    FSaved = {Slider(0).Position, Slider(1).Position};
}

void TConvFilterDialog::RestoreSettings()
{
    Slider(0).Position = FSaved[0];
    Slider(1).Position = FSaved[1];
}

TSharpenFilterDialog::TSharpenFilterDialog(QObject *Owner) : TConvFilterDialog(Owner)
{
    SetDefault(1, 50);
    TSharpenFilterDialog::SetTexts();
    ApplyToOwnFilter();
}

void TSharpenFilterDialog::SetTexts()
{
    TConvFilterDialog::SetTexts();
    Desc().FormCaption = LangText(74);
}

void TSharpenFilterDialog::ApplySettings(TPGFilter &Filter) const
{
    static_cast<TConvFilter &>(Filter).SetupSharpen(FDistributionShape, FUseDistance, StdDeviation(),
                                                    Percent());
}

TDetailFilterDialog::TDetailFilterDialog(QObject *Owner) : TConvFilterDialog(Owner)
{
    // Set once: it does not follow a later change of language.
    Desc().FormCaption = LangText(75);
    // The caption above stays out of SetTexts: this class inherits the base version, which
    // refreshes only the slider captions.
    SetDefault(1, 75);
    ApplyToOwnFilter();
}

void TDetailFilterDialog::ApplySettings(TPGFilter &Filter) const
{
    static_cast<TConvFilter &>(Filter).SetupDetail(FDistributionShape, FUseDistance, StdDeviation(),
                                                   Percent());
}

TSmoothFilterDialog::TSmoothFilterDialog(QObject *Owner) : TConvFilterDialog(Owner)
{
    // Both sliders start at the top of their ranges, 1.30 and 100%.
    SetDefault(0, 130);
    SetDefault(1, 100);
    TSmoothFilterDialog::SetTexts();
    ApplyToOwnFilter();
}

void TSmoothFilterDialog::SetTexts()
{
    TConvFilterDialog::SetTexts();
    Desc().FormCaption = LangText(76);
}

void TSmoothFilterDialog::ApplySettings(TPGFilter &Filter) const
{
    static_cast<TConvFilter &>(Filter).SetupSmooth(FDistributionShape, FUseDistance, StdDeviation(),
                                                   Percent());
}

TBlurFilterDialog::TBlurFilterDialog(QObject *Owner) : TConvFilterDialog(Owner)
{
    // Replaces the base's record with a radius of 0.50..5.00 starting at 2.50. This drops the
    // caption, which SetTexts below puts back.
    Slider(0) = SliderRecord(50, 500, 50, 250, 50, QStringLiteral("0.50"), {}, QStringLiteral("5.00"), 250);
    Slider(1).CaptionWidth = 50;
    TBlurFilterDialog::SetTexts();
    ApplyToOwnFilter();
}

void TBlurFilterDialog::SetTexts()
{
    // The base must run first, as it gives slider 0 the deviation caption that the next line
    // replaces with the radius caption.
    TConvFilterDialog::SetTexts();
    Slider(0).Caption = LangText(77);
    Desc().FormCaption = LangText(78);
}

void TBlurFilterDialog::ApplySettings(TPGFilter &Filter) const
{
    // Distribution shape and distance play no part in a blur, so changing them has no effect on
    // this filter.
    static_cast<TConvFilter &>(Filter).SetupBlur(Radius(), Percent());
}

TContourFilterDialog::TContourFilterDialog(QObject *Owner) : TConvFilterDialog(Owner)
{
    SetDefault(0, 100);
    // Unlike the other convolution dialogs, the strength starts at 100% and goes up to 1000%.
    Slider(1) =
        SliderRecord(100, 1000, 100, 100, 75, QStringLiteral("100%"), {}, QStringLiteral("1000%"), 100);
    Desc().RadioButtonsPresent = true;
    SetRadioStates(true, false);
    // Assigned directly, since the setter would apply at once; the single apply at the end covers
    // it.
    FDistributionShape = dsRect;
    TContourFilterDialog::SetTexts();
    ApplyToOwnFilter();
}

void TContourFilterDialog::SetTexts()
{
    TConvFilterDialog::SetTexts();
    Desc().FormCaption = LangText(79);
    Desc().FirstRadioCaption = LangText(80);
    Desc().SecondRadioCaption = LangText(81);
}

void TContourFilterDialog::ApplySettings(TPGFilter &Filter) const
{
    // The last argument is the first radio button's state, the opposite of BlackBk, which reads
    // the second.
    static_cast<TConvFilter &>(Filter).SetupContour(FDistributionShape, FUseDistance, StdDeviation(),
                                                    Percent(), Description().FirstChecked);
}

void TContourFilterDialog::SaveSettings()
{
    // The base keeps only the slider positions, so the radio choice is saved beside them.
    TConvFilterDialog::SaveSettings();
    FSavedBlackBk = BlackBk();
}

void TContourFilterDialog::RestoreSettings()
{
    TConvFilterDialog::RestoreSettings();
    SetBlackBk(FSavedBlackBk);
}
