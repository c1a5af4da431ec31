#pragma once
// "Save As..." of a window showing a picture: the save dialog picks the file, the library writes it
// (through a temporary file renamed into place, so a failed save keeps the old file), a failure is
// shown in MessageBox, and the main window's list learns of the new file.

#include <QString>

#include <functional>

class TPGImage;
class TPGSaveDialog;

// The types the editor and the contact-sheet creator save in, for their save dialogs.
inline constexpr const char *kShownPictureSaveFilter =
    "BMP - Bitmap|*.bmp|JPG - JPEG (JFIF compliant)|*.jpg|PBM - Portable Bitmap|*.pbm|"
    "PGM - Portable Graymap|*.pgm|PNG - Portable Network Graphics|*.png|"
    "PPM - Portable Pixelmap|*.ppm|TGA - Truevision Targa|*.tga|"
    "TIF - Tagged Image File Format|*.tif";

// Nothing happens when the view is empty or the dialog is cancelled. True when the file was written.
bool SaveShownPicture(TPGImage &View, TPGSaveDialog &Dialog,
                      const std::function<void(const QString &)> &MessageBox);
