#include "MetafileImage.h"

#include "imagelib/gui/PGMeta.h"
#include "imagelib/gui/PixelGraphicImage.h"

#include <QPainter>

#include <exception>

TMetafileImage::TMetafileImage(QWidget *Parent) : QWidget(Parent) {}

void TMetafileImage::SetMetafile(std::shared_ptr<const TCheckedMetafile> Metafile,
                                 std::unique_ptr<TPixelGraphic> Picture)
{
    FMetafile = std::move(Metafile);
    FPicture = std::move(Picture);
    update();
}

void TMetafileImage::Clear()
{
    FMetafile.reset();
    FPicture.reset();
    update();
}

QSize TMetafileImage::NaturalSize() const
{
    return FMetafile ? QSize(FMetafile->Width, FMetafile->Height) : QSize();
}

void TMetafileImage::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    RenderAtSize();
}

// Runs on the user-interface thread: a pane-sized rendering takes a few tens of milliseconds, and the
// renderer's lock lets a preview thread's load finish first.
void TMetafileImage::RenderAtSize()
{
    if (!FMetafile || size().isEmpty())
        return;
    if (FPicture && FPicture->GetWidth() == width() && FPicture->GetHeight() == height())
        return;
    try {
        auto Picture = std::make_unique<TPixelGraphic>();
        PlayMetafile(*FMetafile, *Picture, width(), height());
        FPicture = std::move(Picture);
    } catch (const std::exception &) {
        // It was drawn once at its natural size; that picture stays, stretched into the new size.
    }
}

void TMetafileImage::paintEvent(QPaintEvent *)
{
    if (!FPicture)
        return;
    QPainter Painter(this);
    DrawPixelGraphic(Painter, *FPicture, rect());
}
