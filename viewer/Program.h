#pragma once
// The program body: the splash window, the application's title, and the long-lived windows in
// their fixed order. Windows whose code is not built yet are skipped; their commands stay disabled.

#include <QStringList>

// The command line without the program name, each argument carrying its bytes.
QStringList CommandLineArguments(int argc, const char *const *argv);
// Creates the long-lived windows (the main window first); Arguments are the command line without
// the program name.
void CreateLongLivedWindows(const QStringList &Arguments);
// Frees them, last created first.
void DestroyLongLivedWindows();
// The whole program: splash, windows, message loop.
int RunMorvane(int &argc, char **argv);
