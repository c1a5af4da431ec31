#pragma once
// The print preview window: the recorded pages of a preview printer, one or two side by side,
// zoomed to fit or by steps, with a one-inch grid, page navigation, zoom and hand tools, and
// printing. Shown modally by TPreviewPrinter::Preview.

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMouseEvent;
class QScrollArea;
class QToolButton;
class TPreviewPrinter;
namespace Ui {
class PreviewForm;
}

class TPreviewForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPreviewForm(QWidget *Parent = nullptr);
    ~TPreviewForm() override;

    // The printer whose pages are shown; it outlives the window.
    TPreviewPrinter *Printer = nullptr;

    int CurrentPage() const { return FCurrentPage; }
    double ZoomFactor() const { return FZoomFactor; }
    // A zoom of its own, shown as "Custom".
    void SetCustomZoom(double Zoom);

    void ShowPage(int Index);
    void UpdateButtons();
    // Sizes and places the page panels for the zoom entry chosen.
    void ScrollBox1Resize();

    QToolButton *Tool(const char *Name) const;
    QLabel *Label(const char *Name) const;
    QComboBox *ZoomBox() const;
    QScrollArea *ScrollBox1() const;
    QWidget *PagePanel(int Index) const;

    // Runs the go-to-page dialog; tests answer it instead. The window that hosts the preview may go
    // while the dialog runs, and this window with it.
    std::function<int(QDialog *)> ExecDialog;

protected:
    void showEvent(QShowEvent *Event) override;
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void FormShow();
    void ZoomBoxChange();
    void FitPageButClick();
    void FitWidthButClick();
    void TwoPageButClick();
    void OnePageButClick();
    void GridButClick();
    void ZoomCursorButClick();
    void HandCursorButClick();
    void PrintButClick();
    void NextPageButClick();
    void PrevPageButClick();
    void FirstPageSpeedClick();
    void LastPageSpeedClick();
    void PageNumSpeedClick();

private:
    void PBPaint(QWidget *Box, int Index);
    void PB1MouseDown(QMouseEvent *Event);
    void PB1MouseMove(QMouseEvent *Event);
    void PB1MouseUp(QMouseEvent *Event);
    void SelectZoomEntry(int Entry);
    int PageCount() const;
    void SetTool(bool Zoom);
    void DrawGlyphs();

    std::unique_ptr<Ui::PreviewForm> ui;
    int FCurrentPage = 0;
    double FZoomFactor = 1.0;
    bool FLayingOut = false;
    int FPanStartX = 0;
    int FPanStartY = 0;
    bool FPanning = false;
};

// The zoom of a preview entry: 0 fits the page's height into ClientHeight, 1 its width into
// ClientWidth (20 pixels spare in either), 2 keeps Current, 3 to 11 are 25% to 400%. Page sizes
// are in device pixels at Dpi (X and Y), the screen at ScreenDpi.
double PreviewZoom(int Entry, double Current, int ClientWidth, int ClientHeight, int ScreenDpi, int PageWidth,
                   int PageHeight, int DpiX, int DpiY);
