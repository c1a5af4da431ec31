#include "ToolRegistry.h"

#include "Acquire.h"
#include "Album.h"
#include "Convert.h"
#include "GIFTrans.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/ToolWindows.h"

void RegisterImageTools()
{
    TToolWindows &Hooks = ToolWindows();
    Hooks.Create = [] {
        // Owned by the main window, as the viewer's own long-lived windows are.
        frmConvert = new TfrmConvert(Form1);
        frmGIFTrans = new TfrmGIFTrans(Form1);
        CreateAlbumWindows();
        // The editor stays on top of the desktop, not of the main window: a window of its own.
        frmAcquire = new TfrmAcquire;
    };
    Hooks.Destroy = [] {
        delete frmAcquire;
        frmAcquire = nullptr;
        DestroyAlbumWindows();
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
    Hooks.EnableAcquire = [] {
        if (frmAcquire)
            frmAcquire->EnableAcquire();
    };
}
