#pragma once
// "GIF Transparency Selector": the converter shows the picture it is about to write as a GIF, and
// the colour the user clicks on becomes the transparent one.

#include "imagelib/core/Types.h"

#include <QDialog>

#include <memory>

class TmvStatusBar;
class TPGImage;
namespace Ui {
class frmGIFTrans;
}

class TfrmGIFTrans : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmGIFTrans(QWidget *Parent = nullptr);
    ~TfrmGIFTrans() override;

    // The picture position under the mouse and its colour; the colour is 0 until the mouse first
    // moves over the picture and keeps its last value between showings.
    int PickX = 0;
    int PickY = 0;
    TColor PickedColor = 0;

    TPGImage *PGImage1() const;
    TmvStatusBar *StatusBar1() const { return FStatusBar1; }

private slots:
    void PGImage1PicBoxOnMouseMove(QWidget *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void PGImage1PicBoxOnClick(QWidget *Sender);

private:
    std::unique_ptr<Ui::frmGIFTrans> ui;
    TmvStatusBar *FStatusBar1 = nullptr;
};

extern TfrmGIFTrans *frmGIFTrans;
