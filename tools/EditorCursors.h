#pragma once
// The magnifier the image editor's zoom tool shows over the picture: a 32 x 32 glass with a handle,
// hot spot in the middle of the glass. Made on first use; user-interface thread only.

#include <QCursor>

const QCursor &MagnifierCursor();
