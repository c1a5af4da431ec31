#pragma once
// TfrmThumbEdit: the contact-sheet creator. Picture files dragged from the lists gather in its list;
// Generate composes them into one sheet on a thread of its own, with the options of
// TfrmThumbVaneOptions, and shows it in the picture view, from where it can be saved.
//
// The window stays usable while a sheet is composed: the composer works on a copy of the list and
// the options, so only Generate waits for it. ESC, closing the window or a new sheet asked for by
// nothing else stops it; what was composed by then is shown.

#include "tools/ThumbEditSheet.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QListWidget;
class QMenu;
class QThread;
class TPGImage;
class TPGSaveDialog;
class TmvStatusBar;
namespace Ui {
class frmThumbEdit;
}

class TfrmThumbEdit : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmThumbEdit(QWidget *Parent = nullptr);
    // Stops a composing still under way and waits for it.
    ~TfrmThumbEdit() override;

    Ui::frmThumbEdit *Form() const { return ui.get(); }
    QListWidget *ListBox1() const;
    TPGImage *PGImage1() const;
    TmvStatusBar *StatusBar1() const;
    QMenu *PopupMenu1() const { return FPopupMenu1; }
    TPGSaveDialog *PGSaveDialog1() const { return FPGSaveDialog1; }
    QAction *Action(const char *Name) const;
    // The gaps of the last sheet.
    int HSpace() const { return FHSpace; }
    int VSpace() const { return FVSpace; }

    // Whether a sheet is being composed; tests wait until it is done.
    bool Generating() const { return bool(FJob); }
    void WaitForGeneration();

    void GenerateThumbVane1Click();
    void SaveAs1Click();
    void Close1Click();
    void sbKARClick();
    void SpeedButton2Click();
    void PopupMenu1Popup();
    void Deletecurrentitem1Click();
    void ClearAllItems1Click();
    void View1Click();
    void ImageProperties1Click();
    // Whether a drag from Source may drop on the list, and the drop: the selected picture files of
    // a list are appended; files of other types are passed over without a word.
    bool ListBox1DragOver(QObject *Source) const;
    void ListBox1DragDrop(QObject *Source);
    // ESC: the sheet under way stops after the file it is at.
    void StopGeneration();

    // The window's message boxes and modal dialogs; tests record and answer them.
    std::function<void(const QString &)> MessageBox;
    std::function<int(QDialog *)> ExecDialog;

protected:
    void customEvent(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void GenerationDone(TThumbVaneResult &Result);
    void SetGenerating(bool Generating);
    QString SelectedPath() const;
    void SetPanel(int Index, const QString &Text);
    // A box shown once the handler that found its reason has returned.
    void PostMessageBox(const QString &Text);

    std::unique_ptr<Ui::frmThumbEdit> ui;
    QMenu *FPopupMenu1;
    TPGSaveDialog *FPGSaveDialog1;
    std::unique_ptr<QThread> FJob;
    std::uint64_t FJobGeneration = 0;
    int FHSpace = 0;
    int FVSpace = 0;
    // The background colour of the shown sheet, which Clear All Items clears it to, and that of the
    // sheet under way.
    TColor FSheetBGColor = RGB(255, 255, 255);
    TColor FRunBGColor = RGB(255, 255, 255);
    // Clear All Items came while a sheet was under way: its result is dropped.
    bool FDropRun = false;
    bool FCentred = false;
};

extern TfrmThumbEdit *frmThumbEdit;

// Makes and frees the creator and its options window, both hidden.
void CreateThumbEditWindows(QWidget *Owner);
void DestroyThumbEditWindows();
