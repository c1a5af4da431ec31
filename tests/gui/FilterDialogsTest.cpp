// The filter dialogs' settings: property setters and what they apply, value texts, the filters the
// settings make, and a run's OK and Cancel.
#include "imagelib/gui/FilterDialogs.h"
#include "imagelib/gui/FilterTrackBar.h"
#include "platform/screen/ScreenInfo.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace {

// The table of a channel pushed to its limit: every input gives the same output, 255 at +100 % and
// 0 at -100 %.
TFilterTable Filled(std::uint8_t Value)
{
    TFilterTable Table;
    Table.fill(Value);
    return Table;
}

// The table of an untouched channel, where each input maps to itself.
TFilterTable Identity()
{
    TFilterTable Table;
    for (int I = 0; I < 256; ++I)
        Table[std::size_t(I)] = std::uint8_t(I);
    return Table;
}

// A click on the button's mark, which takes clicks wherever its text is short.
void ClickRadio(QRadioButton *Radio)
{
    QTest::mouseClick(Radio, Qt::LeftButton, {}, QPoint(6, Radio->height() / 2));
}

// Runs Execute with Body acting on the form once it is up; Body ends the run (accept or reject).
template <class TDialog> bool RunDialog(TDialog &Dialog, std::function<void(TFilterDialogForm &)> Body)
{
    // Queued before Execute blocks, so it fires inside the form's own event loop, when Form()
    // exists. Body is captured by value, and the dialog as context object drops the call if the
    // dialog is gone first.
    QTimer::singleShot(0, &Dialog, [&Dialog, Body] {
        ASSERT_NE(Dialog.Form(), nullptr);
        Body(*Dialog.Form());
    });
    // Only the preview dialogs' Execute takes a picture, so the branch must be chosen at compile
    // time; nullptr runs them without one.
    if constexpr (std::is_base_of_v<TPreviewFilterDialog, TDialog>)
        return Dialog.Execute(nullptr);
    else
        return Dialog.Execute();
}

TEST(FilterDialogs, ChannelSettersClampWrapAndApply)
{
    TRGBFilterDialog RGB;
    EXPECT_EQ(RGB.GetFilter().Tables[0], Identity());
    // These setters reach the filter at once, without a run: 150 is clamped to 100, and the red
    // table saturates.
    RGB.SetRed(150);
    EXPECT_EQ(RGB.Red(), 100);
    EXPECT_EQ(RGB.GetFilter().Tables[0], Filled(255));
    // Setting by property name must clamp just as the setter does.
    RGB.setProperty("Blue", -300);
    EXPECT_EQ(RGB.Blue(), -100);
    EXPECT_EQ(RGB.GetFilter().Tables[2], Filled(0));
    RGB.SetGreen(10);
    // 10 % of 255, truncated: 25.
    EXPECT_EQ(RGB.GetFilter().Tables[1][0], 25);
    // 230 + 25 is exactly 255, the first input to reach the top of the range.
    EXPECT_EQ(RGB.GetFilter().Tables[1][230], 255);

    THLSFilterDialog HLS;
    // Hue wraps instead of clamping: 270 - 360 = -90, and below, -200 + 360 = 160.
    HLS.SetH(270);
    EXPECT_EQ(HLS.H(), -90);
    // A full turn is 256 table steps, so -90 degrees is -64 steps: 0 wraps to 192, and 64 lands on
    // 0.
    EXPECT_EQ(HLS.GetFilter().Tables[0][0], 192);
    EXPECT_EQ(HLS.GetFilter().Tables[0][64], 0);
    HLS.SetH(-200);
    EXPECT_EQ(HLS.H(), 160);
    THSVFilterDialog HSV;
    HSV.SetV(-50);
    // Half of 255 truncates to 127, and 200 - 127 = 73.
    EXPECT_EQ(HSV.GetFilter().Tables[2][200], 73);
}

TEST(FilterDialogs, StoredSettingsWaitForTheNextApply)
{
    TBCGFilterDialog BCG;
    EXPECT_EQ(BCG.GetFilter().GetBrightness(), 0);
    const struct
    {
        // Set is the value handed to the setter, Get the value read back after clamping to 0.2 to
        // 5, and Position the slider's place. The positions fit a scale where p stands for 5 to
        // the power p / 100: 1.17 rounds to 10 and 0.5 to -43. The getter still returns 1.17, not
        // the 1.175 of position 10.
        double Set, Get;
        int Position;
    } Cases[] = {{10, 5.0, 100}, {1.0, 1.0, 0}, {1.17, 1.17, 10}, {0.01, 0.2, -100}, {0.5, 0.5, -43}};
    for (const auto &Case : Cases) {
        BCG.SetContrast(Case.Set);
        EXPECT_DOUBLE_EQ(BCG.Contrast(), Case.Get) << Case.Set;
        BCG.SetGamma(Case.Set);
        EXPECT_DOUBLE_EQ(BCG.Gamma(), Case.Get) << Case.Set;
        EXPECT_EQ(BCG.Description().Sliders[1].Position, Case.Position) << Case.Set;
    }
    BCG.SetBrightness(150);
    EXPECT_EQ(BCG.Brightness(), 100);
    // The choice shows in the description at once, as the second radio button, while the filter
    // keeps its old value.
    BCG.SetUseY(true);
    EXPECT_TRUE(BCG.Description().SecondChecked);
    EXPECT_FALSE(BCG.Description().FirstChecked);
    // Not applied yet.
    EXPECT_EQ(BCG.GetFilter().GetBrightness(), 0);
    EXPECT_DOUBLE_EQ(BCG.GetFilter().GetContrast(), 1.0);
    EXPECT_FALSE(BCG.GetFilter().GetUseY());

    TBlurFilterDialog Blur;
    // 0.3 is raised to the minimum 0.5, which this slider holds in hundredths, as 50.
    Blur.SetRadius(0.3);
    EXPECT_EQ(Blur.Description().Sliders[0].Position, 50);
    EXPECT_DOUBLE_EQ(Blur.Radius(), 0.5);
    Blur.SetPercent(5);
    EXPECT_EQ(Blur.Percent(), 10);
    TSharpenFilterDialog Sharpen;
    Sharpen.setProperty("StdDeviation", 2.0);
    EXPECT_DOUBLE_EQ(Sharpen.StdDeviation(), 1.3);
    TContourFilterDialog Contour;
    Contour.SetPercent(5000);
    EXPECT_EQ(Contour.Percent(), 1000);
    // Not a number leaves a setting as it was, on its slider's scale.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // The values expected here come from earlier steps: gamma 0.5 from the last table case and the
    // blur radius 0.5 from its clamp. The contour deviation was never set, so 1.0 is its default.
    BCG.SetGamma(NaN);
    EXPECT_DOUBLE_EQ(BCG.Gamma(), 0.5);
    Blur.SetRadius(NaN);
    EXPECT_DOUBLE_EQ(Blur.Radius(), 0.5);
    Contour.SetStdDeviation(NaN);
    EXPECT_DOUBLE_EQ(Contour.StdDeviation(), 1.0);

    TGrayScaleFilterDialog Gray;
    Gray.SetRGBWeighting(false);
    // The filter still has weighting on, because this setting too is only stored until the next
    // apply.
    EXPECT_TRUE(Gray.GetFilter().GetRGBWeighting());
}

TEST(FilterDialogs, ValueTexts)
{
    TRGBFilterDialog RGB;
    THLSFilterDialog HLS;
    TBCGFilterDialog BCG;
    TSharpenFilterDialog Sharpen;
    TBlurFilterDialog Blur;
    // The cases share the dialogs above and run in order, so a value set by one stays for the
    // next. The default deviation of 0.75 must therefore be read before the case that sets 1.30.
    const struct
    {
        const char *What;
        std::function<QString()> Text;
        QString Expected;
    } Cases[] = {
        {"percent, positive",
         [&] {
             RGB.SetRed(10);
             return RGB.SliderValueText(0);
         },
         "+10%"},
        {"percent, zero",
         [&] {
             RGB.SetRed(0);
             // Zero gets a plus-minus sign, so signed values keep a sign in front whatever the
             // value.
             return RGB.SliderValueText(0);
         },
         QString::fromUtf8("±0%")},
        {"percent, negative",
         [&] {
             RGB.SetRed(-10);
             return RGB.SliderValueText(0);
         },
         "-10%"},
        {"hue, positive",
         [&] {
             HLS.SetH(90);
             return HLS.SliderValueText(0);
         },
         QString::fromUtf8("+90°")},
        {"hue, zero",
         [&] {
             HLS.SetH(0);
             return HLS.SliderValueText(0);
         },
         QString::fromUtf8("±0°")},
        {"hue dialog, slider 2",
         [&] {
             HLS.SetL(-5);
             // Only the hue slider of this dialog reads in degrees; this one reads in percent.
             return HLS.SliderValueText(1);
         },
         "-5%"},
        {"contrast 1.17",
         [&] {
             BCG.SetContrast(1.17);
             return BCG.SliderValueText(1);
         },
         "1.17"},
        {"contrast 0.20",
         [&] {
             BCG.SetContrast(0.2);
             // Two decimals are kept even when the last is zero.
             return BCG.SliderValueText(1);
         },
         "0.20"},
        {"gamma 5.00",
         [&] {
             BCG.SetGamma(5);
             return BCG.SliderValueText(2);
         },
         "5.00"},
        {"gamma 1.00",
         [&] {
             BCG.SetGamma(1);
             return BCG.SliderValueText(2);
         },
         "1.00"},
        {"brightness",
         [&] {
             BCG.SetBrightness(7);
             return BCG.SliderValueText(0);
         },
         "+7%"},
        {"std. deviation", [&] { return Sharpen.SliderValueText(0); }, "0.75"},
        {"std. deviation 1.30",
         [&] {
             Sharpen.SetStdDeviation(1.3);
             return Sharpen.SliderValueText(0);
         },
         "1.30"},
        {"strength, no sign", [&] { return Sharpen.SliderValueText(1); }, "50%"},
        {"radius", [&] { return Blur.SliderValueText(0); }, "2.50"},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(Case.Text(), Case.Expected) << Case.What;
}

TEST(FilterDialogs, DefaultsMakeTheFilters)
{
    // Sets up a fresh filter directly as the reference. The tuple holds copies, so it outlives the
    // local filter.
    const auto KernelOf = [](const std::function<void(TConvFilter &)> &Setup) {
        TConvFilter Filter;
        Setup(Filter);
        return std::tuple(Filter.Kernel(), Filter.GetWidth(), Filter.GetBias(), Filter.GetScale());
    };
    // Reads the same four values from a dialog's filter, so that the two tuples compare member by
    // member.
    const auto Own = [](const TConvFilterDialog &Dialog) {
        const TConvFilter &F = Dialog.GetFilter();
        return std::tuple(F.Kernel(), F.GetWidth(), F.GetBias(), F.GetScale());
    };
    // The arguments on the reference side spell out each dialog's defaults; changing a default
    // means changing them here.
    EXPECT_EQ(Own(TSharpenFilterDialog()),
              KernelOf([](TConvFilter &F) { F.SetupSharpen(dsGaussian, true, 0.75, 50); }));
    EXPECT_EQ(Own(TDetailFilterDialog()),
              KernelOf([](TConvFilter &F) { F.SetupDetail(dsGaussian, true, 0.75, 75); }));
    EXPECT_EQ(Own(TSmoothFilterDialog()),
              KernelOf([](TConvFilter &F) { F.SetupSmooth(dsGaussian, true, 1.3, 100); }));
    EXPECT_EQ(Own(TBlurFilterDialog()), KernelOf([](TConvFilter &F) { F.SetupBlur(2.5, 100); }));
    EXPECT_EQ(Own(TContourFilterDialog()),
              KernelOf([](TConvFilter &F) { F.SetupContour(dsRect, true, 1.0, 100, true); }));
    // Shape and distance weighting apply at once.
    TSharpenFilterDialog Sharpen;
    Sharpen.SetDistributionShape(dsTent);
    Sharpen.SetUseDistance(false);
    EXPECT_EQ(Own(Sharpen), KernelOf([](TConvFilter &F) { F.SetupSharpen(dsTent, false, 0.75, 50); }));

    TBCGFilterDialog BCG;
    EXPECT_EQ(BCG.GetFilter().GetBrightness(), 0);
    EXPECT_DOUBLE_EQ(BCG.GetFilter().GetContrast(), 1.0);
    EXPECT_DOUBLE_EQ(BCG.GetFilter().GetGamma(), 1.0);
    EXPECT_EQ(TDetailFilterDialog().Description().FormCaption, "Detail");
    EXPECT_EQ(TBlurFilterDialog().Description().Sliders[0].Caption, "Radius");
}

TEST(FilterDialogs, CancelRestoresPropertiesAndFilterAndOKKeepsThem)
{
    // The fake screen is declared before the override that refers to it, so it is destroyed after
    // it.
    TFakeScreenInfo Screen(24, 16, 2.2, 100);
    TScreenInfoOverride Override(Screen);
    TBCGFilterDialog BCG;
    // A value other than the default, so that cancelling is seen to restore the opening settings
    // and not the defaults.
    BCG.SetContrast(2.0);
    // Changes three settings through the controls: brightness to 40, contrast to position -50, and
    // the second radio button, which turns UseY on.
    const auto Move = [](TFilterDialogForm &Form) {
        Form.Sliders[0].TrackBar->setValue(40);
        Form.Sliders[1].TrackBar->setValue(-50);
        ClickRadio(Form.Radio2);
    };
    EXPECT_FALSE(RunDialog(BCG, [&](TFilterDialogForm &Form) {
        Move(Form);
        // The filter follows the controls while the form is up.
        EXPECT_EQ(BCG.GetFilter().GetBrightness(), 40);
        EXPECT_TRUE(BCG.GetFilter().GetUseY());
        // Position -50 is 5 to the power -0.5, about 0.447, shown with two decimals.
        EXPECT_EQ(Form.Sliders[1].Value->text(), "0.45");
        Form.CancelButton->click();
    }));
    EXPECT_EQ(BCG.Brightness(), 0);
    EXPECT_DOUBLE_EQ(BCG.Contrast(), 2.0);
    EXPECT_FALSE(BCG.UseY());
    EXPECT_EQ(BCG.GetFilter().GetBrightness(), 0);
    // The tolerance leaves room for the slider's whole steps: 2.0 lies nearest position 43, which
    // stands for about 1.998. The property above must come back exactly.
    EXPECT_NEAR(BCG.GetFilter().GetContrast(), 2.0, 0.01);
    EXPECT_FALSE(BCG.GetFilter().GetUseY());

    EXPECT_TRUE(RunDialog(BCG, [&](TFilterDialogForm &Form) {
        // The form opens on the settings kept.
        EXPECT_EQ(Form.Sliders[1].TrackBar->value(), BCG.Description().Sliders[1].Position);
        Move(Form);
        // Return pressed on the form itself must accept, just as the OK button does.
        QTest::keyClick(&Form, Qt::Key_Return);
    }));
    EXPECT_EQ(BCG.Brightness(), 40);
    EXPECT_TRUE(BCG.UseY());
    EXPECT_EQ(BCG.GetFilter().GetBrightness(), 40);

    // OK without a change keeps the filter as it was.
    TContourFilterDialog Contour;
    Contour.SetBlackBk(true);
    Contour.SetUseDistance(false);
    // A copy, since a reference into the filter could follow its changes and make the later
    // comparison pass regardless.
    const std::vector<int> Before = Contour.GetFilter().Kernel();
    const double Bias = Contour.GetFilter().GetBias();
    EXPECT_TRUE(RunDialog(Contour, [](TFilterDialogForm &Form) {
        EXPECT_TRUE(Form.Radio2->isChecked());
        Form.OKButton->click();
    }));
    EXPECT_EQ(Contour.GetFilter().Kernel(), Before);
    EXPECT_EQ(Contour.GetFilter().GetBias(), Bias);
    // Escape cancels; the contour's background comes back.
    EXPECT_FALSE(RunDialog(Contour, [](TFilterDialogForm &Form) {
        // Moves away from the black background set above, so that Escape has a change to undo.
        ClickRadio(Form.Radio1);
        QTest::keyClick(&Form, Qt::Key_Escape);
    }));
    EXPECT_TRUE(Contour.BlackBk());
    // Zero is the bias that goes with the black background, so the filter was restored along with
    // the property.
    EXPECT_EQ(Contour.GetFilter().GetBias(), 0);
}

} // namespace
