/*
 * Relays the drag and drop signals of a picture view and of its picture box to one shared accept
 * rule and one drop handler, and loads the file a dropped row names.
 */
#include "tools/PictureDrop.h"

#include "imagelib/gui/PGImage.h"
#include "platform/files/FileNames.h"
#include "viewer/DragRule.h"

void AcceptListDrops(TPGImage *View, QObject *Context, std::function<bool()> Enabled,
                     std::function<void(QObject *Source)> Drop)
{
    auto DragOver = [Enabled = std::move(Enabled)](QObject *Source, bool &Accept) {
        // Enabled is asked first, so a disabled view refuses without looking at the source.
        Accept = Enabled() && AcceptsListDrag(Source);
    };
    // Accept is an answer written through a reference, so the slot has to run before the signal
    // returns; a queued call would come too late.
    QObject::connect(
        View, &TPGImage::PicBoxOnDragOver, Context,
        [DragOver](QWidget *, QObject *Source, int, int, TDragState, bool &Accept) {
            DragOver(Source, Accept);
        },
        Qt::DirectConnection);
    QObject::connect(
        View, &TPGImage::OnDragOver, Context,
        [DragOver](QObject *Source, int, int, TDragState, bool &Accept) { DragOver(Source, Accept); },
        Qt::DirectConnection);
    QObject::connect(View, &TPGImage::PicBoxOnDragDrop, Context,
                     [Drop](QWidget *, QObject *Source, int, int) { Drop(Source); });
    QObject::connect(View, &TPGImage::OnDragDrop, Context,
                     [Drop](QObject *Source, int, int) { Drop(Source); });
}

bool LoadDroppedPicture(TPGImage &View, QObject *Source,
                        const std::function<void(const QString &)> &MessageBox)
{
    const QStringList Paths = DraggedFilePaths(Source, true);
    // No path or several give false without a message, and View keeps its picture.
    if (Paths.size() != 1)
        return false;
    const QString Path = Paths.first();
    if (!IsDroppablePicture(Path)) {
        MessageBox("Can't edit " + Path);
        return false;
    }
    try {
        View.LoadFromFile(FileNameToBytes(Path).toStdString());
    } catch (const std::exception &) {
        MessageBox("Can't edit " + Path);
    }
    return true;
}
