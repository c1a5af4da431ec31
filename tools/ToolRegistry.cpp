#include "ToolRegistry.h"

#include "Acquire.h"
#include "Album.h"
#include "Convert.h"
#include "GIFTrans.h"
#include "ThumbEdit.h"
#include "ThumbVane.h"
#include "Thumbnails.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/ToolWindows.h"
#include "viewer/controls/SystemTreeView.h"

void RegisterImageTools()
{
    TToolWindows &Hooks = ToolWindows();
    Hooks.Create = [] {
        // Owned by the main window, as the viewer's own long-lived windows are.
        frmConvert = new TfrmConvert(Form1);
        frmGIFTrans = new TfrmGIFTrans(Form1);
        CreateAlbumWindows();
        CreateThumbnailWindows(Form1);
        CreateThumbEditWindows(Form1);
        // The editor stays on top of the desktop, not of the main window: a window of its own.
        frmAcquire = new TfrmAcquire;
        // The editor keeps the place it had last time, inside the screen.
        PlaceOnFirstShowing(frmAcquire, false);
    };
    Hooks.Destroy = [] {
        delete frmAcquire;
        frmAcquire = nullptr;
        DestroyAlbumWindows();
        DestroyThumbEditWindows();
        DestroyThumbnailWindows();
        frmConvert = nullptr;
        frmGIFTrans = nullptr;
    };
    Hooks.Hide = [] {
        // The program ends with its main window, as the windows it owns do; they are freed once the
        // event loop has returned.
        if (frmAcquire)
            frmAcquire->hide();
        if (fAlbum)
            fAlbum->close();
        if (frmThumbnails)
            frmThumbnails->hide();
        if (frmThumbEdit)
            frmThumbEdit->close();
    };
    Hooks.ConvertFile = [](const QString &Path) {
        if (!frmConvert)
            return;
        frmConvert->SourceFileName = Path;
        if (frmConvert->isVisible())
            frmConvert->LoadSourceFile(Path);
        else
            frmConvert->show();
    };
    Hooks.ShowAlbum = [] {
        if (fAlbum) {
            fAlbum->show();
            fAlbum->raise();
            fAlbum->activateWindow();
        }
    };
    Hooks.ShowThumbEdit = [] {
        if (frmThumbEdit) {
            frmThumbEdit->show();
            frmThumbEdit->raise();
            frmThumbEdit->activateWindow();
        }
    };
    Hooks.ShowEditor = [] {
        if (frmAcquire) {
            frmAcquire->show();
            frmAcquire->raise();
        }
    };
    Hooks.EditFile = [](const QString &FileName) {
        if (frmAcquire)
            frmAcquire->EditFile(FileName);
    };
    Hooks.ShowLargeView = [](QWidget *Owner, const QString &Caption, const QString &FileName) {
        TfrmThumbVane *Pop = nullptr;
        {
            const TBusyCursor Busy;
            Pop = OpenThumbVane(Owner, Caption, FileName);
        }
        Pop->setWindowModality(Qt::ApplicationModal);
        Pop->show();
    };
    Hooks.ShowThumbnails = [](const QString &Folder) {
        if (!frmThumbnails)
            return;
        TBusyCursor Busy;
        frmThumbnails->tbReportClick();
        // The tree is read when first needed, so that the folder can be selected before showing.
        frmThumbnails->STV2()->HandleNeeded();
        const QString Before = frmThumbnails->STV2()->Selection();
        frmThumbnails->STV2()->SetSelection(Folder);
        // The same folder again is no change of the tree, but its files may have changed while the
        // explorer was closed.
        if (frmThumbnails->STV2()->Selection() == Before)
            frmThumbnails->STV2Change();
        frmThumbnails->show();
        frmThumbnails->raise();
        frmThumbnails->activateWindow();
    };
    Hooks.FilesDeleted = [](const QString &Folder) {
        if (frmThumbnails)
            frmThumbnails->FilesDeleted(Folder);
    };
    Hooks.EnableAcquire = [] {
        if (frmAcquire)
            frmAcquire->EnableAcquire();
    };
}
