// The main window's command handler and its preferences command.
#include "DDEHandler.h"
#include "Form1.h"
#include "Prefs.h"
#include "platform/files/FileNames.h"

void TForm1::MorvaneDdeServerExecuteMacro(QObject *, const QStringList &Msg)
{
    // The file is opened as a start with it would open it, and the window comes to the front, so the
    // user sees where the file is and that it was this window that took it.
    const QString Path = LastOpenCommandPath(Msg);
    if (Path.isEmpty())
        return;
    if (!isVisible()) {
        // A command that came before the first showing: that showing opens the start folder.
        ShowImageFile(FileNameFromText(Path));
        return;
    }
    OpenFile(FileNameFromText(Path));
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TForm1::SetPreferences1Click()
{
    if (fPrefs && RunDialog(fPrefs) == QDialog::Accepted)
        BuildFileMasks();
}
