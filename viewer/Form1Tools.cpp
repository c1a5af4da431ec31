// The main window's hand-offs to the tools' windows.
#include "Form1.h"
#include "ToolWindows.h"
#include "ui_Form1.h"

#include "imagelib/gui/BusyCursor.h"
#include "platform/files/FileNames.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

#include <exception>

void TForm1::tbAcquireClick()
{
    if (ToolWindows().ShowEditor)
        ToolWindows().ShowEditor();
}

void TForm1::EditFileinMorvane1Click()
{
    if (!ToolWindows().EditFile || !IsSingleSelection(ui->SLV1))
        return;
    const QString Path = SelectedFilePath();
    TBusyCursor Busy;
    try {
        ToolWindows().EditFile(Path);
    } catch (const std::exception &) {
        Busy.Restore();
        MessageBox("Can not edit " + Path);
    }
}

void TForm1::FileWritten(const QString &FileName)
{
    // Lists are refilled after a change to their files, never patched.
    if (QFileInfo(FileName).absolutePath() == QDir(ui->STV1->Selection()).absolutePath())
        RefillFileList();
}
