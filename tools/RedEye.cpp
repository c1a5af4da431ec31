/*
 * Finds red pixels inside the centred circle of a picture, turns them black and previews the
 * result in a dialog. Each preview starts again from EyePicture: a copy is reduced with the
 * current limits and handed to the view, so slider moves do not build on one another. EyePicture
 * has to be filled before the dialog is shown, because showEvent draws the first preview.
 */
#include "tools/RedEye.h"

#include "imagelib/gui/PGImage.h"
#include "tools/EditorDialogs.h"
#include "ui_RedEye.h"

#include <QShowEvent>

TfrmRedEyeReduction *frmRedEyeReduction = nullptr;

void ReduceRedEye(TPixelGraphic &Picture, int RedLimit, int GreenLimit, int BlueLimit)
{
    const int W = Picture.GetWidth(), H = Picture.GetHeight();
    const int Radius = W < H ? W / 2 : H / 2;
    const int CX = W / 2, CY = H / 2;
    // Whole numbers throughout: the root of a whole number is within the radius exactly when the
    // number is within its square.
    const std::int64_t Limit = std::int64_t(Radius) * Radius;
    for (int X = 0; X < W; ++X)
        for (int Y = 0; Y < H; ++Y) {
            const std::int64_t DX = X - CX, DY = Y - CY;
            // The rim belongs to the circle: a 100 x 60 picture has its centre at (50, 30) and
            // Limit 900, so (20, 30) with 900 is tested and (19, 30) with 961 is skipped.
            if (DX * DX + DY * DY > Limit)
                continue;
            const TColor C = Picture.GetPixelColor(X, Y);
            // All three comparisons are strict: at limits of 100, (101, 99, 99) turns black and
            // (100, 99, 99) stays.
            if (GetRValue(C) > RedLimit && GetGValue(C) < GreenLimit && GetBValue(C) < BlueLimit)
                Picture.SetPixelColor(X, Y, RGB(0, 0, 0));
        }
}

TfrmRedEyeReduction::TfrmRedEyeReduction(QWidget *Parent) : QDialog(Parent), ui(new Ui::frmRedEyeReduction)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    TPGImage *View = ui->PGRedEye;
    View->SetCenter(true);
    View->SetStretch(sAlwaysKAR);
    View->SetReadWarningAction(pgwaIgnore);
    View->SetSaveColorResWarningAction(pgwaIgnore);
    connect(ui->tbReductionAmount, &QSlider::valueChanged, this,
            &TfrmRedEyeReduction::tbReductionAmountChange);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmRedEyeReduction::~TfrmRedEyeReduction()
{
    // Destroying another instance leaves the global alone.
    if (frmRedEyeReduction == this)
        frmRedEyeReduction = nullptr;
}

TPGImage *TfrmRedEyeReduction::PGRedEye() const
{
    return ui->PGRedEye;
}

void TfrmRedEyeReduction::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A spontaneous show comes from the window system, as on restoring a minimised window; it
    // neither moves the dialog nor redraws the preview.
    if (!Event->spontaneous()) {
        CentreOnScreen(this);
        ReduceRedEye();
    }
}

void TfrmRedEyeReduction::ReduceRedEye()
{
    auto Shown = std::make_unique<TPixelGraphic>();
    Shown->Assign(&EyePicture);
    ::ReduceRedEye(*Shown, RedLimit, GreenLimit, BlueLimit);
    ui->PGRedEye->SetPixelGraphic(std::move(Shown));
}

void TfrmRedEyeReduction::tbReductionAmountChange(int Position)
{
    // A higher position lets paler reds count.
    RedLimit = 100 - Position;
    // Position 30 gives the limits 70, 130 and 130, so (80, 120, 120) turns black, which it does
    // not at position 0.
    GreenLimit = 100 + Position;
    BlueLimit = 100 + Position;
    ReduceRedEye();
}
