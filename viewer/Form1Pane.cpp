// The main window's preview pane: loading the chosen file, sizing it to the pane, the pane's
// colour, the clipboard and the wallpaper.
#include "Form1.h"
#include "LoadFile.h"
#include "MetafileImage.h"
#include "NView.h"
#include "PaneFit.h"
#include "imagelib/gui/Clipboard.h"
#include "imagelib/gui/PGImage.h"
#include "platform/files/FileNames.h"
#include "platform/wallpaper/Wallpaper.h"
#include "ui_Form1.h"
#include "viewer/controls/GIFPlayer.h"
#include "viewer/controls/LedLamp.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileInfo>

#include <exception>

void TForm1::ShowImageFile(const QString &FileName)
{
    FCurrentFile = FileName;
    SetBusyLamp(true);
    // The clip shown so far stops at once, with its sound, not when the next file has been read.
    StopAviPlayer();
    FLoaders.Start(FileName, ui->RightMain->size());
}

void TForm1::ClearPane()
{
    // A file gone behind the list's back: nothing of the previous file may stay to label it.
    FLoaders.Drop();
    FCurrentFile.clear();
    StopAviPlayer();
    FPGImage1->hide();
    FPGImage1->SetPixelGraphic(nullptr);
    HideGIFPlayer();
    FSB1->Panels()[2]->SetText(QString());
    FSB1->Panels()[3]->SetText(QString());
    SetBusyLamp(false);
}

void TForm1::customEvent(QEvent *Event)
{
    if (Event->type() != TLoadedEvent::EventType)
        return QMainWindow::customEvent(Event);
    auto &Loaded = static_cast<TLoadedEvent &>(*Event);
    if (FLoaders.Arrived(Loaded))
        LoadImage(Loaded);
}

void TForm1::LoadImage(TLoadedEvent &Loaded)
{
    FSB1->Panels()[2]->SetText(FileSizePanelText(Loaded.FileSize));
    StopAviPlayer();
    FPGImage1->hide();
    FImage1->hide();
    HideGIFPlayer();
    if (Loaded.GIF) {
        ShowGIF(Loaded);
        return;
    }
    if (Loaded.Ext == "AVI")
        return ShowAviClip(Loaded);
    const QString Name = FileNameForDisplay(QFileInfo(Loaded.FileName).fileName());
    if (!Loaded.Graphic) {
        // A file that cannot be shown says why in the name panel, instead of leaving the previous
        // file's text. No box: browsing a folder with the arrow keys must not stop at every broken
        // file. The panel's hint holds the whole path and reason, which the panel may cut.
        const QString Text = QString(" %1  (%2)").arg(Name, Loaded.Error);
        const QString Hint =
            "Error reading image file " + FileNameForDisplay(Loaded.FileName) + "\n" + Loaded.Error;
        TmvStatusPanel &Panel = *FSB1->Panels()[3];
        Panel.SetText(Text);
        // The hint goes with this text: whatever writes the panel next takes it away.
        Panel.OnHintText = [Text, Hint](TmvStatusBar *, TmvStatusPanel *Shown, QString &Out) {
            if (Shown->Text() == Text)
                Out = Hint;
        };
        FPGImage1->SetPixelGraphic(nullptr);
        FImage1->Clear();
        SetBusyLamp(false);
        return;
    }
    // A metafile's picture may already be fitted to the pane; its own size is the metafile's.
    const int Width = Loaded.Metafile ? Loaded.Metafile->Width : Loaded.Graphic->GetWidth();
    const int Height = Loaded.Metafile ? Loaded.Metafile->Height : Loaded.Graphic->GetHeight();
    QWidget *Viewer = FPGImage1;
    if (Loaded.Metafile) {
        FPGImage1->SetPixelGraphic(nullptr);
        FImage1->SetMetafile(std::move(Loaded.Metafile), std::move(Loaded.Graphic));
        Viewer = FImage1;
    } else {
        FImage1->Clear();
        FPGImage1->SetPixelGraphic(std::move(Loaded.Graphic));
    }
    FSB1->Panels()[3]->SetText(PicturePanelText(Name, Width, Height));
    const QSize Pane = ui->RightMain->size();
    if (ContentExceedsPane(Width, Height, Pane.width(), Pane.height()) || Action("AutoZoom")->isChecked())
        FitImageToPane();
    else
        PlaceViewer(Viewer, QSize(Width, Height));
    Viewer->show();
    SetBusyLamp(false);
}

void TForm1::PlaceViewer(QWidget *Viewer, const QSize &Size)
{
    Viewer->setGeometry(kPaneMargin, kPaneMargin, Size.width(), Size.height());
    // A metafile is drawn again at the size it is shown, not stretched from its natural size.
    if (Viewer == FImage1)
        FImage1->RenderAtSize();
}

void TForm1::FitImageToPane()
{
    // A GIF the pane holds is shown by its own viewer; one it could not read fell to none.
    if (TLoadFile::ExtOf(FCurrentFile) == "GIF" && !FGIFPlayer1->IsEmpty()) {
        const QSize Fitted = FitToPaneSize(FGIFPlayer1->GIFWidth(), FGIFPlayer1->GIFHeight(),
                                           ui->RightMain->width(), ui->RightMain->height());
        if (!Fitted.isEmpty())
            PlaceViewer(FGIFPlayer1, Fitted);
        return;
    }
    if (TLoadFile::ExtOf(FCurrentFile) == "AVI" && FitAviPlayerToPane())
        return;
    // The viewer of the file the pane shows: the metafile viewer for "WMF", else the picture view.
    const bool Metafile = TLoadFile::ExtOf(FCurrentFile) == "WMF" && !FImage1->NaturalSize().isEmpty();
    QSize Content = FImage1->NaturalSize();
    if (!Metafile) {
        const TPixelGraphic *Picture = FPGImage1->PeekPixelGraphic();
        if (!Picture)
            return;
        Content = QSize(Picture->GetWidth(), Picture->GetHeight());
    }
    const QSize Fitted =
        FitToPaneSize(Content.width(), Content.height(), ui->RightMain->width(), ui->RightMain->height());
    if (Fitted.isEmpty())
        return;
    PlaceViewer(Metafile ? static_cast<QWidget *>(FImage1) : FPGImage1, Fitted);
}

QString TForm1::SelectedFilePath() const
{
    const QList<QTreeWidgetItem *> Selected = ui->SLV1->selectedItems();
    if (Selected.isEmpty())
        return {};
    QTreeWidgetItem *Item = ui->SLV1->currentItem() && ui->SLV1->currentItem()->isSelected()
                                ? ui->SLV1->currentItem()
                                : Selected.first();
    return AddBackslash(ui->STV1->Selection()) + RowFileName(Item);
}

void TForm1::ShowSelectedAfresh()
{
    const QString Path = SelectedFilePath();
    if (!Path.isEmpty())
        ShowImageFile(Path);
}

void TForm1::ZoomIn1Click()
{
    FitImageToPane();
}

void TForm1::RefreshFile1Click()
{
    ShowSelectedAfresh();
}

void TForm1::AutoZoomClick()
{
    if (Action("AutoZoom")->isChecked())
        FitImageToPane();
    else
        ShowSelectedAfresh();
}

void TForm1::RightMainResize()
{
    if (IsSingleSelection(ui->SLV1))
        FitImageToPane();
}

void TForm1::SetPaneColor(const QColor &Color)
{
    QPalette Palette = ui->RightMain->palette();
    Palette.setColor(QPalette::Window, Color);
    ui->RightMain->setPalette(Palette);
    FPGImage1->SetColor(Color);
    FPGImage1->SetPicBoxColor(Color);
}

void TForm1::SetColorClick()
{
    const QColor Chosen = QColorDialog::getColor(ui->RightMain->palette().color(QPalette::Window), this);
    if (!Chosen.isValid())
        return;
    SetPaneColor(Chosen);
    BackgroundColorChanged = true;
}

void TForm1::Copy1Click()
{
    // A metafile goes on the clipboard as the picture shown, every other file as the picture view's
    // picture, both as bitmaps; nothing shown, nothing copied.
    if (CopyShownGIF())
        return;
    const TPixelGraphic *Shown = nullptr;
    if (FImage1->isVisible())
        Shown = FImage1->Picture();
    else if (FPGImage1->isVisible() && !FPGImage1->IsEmpty())
        Shown = FPGImage1->GetPixelGraphic();
    if (!Shown)
        return;
    try {
        SaveToClipboard(*Shown);
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
    }
}

void TForm1::SetBusyLamp(bool Lit)
{
    // The lamp draws at once, so it shows before the user-interface thread takes up the load.
    FLedLamp1->SetValue(Lit);
}

void TForm1::PlaceBusyLamp()
{
    const QRect Panel = FSB1->PanelRect(0);
    FLedLamp1->move(Panel.center() - QPoint(FLedLamp1->width() / 2, FLedLamp1->height() / 2) + QPoint(1, 1));
}

void TForm1::SetWallpaper(const QString &FileName, const QString &Tile, const QString &Style)
{
    QString Wallpaper = FileName;
    try {
        // Before a bitmap is made beside the file, which the desktop could not be given either.
        CheckWallpaperName(FileName);
        if (QFileInfo(FileName).suffix().toUpper() != "BMP" && FileName != "(None)") {
            if (!ConfirmBox(
                    "I need a BMP (bitmap) file to set the wallpaper. Can I create a new bitmap file and "
                    "store it in the current directory to proceed?"))
                return;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            struct TRestore
            {
                ~TRestore() { QApplication::restoreOverrideCursor(); }
            } Restore;
            TPixelGraphic Picture;
            Picture.LoadFromFile(FileNameToBytes(FileName).toStdString());
            Wallpaper = WallpaperBitmapName(FileName);
            Picture.SaveToFile(FileNameToBytes(Wallpaper).toStdString());
            // The new bitmap is listed, and the file it came from stays selected.
            RefillFileList();
            SelectFileByName(FileName);
        }
        SetDesktopWallpaper(Wallpaper, Tile, Style);
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
    }
}

void TForm1::Centered1Click()
{
    if (IsSingleSelection(ui->SLV1))
        SetWallpaper(SelectedFilePath(), "0", "0");
}

void TForm1::Tiled1Click()
{
    if (IsSingleSelection(ui->SLV1))
        SetWallpaper(SelectedFilePath(), "1", "0");
}

void TForm1::Stretched1Click()
{
    if (IsSingleSelection(ui->SLV1))
        SetWallpaper(SelectedFilePath(), "0", "2");
}

void TForm1::RemoveWallpaper1Click()
{
    SetWallpaper("(None)", "0", "0");
}
