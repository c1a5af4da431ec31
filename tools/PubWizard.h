#pragma once
// TfrmPubWizard: the web publishing wizard. Six pages of options for the album's web site; Next on
// the last page publishes through TWebPublisher and leaves the wizard open on that page.

#include "WebPublisher.h"

#include <QDialog>

#include <functional>
#include <memory>

class TPGOpenDialog;
class TmvBrowseDirectoryDlg;
class TmvColorButton;
namespace Ui {
class frmPubWizard;
}

class TfrmPubWizard : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPubWizard(QWidget *Parent = nullptr);
    ~TfrmPubWizard() override;

    Ui::frmPubWizard &Form() const { return *ui; }
    // The options the pages hold, as the publisher takes them.
    TWebPublishOptions PublishOptions() const;
    bool Publishing() const { return FPublishing; }
    TmvColorButton *MVColorButton1() const { return FMVColorButton1; }
    TPGOpenDialog *PGOpenDialog1() const { return FPGOpenDialog1.get(); }
    TmvColorButton *MVColorButton2() const { return FMVColorButton2; }
    void SetCaptionOption(int Value);

    // The album's entries; unset, the album maker's list.
    std::function<std::vector<TAlbumEntry>()> Entries;
    // Message boxes; tests record them instead.
    std::function<void(const QString &)> MessageBox;
    // The folder dialog: true with the chosen folder in Folder; tests answer it instead.
    std::function<bool(QString &Folder)> BrowseFolder;
    // The background-image dialog: the chosen file, or empty for Cancel.
    std::function<QString()> BrowseBackground;

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void udColsClick();
    void udRowsClick();
    void cbPrintFramesClick();
    void cbAutoSharpenClick();
    void eWebFolderExit();
    void UpdatePageCount();
    void StartPublishing();
    void WritePublishPages();
    void reject() override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void FormCreate();
    void FormShow();
    void SetNavigation(bool Enabled);
    QString FolderError(const QString &Folder) const;
    std::vector<TAlbumEntry> AlbumEntries() const;

    std::unique_ptr<Ui::frmPubWizard> ui;
    std::unique_ptr<TPGOpenDialog> FPGOpenDialog1;
    TmvBrowseDirectoryDlg *FBrowseDirectoryDlg1;
    TmvColorButton *FMVColorButton1;
    TmvColorButton *FMVColorButton2;
    // The file the background dialog gave, told apart from text the user typed.
    QString FChosenBackground;
    bool FPublishing = false;
    bool FStopRequested = false;
    bool FInFolderExit = false;
};

extern TfrmPubWizard *frmPubWizard;
