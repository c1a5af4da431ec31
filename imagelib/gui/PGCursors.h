#pragma once
// The picture view's four mouse cursors, 32 x 32 monochrome with a white-edged black shape:
// an open hand (hot spot 16, 12), a gripping hand (16, 12), a dashed black-and-white cross-hair
// with an open centre (15, 15) and a four-headed arrow (16, 15). Made on first use; user-interface
// thread only, after the application object exists.

#include <QCursor>

const QCursor &HandOpenCursor();
const QCursor &HandClosedCursor();
const QCursor &SelectCursor();
const QCursor &MoveSelectionCursor();
