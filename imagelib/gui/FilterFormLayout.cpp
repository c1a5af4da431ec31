/*
 * Computes where each control of a filter form goes, without shared state. LayoutFilterForm turns
 * a description into unscaled positions, and ScaleFilterFormLayout resizes that result by a ratio,
 * passing each rectangle through Scaled and so through MulDiv. An absent control keeps its null
 * rectangle through both steps. PreviewCopySize stands apart and fits a picture's size into an
 * area.
 */
#include "FilterFormLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTrackWidth = 240, kTrackHeight = 32, kScaleWidth = 80;
constexpr int kButtonWidth = 85, kButtonHeight = 24;
constexpr std::array<int, 3> kSliderTops{10, 60, 110};
constexpr std::array<int, 3> kLabelTops{16, 66, 116};
constexpr std::array<int, 3> kScaleTops{42, 92, 142};

// Scales the edges and takes the size as their difference. At 3/2, x 1 and width 1 give edges 2
// and 3, hence width 1; scaling the width itself would give 2 and overlap a neighbour starting at
// 3.
QRect Scaled(const QRect &Rect, int M, int D)
{
    if (Rect.isNull())
        return Rect;
    const int Left = MulDiv(Rect.x(), M, D), Top = MulDiv(Rect.y(), M, D);
    return {Left, Top, MulDiv(Rect.x() + Rect.width(), M, D) - Left,
            MulDiv(Rect.y() + Rect.height(), M, D) - Top};
}

} // namespace

int MulDiv(int Number, int Numerator, int Denominator)
{
    const long long Product = static_cast<long long>(Number) * Numerator;
    // Half the denominator is added to the magnitude and the sign put back afterwards: -5 x 1 / 2
    // gives (5 + 1) / 2 = 3, then -3. The denominator must not be zero.
    const long long Magnitude = (std::llabs(Product) + std::llabs(Denominator) / 2) / std::llabs(Denominator);
    return static_cast<int>((Product < 0) != (Denominator < 0) ? -Magnitude : Magnitude);
}

TFilterFormLayout LayoutFilterForm(const TFilterFormDescription &D)
{
    TFilterFormLayout L;
    const auto &S1 = D.Sliders[0];
    const int M = S1.Present ? 10 : 40;
    L.Margin = M;
    // Only the first slider's widths count here. With caption 60, value 30 and a preview, the
    // width is 10 + 60 + 240 + 30 + 150 + 10 = 500.
    if (S1.Present)
        L.ClientWidth = M + S1.CaptionWidth + kTrackWidth + S1.ValueTextWidth +
                        (D.Preview ? 10 + kFilterPreviewSide : 0) + M;
    else
        L.ClientWidth = M + kFilterPreviewSide + M;

    for (std::size_t K = 0; K < 3; ++K) {
        const auto &S = D.Sliders[K];
        auto &R = L.Sliders[K];
        const bool CaptionShown = S.Present || (K == 2 && D.RadioButtonsPresent);
        if (CaptionShown)
            R.Caption = QRect(M, kLabelTops[K], S.CaptionWidth, kFilterLabelHeight);
        if (!S.Present)
            continue;
        const int Left = M + S.CaptionWidth;
        R.TrackBar = QRect(Left, kSliderTops[K], kTrackWidth, kTrackHeight);
        for (int I = 0; I < 3; ++I)
            R.Scales[I] = QRect(Left + I * kScaleWidth, kScaleTops[K], kScaleWidth, kFilterLabelHeight);
        R.Value = QRect(Left + kTrackWidth, kLabelTops[K], S.ValueTextWidth, kFilterLabelHeight);
    }
    if (D.Preview)
        L.Preview = QRect(L.ClientWidth - M - kFilterPreviewSide, 12, kFilterPreviewSide, kFilterPreviewSide);
    if (D.CheckBoxPresent)
        L.CheckBox = QRect(M, 160, 140, kFilterCheckHeight);
    if (D.RadioButtonsPresent) {
        // A third slider's scales end at 142 + 17 = 159, so the buttons go below them; without
        // that slider they move up beside the third caption.
        const int Top = D.Sliders[2].Present ? 160 : 115;
        L.Radio1 = QRect(M + S1.CaptionWidth + 6, Top, kFilterRadioWidth, kFilterCheckHeight);
        L.Radio2 = QRect(M + S1.CaptionWidth + 112, Top, kFilterRadioWidth, kFilterCheckHeight);
    }
    if (!D.ExtraText.isEmpty())
        L.ExtraLabel = QRect(M, 161, S1.CaptionWidth, kFilterLabelHeight);

    // Each rule replaces the one before: the bevel goes under the lowest control there is.
    int BevelTop = 10;
    // QRect's bottom is the last row inside, hence the extra 1: scales at 92 end at 108, which
    // puts the bevel at 119.
    if (D.Sliders[1].Present)
        BevelTop = L.Sliders[1].Scales[2].bottom() + 1 + 10;
    if (D.Preview)
        BevelTop = 160;
    if (D.RadioButtonsPresent)
        BevelTop = L.Radio1.bottom() + 1 + 10;
    if (D.CheckBoxPresent)
        BevelTop = L.CheckBox.bottom() + 1 + 10;
    L.Bevel = QRect(5, BevelTop, L.ClientWidth - 10, 3);
    // The buttons leave 10 pixels on either side of the centre line: at width 500, OK spans 155 to
    // 240 and Cancel starts at 260.
    L.OK = QRect(L.ClientWidth / 2 - 95, BevelTop + 12, kButtonWidth, kButtonHeight);
    L.Cancel = QRect(L.ClientWidth / 2 + 10, BevelTop + 12, kButtonWidth, kButtonHeight);
    L.ClientHeight = L.OK.bottom() + 1 + 10;
    return L;
}

TFilterFormLayout ScaleFilterFormLayout(const TFilterFormLayout &Layout, int M, int D)
{
    TFilterFormLayout L = Layout;
    L.ClientWidth = MulDiv(Layout.ClientWidth, M, D);
    L.ClientHeight = MulDiv(Layout.ClientHeight, M, D);
    for (auto &R : L.Sliders) {
        R.TrackBar = Scaled(R.TrackBar, M, D);
        R.Caption = Scaled(R.Caption, M, D);
        R.Value = Scaled(R.Value, M, D);
        for (auto &Scale : R.Scales)
            Scale = Scaled(Scale, M, D);
    }
    for (QRect *Rect :
         {&L.Preview, &L.CheckBox, &L.Radio1, &L.Radio2, &L.ExtraLabel, &L.Bevel, &L.OK, &L.Cancel})
        *Rect = Scaled(*Rect, M, D);
    return L;
}

// Comparing the two aspect ratios tells which side reaches its limit first: 1000 x 400 in 140 x
// 140 has 2.5 against 1, so the width becomes 140 and the height 56.
QSize PreviewCopySize(int Width, int Height, int ClientWidth, int ClientHeight)
{
    if (Width <= 0 || Height <= 0)
        return {0, 0};
    ClientWidth = std::max(1, ClientWidth);
    ClientHeight = std::max(1, ClientHeight);
    if (Width <= ClientWidth && Height <= ClientHeight)
        return {Width, Height};
    // Ties go to the even neighbour, as the design's rounding does.
    if (double(Width) / Height > double(ClientWidth) / ClientHeight)
        return {ClientWidth, std::max(1, int(std::nearbyint(double(Height) * ClientWidth / Width)))};
    return {std::max(1, int(std::nearbyint(double(Width) * ClientHeight / Height))), ClientHeight};
}
