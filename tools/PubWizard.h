#pragma once
// TfrmPubWizard: the web publishing wizard. Six pages of options for the album's web site; Next on
// the last page publishes through TWebPublisher and leaves the wizard open on that page.

#include "WebPublisher.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;
class TPGOpenDialog;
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
    // The page colours; they stand for the colour buttons' Color.
    TColor BackgroundColor() const { return FBackgroundColor; }
    TColor TextColor() const { return FTextColor; }
    void SetBackgroundColor(TColor Value);
    void SetTextColor(TColor Value);
    void SetCaptionOption(int Value);

    // The album's entries; unset, the album maker's list.
    std::function<std::vector<TAlbumEntry>()> Entries;
    // Message boxes; tests record them instead.
    std::function<void(const QString &)> MessageBox;
    // The folder dialog: true with the chosen folder in Folder. Hook: the folder-browse dialog of
    // tools/controls takes this place once it is merged; until then Qt's folder dialog serves.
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
    // Hook: stands for the colour buttons of tools/controls until they are merged.
    void PaintColorButton(QPushButton *Button, TColor Color);

    std::unique_ptr<Ui::frmPubWizard> ui;
    std::unique_ptr<TPGOpenDialog> FPGOpenDialog1;
    QPushButton *FColorButton1;
    QPushButton *FColorButton2;
    TColor FBackgroundColor = 0xFFFFFF;
    TColor FTextColor = 0;
    bool FPublishing = false;
    bool FStopRequested = false;
    bool FInFolderExit = false;
};

extern TfrmPubWizard *frmPubWizard;
