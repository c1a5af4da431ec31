#pragma once
// TfrmThumbVaneOptions: the contact sheet's options, on four pages, kept for the program's whole
// run. The creator reads them into a TThumbVaneSettings when it generates.

#include "tools/ThumbEditSheet.h"

#include <QWidget>

#include <functional>
#include <memory>

class TPGOpenDialog;
namespace Ui {
class frmThumbVaneOptions;
}

class TfrmThumbVaneOptions : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmThumbVaneOptions(QWidget *Parent = nullptr);
    ~TfrmThumbVaneOptions() override;

    Ui::frmThumbVaneOptions *Form() const { return ui.get(); }
    TPGOpenDialog *PGOpenDialog1() const { return FPGOpenDialog1.get(); }

    // Every option as the composer takes it.
    TThumbVaneSettings Settings() const;
    // Whether eSize holds a size from 30 to 900. When it does not, the box says so, "96" goes back
    // and the edit takes the focus (when the window shows); false then.
    bool CheckSize();

    void btnBGImageClick();
    void eSizeExit();
    void cbAutoSharpenClick();

    // The window's message boxes and its background-image dialog; tests record and answer them.
    std::function<void(const QString &)> MessageBox;
    std::function<QString()> BrowseBackground;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void FormCreate();

    std::unique_ptr<Ui::frmThumbVaneOptions> ui;
    std::unique_ptr<TPGOpenDialog> FPGOpenDialog1;
    bool FCentred = false;
};

extern TfrmThumbVaneOptions *frmThumbVaneOptions;
