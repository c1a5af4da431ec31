#pragma once
// "Radial Adjustment (Barrel Distortion)": the editor hands over a copy of its picture (a picture
// dropped from a list replaces it), Apply computes the adjusted picture on a thread of its own while
// the status bar's gauge shows how far it got, and the editor takes the adjusted picture on OK.
// The four values live in the settings from one run of the program to the next.

#include "tools/BarrelMath.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TEditorJob;
class TEditorJobDoneEvent;
class TPGImage;
class TmvStatusBar;
namespace Ui {
class frmBarrel;
}

class TfrmBarrel : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBarrel(QWidget *Parent = nullptr);
    // Writes the four values to the settings.
    ~TfrmBarrel() override;

    Ui::frmBarrel *Form() const { return ui.get(); }
    TPGImage *PGImage1() const;
    TPGImage *PGImage2() const;
    TmvStatusBar *SB1() const { return FSB1; }
    // The four fields as numbers; none when one of them holds no number.
    std::optional<TBarrelValues> Values() const;

    // Whether Apply is computing; tests wait until it is done.
    bool Applying() const { return bool(FJob); }
    void WaitForApply();
    // The dialog's message boxes; tests record them instead.
    std::function<void(const QString &)> MessageBox;

public slots:
    // Closing gives up an Apply still running.
    void done(int Result) override;

protected:
    void customEvent(QEvent *Event) override;

private slots:
    void FormCreate();
    void FormDestroy();
    void ComboBox1Change(int Index);
    void btnSmBarrelClick();
    void HelpClick();
    void PGImage1DragDrop(QObject *Source);

private:
    void ApplyDone(TEditorJobDoneEvent &Done);
    void CancelApply();
    void SetApplying(bool Applying);

    std::unique_ptr<Ui::frmBarrel> ui;
    TmvStatusBar *FSB1 = nullptr;
    // The copy Apply reads, declared before the thread that reads it so that it outlives it.
    std::unique_ptr<TPixelGraphic> FJobSource;
    std::unique_ptr<TEditorJob> FJob;
    std::uint64_t FJobGeneration = 0;
};

extern TfrmBarrel *frmBarrel;
