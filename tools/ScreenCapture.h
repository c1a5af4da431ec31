#pragma once
// The whole screen as a picture, for the image editor's capture button.

#include <memory>

class TPixelGraphic;

// The primary screen at its size: 24 bits, or at the depth the screen layer reports when it is 4
// (the 16 system colours) or 8 bits (a palette of the screen's own colours). None where the desktop
// gives programs no picture of the screen (Wayland without a portal, or no screen at all).
std::unique_ptr<TPixelGraphic> CaptureScreen();
