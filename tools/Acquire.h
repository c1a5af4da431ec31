#pragma once
// TfrmAcquire: the image editor. One picture at a time in its view; commands that change it keep
// one copy for a one-level undo and build the new picture on a worker thread (EditorJob.h) while
// the status bar's gauge shows how far it got; Escape gives the command up. The window is created
// hidden at program start and shown by the main window's editor commands; closing it hides it.

#include "tools/EditorJob.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class TBCGFilterDialog;
class TBlurFilterDialog;
class TCMYFilterDialog;
class TContourFilterDialog;
class TConvFilterDialog;
class TDetailFilterDialog;
class TFilterDialog;
class TGrayScaleFilterDialog;
class THLSFilterDialog;
class THSVFilterDialog;
class TNegativeFilterDialog;
class TPGImage;
class TPGOpenDialog;
class TPGSaveDialog;
class TPreviewFilterDialog;
class TRGBFilterDialog;
class TSharpenFilterDialog;
class TSmoothFilterDialog;
class TYCbCrFilterDialog;
class TmvStatusBar;
namespace Ui {
class frmAcquire;
}

class TfrmAcquire : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmAcquire(QWidget *Parent = nullptr);
    // Writes the window's place and size to the settings.
    ~TfrmAcquire() override;

    TPGImage *PGImage1() const { return FPGImage1; }
    TmvStatusBar *SB1() const { return FSB1; }
    TPGOpenDialog *PGOpenDialog1() const { return FPGOpenDialog1; }
    TPGSaveDialog *PGSaveDialog1() const { return FPGSaveDialog1; }
    // A menu item or tool button by its name.
    QAction *Action(const char *Name) const;
    QAction *Undo1() const;
    QMenu *Menu(const char *Name) const;

    // The filter dialogs, one per filter command.
    TRGBFilterDialog *RGBFilterDialog1;
    TCMYFilterDialog *CMYFilterDialog1;
    TYCbCrFilterDialog *YCbCrFilterDialog1;
    THLSFilterDialog *HLSFilterDialog1;
    THSVFilterDialog *HSVFilterDialog1;
    TBCGFilterDialog *BCGFilterDialog1;
    TGrayScaleFilterDialog *GrayScaleFilterDialog1;
    TNegativeFilterDialog *NegativeFilterDialog1;
    TSharpenFilterDialog *SharpenFilterDialog1;
    TDetailFilterDialog *DetailFilterDialog1;
    TSmoothFilterDialog *SmoothFilterDialog1;
    TBlurFilterDialog *BlurFilterDialog1;
    TContourFilterDialog *ContourFilterDialog1;

    // Keeps a copy of Image's picture for Undo, replacing the one held, and offers "Undo " +
    // Operation.
    void PushUndo(TPGImage *Image, const QString &Operation);
    // The copy Undo would restore; none when Undo is off.
    const TPixelGraphic *UndoGraphic() const { return FUndoGraphic.get(); }
    // Rotates the shown picture clockwise by Angle degrees.
    void RotateImage(double Angle);

    // The main window's hand-off: the file at zoom 1.0, the save dialog on its name, no undo, the
    // window shown. Raises when the file cannot be loaded.
    void EditFile(const QString &FileName);
    // Offers Select and Acquire: the main window calls it when the scanner library is there.
    void EnableAcquire();

    // Whether a command is running on its thread; tests wait until none is.
    bool Busy() const { return bool(FJob); }
    void WaitForCommand();
    // The window's message boxes; tests record them instead.
    std::function<void(const QString &)> MessageBox;
    // The GIF export's save dialog, starting in Folder; an empty name for Cancel. Tests answer it.
    std::function<QString(const QString &Folder)> GetGIFExportName;

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void customEvent(QEvent *Event) override;

private slots:
    void FormCreate();
    void FormShow();
    void New1Click();
    void Open1Click();
    void SaveAs1Click();
    void ExportasGif89a1Click();
    void Print1Click();
    void Quit1Click();
    void Undo1Click();
    void Select1Click();
    void Acquire1Click();
    void N180Degrees1Click();
    void N90DegreesCW1Click();
    void N90DegreesCCW1Click();
    void FlipHorizontal1Click();
    void FlipVertical1Click();
    void Crop1Click();
    void N3DBevel1Click();
    void PencilDraw1Click();
    void Posterize1Click();
    void Fisheye1Click();
    void SaveOptions1Click();
    void Arbitrary1Click();
    void Border1Click();
    void ChangeColorResolution1Click();
    void Resize1Click();
    void RadialAdjustment1Click();
    void RedEyeReduction1Click();
    void SprayPaint1Click();
    void HelponAcquire1Click();
    void HelponEditing1Click();
    void tbAutoSizeClick();
    void tbTileClick();
    void tbPointerClick();
    void tbZoomClick();
    void tbSelectorClick();
    void tbScreenCaptureClick();
    void PGImage1PixelGraphicChange();
    void PGImage1PicBoxOnMouseDown(QWidget *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                   int X, int Y);
    void PGImage1PicBoxOnDragDrop(QObject *Source);
    void ProgressStart();
    void Progress(int Percent);
    void ProgressEnd();

private:
    void ConnectHandlers();
    void DisableMissingCommands();
    void CreateDialogs();
    void SetUpStatusBar();
    // A filter's dialog; on OK its filter is applied (a colour filter in place, a convolution into a
    // new picture).
    void RunFilter(TFilterDialog *Dialog, const QString &Operation);
    // Runs Command on a copy of the shown picture on the command thread; its picture is shown with
    // an undo copy under Operation. Nothing for an empty view.
    void StartCommand(const QString &Operation, TEditorPictureCommand Command);
    // Gives the running command up; its late result is freed unseen.
    void CancelCommand();
    void CommandDone(TEditorJobDoneEvent &Done);
    void SetCommandsEnabled(bool Enabled);
    void ResetUndo();
    void ShowSize();

    std::unique_ptr<Ui::frmAcquire> ui;
    TPGImage *FPGImage1 = nullptr;
    TmvStatusBar *FSB1 = nullptr;
    TPGOpenDialog *FPGOpenDialog1 = nullptr;
    TPGSaveDialog *FPGSaveDialog1 = nullptr;
    std::unique_ptr<TPixelGraphic> FUndoGraphic;

    // The running command: its thread, its generation, and the copy of the picture it reads, which
    // is the picture before the change and becomes the undo copy when the command succeeds.
    // The source is declared first so that it outlives the thread that reads it.
    std::unique_ptr<TPixelGraphic> FJobSource;
    std::unique_ptr<TEditorJob> FJob;
    std::uint64_t FJobGeneration = 0;
    QString FJobOperation;
    // A crop clears the selection only when its picture is shown: given up or failed, it keeps it.
    bool FJobClearsSelection = false;
    // The angle of the last arbitrary rotation, in degrees.
    double FArbitraryAngle = 0;
};

// A new, empty temporary file named "PGL…" in the system's temporary folder, for a scan on its way
// into the editor; empty when none could be made.
QString TempImageFileName();

// The long-lived editor window, set by the program body.
extern TfrmAcquire *frmAcquire;
