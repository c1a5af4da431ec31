#include "Program.h"

#include "About.h"
#include "BMEdit.h"
#include "DDEHandler.h"
#include "EXIF.h"
#include "FileDialogs.h"
#include "FileProp.h"
#include "Form1.h"
#include "IncRename.h"
#include "NView.h"
#include "Prefs.h"
#include "Search.h"
#include "SelectFiles.h"
#include "SplashForm.h"
#include "ToolWindows.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGMeta.h"
#include "imagelib/gui/Prompter.h"
#include "imagelib/gui/ScreenSettings.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

namespace {

// Reports what escapes an event handler in a message box, as the class library's application
// object did, instead of ending the program.
class TMorvaneApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *Receiver, QEvent *Event) override
    {
        try {
            return QApplication::notify(Receiver, Event);
        } catch (const std::exception &E) {
            ShowMessageBox(nullptr, QMessageBox::Critical, applicationName(),
                           QString::fromStdString(E.what()));
        }
        return false;
    }
};

} // namespace

QStringList CommandLineArguments(int argc, const char *const *argv)
{
    // From the bytes themselves: QApplication::arguments() decodes a name that is not valid UTF-8
    // into the name of another file.
    QStringList Result;
    for (int Index = 1; Index < argc; ++Index)
        Result << FileNameFromBytes(argv[Index]);
    return Result;
}

void CreateLongLivedWindows(const QStringList &Arguments)
{
    Form1 = new TForm1;
    Form1->CommandLine = Arguments;
    // The other windows come in their fixed order, the image tools' (registered from above the viewer)
    // last.
    fAbout = new TfAbout(Form1);
    fPrefs = new TfPrefs(Form1);
    fBMEdit = new TfBMEdit(Form1);
    fRename = new TfRename(Form1);
    FileAttrForm = new TFileAttrForm(Form1);
    fDirAdd = new TfDirAdd(Form1);
    fSearch = new TfSearch(Form1);
    frmFileProp = new TfrmFileProp(Form1);
    frmIncRename = new TfrmIncRename(Form1);
    frmEXIF = new TfrmEXIF(Form1);
    fSelectFiles = new TfSelectFiles(Form1);
    if (ToolWindows().Create)
        ToolWindows().Create();
    // The windows open centred on the main window's screen, except those placed already (the main
    // window and the image editor keep their stored places, inside the screen).
    CentreWindowsOnFirstShowing();
}

void DestroyLongLivedWindows()
{
    fAbout = nullptr;
    fSearch = nullptr;
    frmIncRename = nullptr;
    if (ToolWindows().Destroy)
        ToolWindows().Destroy();
    fPrefs = nullptr;
    fBMEdit = nullptr;
    fRename = nullptr;
    FileAttrForm = nullptr;
    fDirAdd = nullptr;
    frmFileProp = nullptr;
    frmEXIF = nullptr;
    fSelectFiles = nullptr;
    delete Form1;
    Form1 = nullptr;
}

int RunMorvane(int &argc, char **argv)
{
    TMorvaneApplication App(argc, argv);
    QApplication::setOrganizationName("Brenmoor");
    QApplication::setApplicationName("Morvane");
    // The application has taken its own options out of argv by now.
    const QStringList Arguments = CommandLineArguments(argc, argv);
    const QString Service = DdeServiceName(QCoreApplication::applicationFilePath());
    if (HandOverToRunningCopy(Service, Arguments))
        return 0;
    // Commands queue from here on and run once the main window registers its handler. Another copy
    // may serve already (this one was started without a file); then this one serves nothing.
    TDDEHandler Commands;
    DDEHandler = &Commands;
    DdeServe(Service);
    RegisterStandardFileFormats();
    RegisterMetafileFormats();
    TakeScreenSettings();
    TQtPGPrompter Prompter;

    frmSplashForm = new TfrmSplashForm;
    frmSplashForm->show();
    frmSplashForm->repaint();
    // The application title is its name, "Morvane", set above: a display name would be appended by
    // the desktop to every window title, the main window's caption included.

    CreateLongLivedWindows(Arguments);
    Form1->show();
    const int Result = App.exec();
    DestroyLongLivedWindows();
    DdeStopServing();
    return Result;
}
