#pragma once
// The editor's red-eye dialog: the selected rectangle of the picture with its red pixels blackened
// inside the circle that fits it; the slider sets how pale a red still counts.

#include "imagelib/core/PixelGraphic.h"

#include <QDialog>

#include <memory>

class TPGImage;
namespace Ui {
class frmRedEyeReduction;
}

// Blackens each pixel within min(W, H) div 2 of (W div 2, H div 2) whose red is above RedLimit and
// whose green and blue are below GreenLimit and BlueLimit.
void ReduceRedEye(TPixelGraphic &Picture, int RedLimit, int GreenLimit, int BlueLimit);

class TfrmRedEyeReduction : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRedEyeReduction(QWidget *Parent = nullptr);
    ~TfrmRedEyeReduction() override;
    Ui::frmRedEyeReduction *Form() const { return ui.get(); }
    TPGImage *PGRedEye() const;

    int RedLimit = 100;
    int GreenLimit = 100;
    int BlueLimit = 100;
    // The selected rectangle as the editor gave it; the dialog shows a reduced copy.
    TPixelGraphic EyePicture;

protected:
    void showEvent(QShowEvent *Event) override;

private slots:
    void ReduceRedEye();
    void tbReductionAmountChange(int Position);

private:
    std::unique_ptr<Ui::frmRedEyeReduction> ui;
};

extern TfrmRedEyeReduction *frmRedEyeReduction;
