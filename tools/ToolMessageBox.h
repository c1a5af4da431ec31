#pragma once
// An information box over a tool window that may be freed while the box waits: the box lives on
// the heap, so the window's going takes the box with it instead of freeing a stack object.

class QString;
class QWidget;

void ShowToolMessageBox(QWidget *Parent, const QString &Title, const QString &Text);
