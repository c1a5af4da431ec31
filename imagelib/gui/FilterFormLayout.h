#pragma once
// The description a filter dialog gives of its form, and the form's layout computed from it. The
// form is built in code, not from a stored layout, because which controls it holds and where they
// sit depend on the dialog. Plain arithmetic, so it is tested without widgets.

#include <QRect>
#include <QSize>
#include <QString>

#include <array>

struct TFilterSliderRecord
{
    bool Present = false;
    int Min = 0, Max = 0;
    int Frequency = 1;   // tick spacing
    int NeutralMark = 0; // the value marked on the track
    int CaptionWidth = 0;
    QString Caption, LeftScale, MiddleScale, RightScale;
    int ValueTextWidth = 0;
    int Position = 0; // the setting itself
};

struct TFilterFormDescription
{
    std::array<TFilterSliderRecord, 3> Sliders;
    QString ExtraText; // a label left of the radio buttons; empty: none
    QString FormCaption;
    bool Preview = false;
    bool CheckBoxPresent = false, Checked = false;
    QString CheckBoxCaption;
    bool RadioButtonsPresent = false, FirstChecked = false;
    QString FirstRadioCaption;
    bool SecondChecked = false;
    QString SecondRadioCaption;
};

// Heights the design leaves to the controls' defaults, and the radio buttons' width: they stand
// 106 pixels apart, so each takes that much and no more.
inline constexpr int kFilterLabelHeight = 17;
inline constexpr int kFilterCheckHeight = 17;
inline constexpr int kFilterRadioWidth = 106;
inline constexpr int kFilterPreviewSide = 140;

struct TFilterSliderRects
{
    QRect TrackBar, Caption, Value;
    std::array<QRect, 3> Scales; // left, middle, right
};

// Rectangles of every control in the form's client coordinates; those of absent controls are null.
struct TFilterFormLayout
{
    int Margin = 0;
    int ClientWidth = 0, ClientHeight = 0;
    std::array<TFilterSliderRects, 3> Sliders;
    // The third caption label also stands before the radio buttons when there is no third slider.
    QRect Preview, CheckBox, Radio1, Radio2, ExtraLabel, Bevel, OK, Cancel;
};

TFilterFormLayout LayoutFilterForm(const TFilterFormDescription &Description);

// The whole layout scaled by M / D, edges rounded as the class library's ScaleBy does, so that
// neighbouring controls stay flush.
TFilterFormLayout ScaleFilterFormLayout(const TFilterFormLayout &Layout, int M, int D);

// M x D rounded to the nearest integer, halves away from zero.
int MulDiv(int Number, int Numerator, int Denominator);

// The size of the preview's copy of a Width x Height picture for a preview client area of
// ClientWidth x ClientHeight: the picture's own size when it fits, else scaled down keeping its shape.
// A picture with pixels gets at least 1 x 1, however thin it is.
QSize PreviewCopySize(int Width, int Height, int ClientWidth, int ClientHeight);
