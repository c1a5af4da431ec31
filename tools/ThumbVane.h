#pragma once
// TfrmThumbVane: the picture pop-up. One picture view filling a stay-on-top window, the picture
// fitted into it keeping its shape. Its users create it with an owner, give it a caption, load
// its view and size it; closing it frees it.

#include <QWidget>

class TPGImage;

class TfrmThumbVane : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmThumbVane(QWidget *Owner);

    TPGImage *PGImage1() const { return FPGImage1; }
    // The size its users give it once the picture is loaded: the picture's own size and 4 pixels
    // more each way when it is narrower and lower than the screen, else the view's fitted paint box
    // and 4 more. Centred on the screen afterwards.
    void SizeToPicture();

private:
    TPGImage *FPGImage1;
};

// A pop-up owned by Owner under Caption, its view loaded from FileName and sized to it, not yet
// shown. A file that cannot be loaded frees the pop-up and raises what the library raised.
TfrmThumbVane *OpenThumbVane(QWidget *Owner, const QString &Caption, const QString &FileName);
