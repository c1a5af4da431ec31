#pragma once
// The effects dialog of the editor's spray, noise and mosaic: a small preview of the effect at the
// track bar's strength. The editor applies the chosen strength to the whole picture itself.

#include "tools/EditorCommands.h"

#include <QDialog>
#include <QSize>

#include <memory>

class QSlider;
class TQuickBMP;
namespace Ui {
class frmNewEFX;
}

// The effects by the dialog's Tag.
enum class TNewEffect { Spray = 1, MonoNoise = 2, ColorNoise = 3, Mosaic = 4 };

// The preview of a Width x Height picture: fitted into 240 x 240 with its proportions, rounded
// half to even, and at least 1 pixel each way however thin the picture.
QSize EffectsPreviewSize(int Width, int Height);
// Target becomes Source with the effect at Position (spray radius, noise amount, mosaic block);
// both bitmaps are of one size. Any other effect number leaves Target a copy of Source.
void ApplyNewEffect(int Effect, int Position, const TQuickBMP &Source, TQuickBMP &Target);
// A 24-bit picture with the effect applied.
std::unique_ptr<TPixelGraphic> NewEffectPicture(const TPixelGraphic &Source, int Effect, int Position,
                                                const TEditorProgress &Hooks = {});

class TfrmNewEFX : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmNewEFX(QWidget *Parent = nullptr);
    ~TfrmNewEFX() override;

    QSlider *TrackBar1() const;
    Ui::frmNewEFX *Form() const { return ui.get(); }
    // The effect (TNewEffect), set by the editor before each showing.
    int Tag = 0;
    // The picture the preview is made from, lent by the editor for the showing.
    const TPixelGraphic *Picture = nullptr;

    // The preview as shown and the preview-sized copy of the picture it is made from; empty while
    // the dialog is hidden.
    std::unique_ptr<TQuickBMP> PreviewBmp;
    std::unique_ptr<TQuickBMP> SourceBmp;
    int PreviewLeft = 0;
    int PreviewTop = 0;

public slots:
    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private slots:
    void FormActivate();
    void TrackBar1Change(int Position);
    void FormClose();

private:
    std::unique_ptr<Ui::frmNewEFX> ui;
};

extern TfrmNewEFX *frmNewEFX;
