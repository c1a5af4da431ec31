// The main window's hand-offs to the search, incremental rename and about windows.
#include "About.h"
#include "DragRule.h"
#include "Form1.h"
#include "IncRename.h"
#include "Search.h"
#include "ui_Form1.h"

#include <QTreeWidget>

void TForm1::SearchFiles1Click()
{
    if (!fSearch)
        return;
    fSearch->show();
    fSearch->raise();
    fSearch->activateWindow();
}

void TForm1::IncrementalRenameFiles1Click()
{
    if (!frmIncRename)
        return;
    frmIncRename->ClearFiles();
    // One file is no series: the window opens empty for files dropped or imported.
    // The selected rows in list order, as a drop of them would bring.
    if (ui->SLV1->selectedItems().size() > 1)
        frmIncRename->AddFiles(DraggedFilePaths(ui->SLV1, false));
    frmIncRename->show();
    frmIncRename->raise();
    frmIncRename->activateWindow();
}

void TForm1::AboutMorvane1Click()
{
    if (fAbout)
        RunDialog(fAbout);
}
