/*
 * Lets the user pick a colour from a displayed picture. Each mouse move over the picture box
 * stores the position and colour beneath it and shows the components in the status bar. A click
 * only accepts the dialog, so the result is whatever the last move stored.
 */
#include "GIFTrans.h"

#include "imagelib/gui/PGImage.h"
#include "ui_GIFTrans.h"
#include "viewer/controls/StatusBar.h"

TfrmGIFTrans *frmGIFTrans = nullptr;

TfrmGIFTrans::TfrmGIFTrans(QWidget *Parent) : QDialog(Parent), ui(new Ui::frmGIFTrans)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FStatusBar1 = new TmvStatusBar(this);
    FStatusBar1->setObjectName("StatusBar1");
    FStatusBar1->setSizeGripEnabled(false);
    // The mouse handler writes to panels 0 to 2 by index, so all three must exist.
    for (int I = 0; I < 3; ++I)
        FStatusBar1->Panels().Add()->SetWidth(70);
    ui->Layout->addWidget(FStatusBar1);
    TPGImage *View = ui->PGImage1;
    View->setFrameShape(QFrame::NoFrame);
    View->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View->SetAutoScroll(false);
    View->SetCenter(true);
    View->SetStretch(sAlwaysKAR);
    View->SetDither(false);
    View->SetUseThread(false);
    connect(View, &TPGImage::PicBoxOnMouseMove, this, &TfrmGIFTrans::PGImage1PicBoxOnMouseMove);
    connect(View, &TPGImage::PicBoxOnClick, this, &TfrmGIFTrans::PGImage1PicBoxOnClick);
}

TfrmGIFTrans::~TfrmGIFTrans()
{
    // Another instance may own the global pointer, which then has to stay.
    if (frmGIFTrans == this)
        frmGIFTrans = nullptr;
}

TPGImage *TfrmGIFTrans::PGImage1() const
{
    return ui->PGImage1;
}

void TfrmGIFTrans::PGImage1PicBoxOnMouseMove(QWidget *, Qt::KeyboardModifiers, int X, int Y)
{
    const TPixelGraphic *Shown = ui->PGImage1->PeekPixelGraphic();
    if (!Shown)
        return;
    // A stretched picture box can reach a pixel past the edge by rounding; the edge pixel is meant.
    PickX = std::clamp(ui->PGImage1->PicBoxToPictureX(X), 0, std::max(Shown->GetWidth() - 1, 0));
    // With a height of 100, a mapped row of 100 becomes 99. The inner max keeps the upper bound at
    // 0 for an empty picture, since std::clamp needs bounds in order.
    PickY = std::clamp(ui->PGImage1->PicBoxToPictureY(Y), 0, std::max(Shown->GetHeight() - 1, 0));
    PickedColor = Shown->GetPixelColor(PickX, PickY);
    FStatusBar1->Panels()[0]->SetText("R=" + QString::number(GetRValue(PickedColor)));
    FStatusBar1->Panels()[1]->SetText("G=" + QString::number(GetGValue(PickedColor)));
    FStatusBar1->Panels()[2]->SetText("B=" + QString::number(GetBValue(PickedColor)));
}

void TfrmGIFTrans::PGImage1PicBoxOnClick(QWidget *)
{
    accept();
}
