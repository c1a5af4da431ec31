#include "ToolRegistry.h"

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
    };
    Hooks.Destroy = [] {
        DestroyAlbumWindows();
        frmConvert = nullptr;
        frmGIFTrans = nullptr;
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
}
