#pragma once
// The raised bevel the contact sheet draws round its thumbnails and the image editor round a whole
// picture.

class TPixelGraphic;

// Lightens the top and left edges and darkens the bottom and right ones of a 24-bit picture, in
// place, ring by ring from the outside for Width rings. Rings deeper than the picture is high or
// wide draw only their rows and columns that lie inside it. Pictures of other depths are left alone.
void DrawBevel(TPixelGraphic &Graphic, int Width);
