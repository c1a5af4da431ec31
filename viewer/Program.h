#pragma once
// The program body: the splash window, the application's title, and the long-lived windows in
// their fixed order. Windows whose code is not built yet are skipped; their commands stay disabled.

#include <QStringList>

#include <functional>

// The command line without the program name, each argument carrying its bytes.
QStringList CommandLineArguments(int argc, const char *const *argv);
// Creates the long-lived windows (the main window first); Arguments are the command line without
// the program name.
void CreateLongLivedWindows(const QStringList &Arguments);
// Frees them, last created first.
void DestroyLongLivedWindows();
// The tools' windows are built above the viewer: the program's main says how they are made and
// freed, and the two calls above make them after the viewer's windows and free them first.
void SetToolWindows(std::function<void()> Create, std::function<void()> Destroy);
// The whole program: splash, windows, message loop.
int RunMorvane(int &argc, char **argv);
