#pragma once
// Drops of list rows onto a picture view in the image tools: the drag rule of the lists
// (viewer/DragRule.h) decides which drags a view takes and which file a drop names.

#include <QString>

#include <functional>

class QObject;
class TPGImage;

// Takes drags from lists over View and its picture box while Enabled() holds; Drop gets the source.
void AcceptListDrops(TPGImage *View, QObject *Context, std::function<bool()> Enabled,
                     std::function<void(QObject *Source)> Drop);
// Loads into View the one picture a drop from Source names. A file of another type, or one that
// cannot be loaded, gives MessageBox "Can't edit " and its path; a drop of several rows does nothing.
// True when a load into View was tried, so that View's picture may have changed.
bool LoadDroppedPicture(TPGImage &View, QObject *Source,
                        const std::function<void(const QString &)> &MessageBox);
