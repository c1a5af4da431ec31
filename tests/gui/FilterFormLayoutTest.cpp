// The filter form's layout arithmetic, the preview copy's size and the track bar's neutral mark.
#include "imagelib/gui/FilterFormLayout.h"
#include "imagelib/gui/FilterDialogs.h"
#include "imagelib/gui/FilterTrackBar.h"

#include <QStyleOptionSlider>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Checks to the pixel how filter dialogs are laid out, how a layout is scaled, how large a preview
// copy becomes and where a track bar draws its neutral mark. A dialog is made only to obtain its
// description; LayoutFilterForm turns that into rectangles, and ScaleFilterFormLayout turns one
// layout into another. The track bar test does show a widget, because it compares the mark with
// the style's handle and with drawn pixels.
struct TLayoutCase
{
    const char *What;
    std::function<std::unique_ptr<TFilterDialog>()> Make;
    int ClientWidth, ClientHeight, BevelTop;
};

TEST(FilterFormLayout, ClientSizesAndBevelOfEachDialog)
{
    const TLayoutCase Cases[] = {
        // Three sliders (caption 14, value 32) and the preview beside them.
        {"RGB", [] { return std::make_unique<TRGBFilterDialog>(); }, 456, 206, 160},
        {"HSV", [] { return std::make_unique<THSVFilterDialog>(); }, 456, 206, 160},
        // No slider 1: margins of 40 around the preview.
        {"Negative", [] { return std::make_unique<TNegativeFilterDialog>(); }, 220, 206, 160},
        {"Grayscale, check box under the preview", [] { return std::make_unique<TGrayScaleFilterDialog>(); },
         220, 233, 187},
        {"BCG, radio buttons under slider 3", [] { return std::make_unique<TBCGFilterDialog>(); }, 497, 233,
         187},
        // Two sliders, no preview: the bevel goes under slider 2's scale.
        {"Sharpen", [] { return std::make_unique<TSharpenFilterDialog>(); }, 367, 165, 119},
        {"Blur", [] { return std::make_unique<TBlurFilterDialog>(); }, 342, 165, 119},
        {"Contour, radio buttons at the height without slider 3",
         [] { return std::make_unique<TContourFilterDialog>(); }, 367, 188, 142},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        // The temporary dialog lives until the end of this statement, so its description is still
        // there while the layout is computed.
        const TFilterFormLayout L = LayoutFilterForm(Case.Make()->Description());
        EXPECT_EQ(L.ClientWidth, Case.ClientWidth);
        EXPECT_EQ(L.ClientHeight, Case.ClientHeight);
        // Bevel, buttons and bottom edge move together: buttons 24 high stand 12 below the bevel's
        // top with 10 left under them, so the client height is BevelTop + 46 (160 + 46 = 206).
        EXPECT_EQ(L.Bevel, QRect(5, Case.BevelTop, Case.ClientWidth - 10, 3));
        // The buttons leave a gap of 20 around the middle. The division drops the half of an odd
        // width: 497 / 2 is 248, so OK starts at 153 and Cancel at 258.
        EXPECT_EQ(L.OK, QRect(Case.ClientWidth / 2 - 95, Case.BevelTop + 12, 85, 24));
        EXPECT_EQ(L.Cancel, QRect(Case.ClientWidth / 2 + 10, Case.BevelTop + 12, 85, 24));
    }
}

TEST(FilterFormLayout, ControlPositions)
{
    const TFilterFormLayout BCG = LayoutFilterForm(TBCGFilterDialog().Description());
    // Slider 2 of the BCG dialog: caption width 55 after the margin of 10.
    EXPECT_EQ(BCG.Sliders[1].TrackBar, QRect(65, 60, 240, 32));
    EXPECT_EQ(BCG.Sliders[1].Caption, QRect(10, 66, 55, 17));
    EXPECT_EQ(BCG.Sliders[1].Scales[0], QRect(65, 92, 80, 17));
    EXPECT_EQ(BCG.Sliders[1].Scales[1], QRect(145, 92, 80, 17));
    EXPECT_EQ(BCG.Sliders[1].Scales[2], QRect(225, 92, 80, 17));
    EXPECT_EQ(BCG.Sliders[1].Value, QRect(305, 66, 32, 17));
    // The slider's row ends with the value at 305 + 32 = 337; a gap of 10 brings the preview to
    // 347, and its 140 leave a margin of 10 in 497.
    EXPECT_EQ(BCG.Preview, QRect(497 - 10 - 140, 12, 140, 140));
    EXPECT_EQ(BCG.Radio1.topLeft(), QPoint(71, 160));
    EXPECT_EQ(BCG.Radio2.topLeft(), QPoint(177, 160));
    EXPECT_EQ(BCG.ExtraLabel, QRect(10, 161, 55, 17));

    const TFilterFormLayout Contour = LayoutFilterForm(TContourFilterDialog().Description());
    EXPECT_EQ(Contour.Radio1.topLeft(), QPoint(91, 115));
    EXPECT_EQ(Contour.Radio2.topLeft(), QPoint(197, 115));
    // An empty caption label stands in front of the radio buttons.
    EXPECT_EQ(Contour.Sliders[2].Caption.topLeft(), QPoint(10, 116));
    EXPECT_TRUE(Contour.Sliders[2].TrackBar.isNull());
    EXPECT_TRUE(Contour.Preview.isNull());

    const TFilterFormLayout Gray = LayoutFilterForm(TGrayScaleFilterDialog().Description());
    EXPECT_EQ(Gray.Preview, QRect(40, 12, 140, 140));
    EXPECT_EQ(Gray.CheckBox, QRect(40, 160, 140, 17));
}

TEST(FilterFormLayout, ScalingKeepsEdgesFlush)
{
    // MulDiv rounds halves away from zero, for negative numbers too: 5 / 2 gives 3 and -5 / 2
    // gives -3. 456 * 96 / 100 is 437.76 and becomes 438.
    const struct
    {
        int Number, M, D, Expected;
    } MulDivs[] = {{5, 1, 2, 3},      {-5, 1, 2, -3},      {100, 96, 100, 96},
                   {17, 96, 100, 16}, {456, 96, 100, 438}, {7, 120, 100, 8}};
    for (const auto &Case : MulDivs)
        EXPECT_EQ(MulDiv(Case.Number, Case.M, Case.D), Case.Expected)
            << Case.Number << " * " << Case.M << " / " << Case.D;

    const TFilterFormLayout L = LayoutFilterForm(TRGBFilterDialog().Description());
    EXPECT_EQ(ScaleFilterFormLayout(L, 100, 100).Sliders[2].Scales[2], L.Sliders[2].Scales[2]);
    const TFilterFormLayout S = ScaleFilterFormLayout(L, 144, 100);
    EXPECT_EQ(S.ClientWidth, 657);
    EXPECT_EQ(S.ClientHeight, 297);
    // Scales that touch before scaling touch after it.
    for (int I = 0; I < 2; ++I)
        EXPECT_EQ(S.Sliders[0].Scales[I].right() + 1, S.Sliders[0].Scales[I + 1].left());
    // QRect::right() is the last column inside, hence the + 1. Rounding the width by itself would
    // break this: the bar from 24 to 264 would start at 35 with a width of 346 and end at 381,
    // while the value label starts at 380.
    EXPECT_EQ(S.Sliders[0].TrackBar.right() + 1, S.Sliders[0].Value.left());
}

TEST(FilterFormLayout, PreviewCopySize)
{
    // Larger pictures shrink by one factor for both sides; smaller ones are not enlarged. Halves
    // go to the even number here, unlike in MulDiv: 67 / 2 = 33.5 gives 34 and 65 / 2 = 32.5 gives
    // 32. A side that would round to 0 becomes 1, unless the picture is empty.
    const struct
    {
        const char *What;
        int Width, Height;
        QSize Expected;
    } Cases[] = {
        {"no picture", 0, 0, {0, 0}},
        {"no height", 40, 0, {0, 0}},
        {"fits: its own size", 100, 50, {100, 50}},
        {"exactly the client", 134, 134, {134, 134}},
        {"wide", 400, 200, {134, 67}},
        {"tall", 200, 400, {67, 134}},
        {"a tie goes to even, up", 268, 67, {134, 34}},
        {"a tie goes to even, down", 268, 65, {134, 32}},
        {"thin: at least one row", 7000, 2, {134, 1}},
        {"narrow: at least one column", 2, 7000, {1, 134}},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(PreviewCopySize(Case.Width, Case.Height, 134, 134), Case.Expected) << Case.What;
}

TEST(FilterTrackBar, MarksTheNeutralValueUnderTheTrack)
{
    TFilterTrackBar Bar;
    Bar.setGeometry(0, 0, 240, 32);
    Bar.setRange(40, 130);
    Bar.setTickInterval(10);
    // 75 lies off the middle of 40 to 130, which is 85, so a mark merely centred on the bar would
    // fail the comparison below.
    Bar.SetNeutralMark(75);
    Bar.setValue(75);
    Bar.show();
    (void)QTest::qWaitForWindowExposed(&Bar);
    QStyleOptionSlider Option;
    Option.initFrom(&Bar);
    Option.orientation = Qt::Horizontal;
    Option.minimum = 40;
    Option.maximum = 130;
    Option.sliderPosition = Option.sliderValue = 75;
    Option.tickPosition = QSlider::TicksBelow;
    const QRect Handle =
        Bar.style()->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, &Bar);
    const QPoint Tip = Bar.NeutralMarkPoint();
    // The mark stands where the handle sits at the neutral value, just below the track.
    EXPECT_NEAR(Tip.x(), Handle.center().x(), 1);
    EXPECT_GT(Tip.y(), Handle.top());
    const QImage Image = Bar.grab().toImage();
    // Three pixels under the tip lies inside the mark, which is painted in the text colour.
    EXPECT_EQ(Image.pixelColor(Tip + QPoint(0, 3)), Bar.palette().color(QPalette::WindowText));
    // Moving the handle away leaves the mark where it was.
    Bar.setValue(130);
    EXPECT_EQ(Bar.NeutralMarkPoint(), Tip);
}

} // namespace
