#pragma once
// VaneConverter: writes one picture file as another type (BMP, JPG, TIF, PNG, TGA or GIF) beside
// its source, at its own size or at the size the left view shows it. The source is on the left,
// the file written on the right.

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QCheckBox;
class QDialog;
class QLabel;
class QMenu;
class QObject;
class QSlider;
class QToolBar;
class QToolButton;
class TmvStatusBar;
class TPGImage;
class TPixelGraphic;
namespace Ui {
class frmConvert;
}

class TfrmConvert : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmConvert(QWidget *Parent = nullptr);
    ~TfrmConvert() override;

    // The file shown on the left; the main window sets it before showing the converter.
    QString SourceFileName;
    // The file last written; empty when none.
    QString ConvertedFileName() const { return FConvertedFileName; }

    void LoadSourceFile(const QString &FileName);

    // The message boxes of the window; tests record and answer them instead.
    std::function<void(const QString &)> MessageBox;
    std::function<bool(const QString &)> ConfirmBox;
    // Runs a modal dialog (image properties, the transparency picker); tests drive it instead.
    std::function<int(QDialog *)> ExecDialog;

    TPGImage *pgLeft() const;
    TPGImage *pgRight() const;
    QComboBox *cbFileType() const { return FFileType; }
    QSlider *TrackBar1() const { return FTrackBar1; }
    QLabel *lPosition() const { return FPosition; }
    QCheckBox *cbInterlaced() const { return FInterlaced; }
    QCheckBox *cbTransparent() const { return FTransparent; }
    QToolBar *tbJpeg() const;
    QToolBar *tbGif() const;
    QMenu *pmOptions() const { return FOptions; }
    QMenu *pmLeft() const { return FLeftMenu; }
    QMenu *pmRight() const { return FRightMenu; }
    TmvStatusBar *SB1() const { return FSB1; }
    QAction *Action(const char *Name) const;

public slots:
    void ToolButton7Click();
    void DeleteConvertedFile1Click();

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void FormCreate();
    void FormShow();
    void FormResize();
    void cbFileTypeChange();
    void TrackBar1Change();
    void opMOSClick();
    void AutoSharpenwhenResizing1Click();
    void SizeToFit1Click();
    void pmRightPopup();
    void ImageProperties1Click();
    void ImageProperties2Click();
    void DisplaySize1Click();
    void pgLeftPixelGraphicChange();
    void pgRightPixelGraphicChange();

private:
    void BuildToolBars();
    void BuildMenus();
    void ConnectHandlers();
    void ConnectDrop(TPGImage *View);
    void pgLeftDragDrop(QObject *Source);
    // The written picture at the shown size (ReSize mode), sharpened when asked.
    std::unique_ptr<TPixelGraphic> ResizedCopy(const TPixelGraphic &Source) const;
    // The size the left view shows the picture at.
    QSize ShownSize(const TPixelGraphic &Source) const;
    // False, after saying so, when the writer refuses the picture.
    bool WriteGIF(const QString &Name, const TPixelGraphic &Source);
    void ClearRight();
    void RefreshMainList();
    int RunDialog(QDialog *Dialog);

    std::unique_ptr<Ui::frmConvert> ui;
    QString FConvertedFileName;
    QComboBox *FFileType = nullptr;
    QToolButton *FOptionsButton = nullptr;
    QSlider *FTrackBar1 = nullptr;
    QLabel *FPosition = nullptr;
    QCheckBox *FInterlaced = nullptr;
    QCheckBox *FTransparent = nullptr;
    QMenu *FOptions = nullptr;
    QMenu *FLeftMenu = nullptr;
    QMenu *FRightMenu = nullptr;
    TmvStatusBar *FSB1 = nullptr;
    bool FCentred = false;
};

extern TfrmConvert *frmConvert;
