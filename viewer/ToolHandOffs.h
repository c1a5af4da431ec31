#pragma once
// How the main window reaches the tools' windows. The tools are built above the viewer, so each
// window fills its entry when the program body creates it and empties it when it goes; an empty
// entry leaves its commands disabled.

#include <QString>

#include <functional>

struct TEditorHandOff
{
    // Shows the image editor as it is.
    std::function<void()> Show;
    // Opens the file in the image editor at zoom 1.0 without undo and shows it; raises when the file
    // cannot be loaded.
    std::function<void(const QString &FileName)> EditFile;
};

extern TEditorHandOff EditorHandOff;
