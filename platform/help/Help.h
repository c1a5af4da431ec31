#pragma once
// The help file: HTML pages in a "help" folder installed beside the program, opened in the user's
// browser. Each help context has its page "<context>.html"; "index.html" is the contents and
// "helponhelp.html" explains how to use help.

#include <QString>
#include <QUrl>

#include <functional>

// The folder that holds the pages: "help" beside the program, else "../share/morvane/help".
QString HelpFolder();
// Points the help at another folder; tests use it. Empty restores the folder beside the program.
void SetHelpFolder(const QString &Folder);
// The page of a help context, or of the contents when Context is 0.
QString HelpPage(int Context);

// The help commands; each returns false when its page is missing or the browser cannot be started.
bool ShowHelpContents();
bool ShowHelpContext(int Context);
bool ShowHelpOnHelp();

// How pages are opened; tests replace it. Empty restores the desktop's URL handler.
void SetHelpOpener(std::function<bool(const QUrl &)> Opener);
