/*
 * Runs the save dialog for a shown picture and writes the file, telling the main window about it
 * only after the write has succeeded.
 */
#include "tools/SaveShownPicture.h"

#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGOpenDialog.h"
#include "platform/files/FileNames.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"

bool SaveShownPicture(TPGImage &View, TPGSaveDialog &Dialog,
                      const std::function<void(const QString &)> &MessageBox)
{
    if (View.IsEmpty() || !Dialog.Execute())
        return false;
    const QString FileName = Dialog.FileName();
    try {
        // Lives in the try block alone, so it is already destroyed when the handler opens the
        // message box.
        TBusyCursor Busy;
        View.SaveToFile(FileNameToBytes(FileName).toStdString());
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
        return false;
    }
    if (Form1)
        Form1->FileWritten(FileName);
    return true;
}
