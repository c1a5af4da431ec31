#pragma once
// The Windows metafile (WMF) and enhanced metafile (EMF) readers. A file is checked by the plain
// metafile checks of the format library, then played by the metafile layer into the picture at its
// natural size in screen pixels (or fitted into a 130-pixel box for previews), on white.
//
// Each call keeps its working state in locals, so the preview thread and the user-interface thread
// may load metafiles at the same time; the layer takes the libraries' calls one at a time.

#include "imagelib/core/FileFormat.h"

#include <functional>

struct TCheckedMetafile;
class TPixelGraphic;

class tWMFFileFormatReader : public TFileFormatReader
{
public:
    tWMFFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override;
    // Raises EPixelGraphic "Invalid Metafile" for a file that does not pass the checks.
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;

protected:
    bool Enhanced = false;
    // False when the file is refused; Metafile then holds nothing.
    bool LoadMetafile(TStream &Stream, TCheckedMetafile &Metafile) const;
};

class tEMFFileFormatReader : public tWMFFileFormatReader
{
public:
    tEMFFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override;
};

// Checks a WMF (Enhanced false, the whole stream) or an EMF (from the stream's position) as the
// readers do, at the screen's pixels per inch. False when the file is refused.
bool LoadMetafileStream(TStream &Stream, bool Enhanced, TCheckedMetafile &Metafile);
// Sizes Graphic to Width x Height at the depth of the metafile's palette, white, and plays the
// metafile into it, stretched. OnPiece runs after each piece of the drawing lands. Raises
// EPixelGraphic "Invalid Metafile" when the renderer refuses the records.
void PlayMetafile(const TCheckedMetafile &Metafile, TPixelGraphic &Graphic, int Width, int Height,
                  const std::function<void()> &OnPiece = {});

// Appends the WMF reader, then the EMF reader, to the registry. Runs once however often it is called.
void RegisterMetafileFormats();
