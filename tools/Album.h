#pragma once
// TfAlbum: the album maker. An ordered list of picture files, each with a caption and a rotation,
// laid out on printed pages of framed, captioned pictures, saved and opened as album files.

#include "AlbumFile.h"

#include <QFont>
#include <QIcon>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class TPixelGraphic;
class TPreviewPrinter;

class TfAlbum : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfAlbum(QWidget *Parent = nullptr);
    ~TfAlbum() override;

    // A new picture turned clockwise by Angle (a multiple of 90 degrees), owned by the caller; null
    // with "Error Rotating Image" when it cannot be made.
    std::unique_ptr<TPixelGraphic> LoadRotated(const QString &FileName, int Angle);
    // Writes the list to the save file name.
    void SaveAlbum();

    // The list as entries, in list order, and appending to it.
    std::vector<TAlbumEntry> Entries() const;
    void AddEntry(const TAlbumEntry &Entry);
    // Appends Folder + each name but AVI clips, with empty captions: the import of a folder's list.
    void ImportFiles(const QString &Folder, const QStringList &Names);
    // Sets the rows, columns and border and previews: six by six, landscape, border 20.
    void ContactSheet();

    bool PreviewRunning() const { return FPreviewRunning; }
    QString SaveFileName() const { return FSaveFileName; }
    void SetSaveFileName(const QString &Name) { FSaveFileName = Name; }
    const QFont &CaptionFont() const { return FCaptionFont; }
    std::int32_t CaptionColor() const { return FCaptionColor; }
    void SetCaptionFont(const QFont &Font, std::int32_t Color);

    TPreviewPrinter &PreviewPrinter1() { return *FPreviewPrinter1; }
    QTreeWidget *LVAlbum() const { return FLVAlbum; }
    QProgressBar *PB1() const { return FPB1; }
    QString PanelText(int Index) const;
    QAction *Action(const char *Name) const;
    QMenu *PopupMenu1() const { return FPopupMenu1; }

    // The print preview window and the page setup dialog; CreateAlbumWindows joins them to the
    // preview printer's own, tests answer them instead. Unset, Preview keeps the pages without
    // showing them and Page Setup does nothing.
    std::function<void(TPreviewPrinter &, QWidget *Parent)> Preview;
    std::function<void(TPreviewPrinter &, QWidget *Parent)> PageSetup;
    // Boxes and file dialogs; tests answer them instead. The file dialogs return an empty name
    // for Cancel.
    std::function<void(const QString &)> MessageBox;
    std::function<bool(const QString &)> ConfirmBox;
    std::function<QString(const QString &Folder)> GetOpenAlbumName;
    std::function<QString(const QString &Folder, const QString &Name)> GetSaveAlbumName;

public slots:
    void New1Click();
    void Open1Click();
    void Save1Click();
    void Saveas1Click();
    void SelectPrinter1Click();
    void PageSetup1Click();
    void PreviewCurrentAlbum1Click();
    void Close1Click();
    void ClearAllEntries1Click();
    void AddAllEntries1Click();
    void SelectCaptionFont1Click();
    void tbMoveUpClick();
    void tbMoveDownClick();
    void tbRotateCWClick();
    void tbRotateCCWClick();
    void tbContactSheetClick();
    void ToolButton9Click();
    void ViewImage1Click();
    void ImageProperties1Click();
    void Delete1Click();
    void LVAlbumDblClick();

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    QAction *MakeAction(const char *Name, const QString &Text, void (TfAlbum::*Handler)());
    void SetBuilding(bool Building);
    void UpdateCount();
    // Appends a row without recounting: long lists are counted once at the end.
    void AppendItem(const TAlbumEntry &Entry);
    void SetRotation(QTreeWidgetItem *Item, int Rotation);
    QTreeWidgetItem *SingleSelection() const;
    void MoveSelected(int Offset);
    void FormKeyPress(int Key);
    void LVAlbumDragDrop(QDropEvent *Event);
    TAlbumSettings CurrentSettings() const;
    void ApplyOpened(const TAlbumContents &Contents, const QString &FileName);
    // Builds the pages; false when the window was closed meanwhile, so nothing is to be shown.
    bool BuildPages();

    std::unique_ptr<TPreviewPrinter> FPreviewPrinter1;
    QTreeWidget *FLVAlbum;
    QProgressBar *FPB1;
    QLabel *FPanel0;
    QLabel *FPanel1;
    QMenu *FPopupMenu1;
    QFont FCaptionFont;
    std::int32_t FCaptionColor = 0;
    QString FSaveFileName = QStringLiteral("*.alb");
    QString FAlbumFolder;
    bool FPreviewRunning = false;
    bool FClosedDuringBuild = false;
    std::array<QIcon, 4> FRotationIcons;
};

extern TfAlbum *fAlbum;

// Creates the album maker, its Frame Setup dialog, its caption editor and the web publishing
// wizard hidden, into their globals, and frees them.
void CreateAlbumWindows();
void DestroyAlbumWindows();
