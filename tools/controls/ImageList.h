#pragma once
// A list of equally sized images that the drop-down combo and the tree views draw their items'
// pictures from. Owners listen to Changed to repaint, as the native list's change links did.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>

#include <vector>

class TImageList : public QObject
{
    Q_OBJECT

public:
    explicit TImageList(int Width = 16, int Height = 16, QObject *Parent = nullptr);

    int Width() const { return FSize.width(); }
    int Height() const { return FSize.height(); }
    int Count() const { return static_cast<int>(FImages.size()); }

    // An image of another size is scaled to the list's size, keeping its proportions and centred,
    // so every entry covers the same cell. Returns the new entry's index.
    int Add(const QImage &Image);
    void Clear();
    // An empty image for an index outside the list.
    QImage Image(int Index) const;

    // The colour laid under an image drawn in the normal style; invalid for none.
    QColor BkColor() const { return FBkColor; }
    void SetBkColor(const QColor &Color);
    // The colour a selected or focused image is blended with; invalid for the palette's highlight.
    QColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(const QColor &Color);

signals:
    // Raised after every change; a handler may clear the list or destroy it.
    void Changed();

private:
    QSize FSize;
    std::vector<QImage> FImages;
    QColor FBkColor;
    QColor FBlendColor;
};
