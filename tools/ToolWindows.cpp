/*
 * Creates the editor window and points the viewer's hand-offs at it; teardown clears the hand-offs
 * before freeing the window their lambdas use.
 */
#include "tools/ToolWindows.h"

#include "tools/Acquire.h"
#include "viewer/ToolHandOffs.h"

void CreateToolWindows()
{
    frmAcquire = new TfrmAcquire;
    EditorHandOff.Show = [] {
        frmAcquire->show();
        frmAcquire->raise();
    };
    EditorHandOff.EditFile = [](const QString &FileName) { frmAcquire->EditFile(FileName); };
}

void DestroyToolWindows()
{
    EditorHandOff = {};
    delete frmAcquire;
    frmAcquire = nullptr;
}
