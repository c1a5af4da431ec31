#pragma once
// TMetafileImage: the pane's viewer for Windows metafiles (the design's Image1). It keeps the checked
// metafile and draws it again whenever the window gives it another size, so a fitted metafile is
// rendered at the size it is shown, not stretched from its natural size.

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/Metafile.h"

#include <QWidget>

#include <memory>

class TMetafileImage : public QWidget
{
    Q_OBJECT

public:
    explicit TMetafileImage(QWidget *Parent = nullptr);

    // Takes the metafile and its picture at the metafile's natural size.
    void SetMetafile(std::shared_ptr<const TCheckedMetafile> Metafile,
                     std::unique_ptr<TPixelGraphic> Picture);
    void Clear();
    // The picture as shown: at the widget's size once it has been given one. Null when empty.
    const TPixelGraphic *Picture() const { return FPicture.get(); }
    QSize NaturalSize() const;
    // Draws the metafile again at the widget's size when its picture has another; the window calls
    // it after placing the widget, resizes call it themselves.
    void RenderAtSize();

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    std::shared_ptr<const TCheckedMetafile> FMetafile;
    std::unique_ptr<TPixelGraphic> FPicture;
};
