#pragma once
// The image editor's tool-bar pictures, drawn here rather than kept as files: each tool's text
// becomes its tool tip, so the bar holds every tool at the window's default size.

#include <QIcon>
#include <QString>

class QAction;

// The picture of the editor's tool ActionName ("tbZoom", "tbRotateLeft", ...); a null icon for a
// name that is no tool of the editor's.
QIcon EditorToolIcon(const QString &ActionName);

// Gives Tool its picture and its text as tool tip.
void DecorateEditorTool(QAction &Tool);
