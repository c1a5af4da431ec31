// The main window's command handler and its preferences command.
#include "DDEHandler.h"
#include "Form1.h"
#include "Prefs.h"
#include "platform/files/FileNames.h"

void TForm1::MorvaneDdeServerExecuteMacro(QObject *, const QStringList &Msg)
{
    // Shown in the pane only: the tree and the list stay where the user left them.
    const QString Path = LastOpenCommandPath(Msg);
    if (!Path.isEmpty())
        ShowImageFile(FileNameFromText(Path));
}

void TForm1::SetPreferences1Click()
{
    if (fPrefs && RunDialog(fPrefs) == QDialog::Accepted)
        BuildFileMasks();
}
