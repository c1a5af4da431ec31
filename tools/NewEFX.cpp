#include "tools/NewEFX.h"

#include "imagelib/gui/BusyCursor.h"
#include "tools/EditorDialogs.h"
#include "tools/QuickBMP.h"
#include "tools/QuickFX.h"
#include "ui_NewEFX.h"

#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

TfrmNewEFX *frmNewEFX = nullptr;

namespace {

constexpr int kPreviewSide = 240;
// The preview's frame is 5 pixels inside the dialog's corner.
constexpr int kPreviewMargin = 5;

} // namespace

QSize EffectsPreviewSize(int Width, int Height)
{
    if (Width <= 0 || Height <= 0)
        return {1, 1};
    const double Ratio = double(Width) / Height;
    int W = kPreviewSide, H = kPreviewSide;
    if (Ratio > 1)
        H = int(std::nearbyint(kPreviewSide / Ratio));
    else
        W = int(std::nearbyint(Ratio * kPreviewSide));
    // A picture many times longer than wide would round its short side to nothing.
    return {std::max(W, 1), std::max(H, 1)};
}

void ApplyNewEffect(int Effect, int Position, const TQuickBMP &Source, TQuickBMP &Target)
{
    // Every effect starts from the source, so a weaker setting after a stronger one shows the weaker
    // effect only, and a spray too small to move a pixel shows the picture.
    std::memcpy(Target.Bits(), Source.Bits(), std::size_t(Source.ImageSize()));
    switch (TNewEffect(Effect)) {
    case TNewEffect::Spray:
        Spray(Source, Target, Position);
        break;
    case TNewEffect::MonoNoise:
        MonoNoise(Target, Position);
        break;
    case TNewEffect::ColorNoise:
        ColorNoise(Target, Position);
        break;
    case TNewEffect::Mosaic:
        Mosaic(Target, Position, Position);
        break;
    }
}

std::unique_ptr<TPixelGraphic> NewEffectPicture(const TPixelGraphic &Source, int Effect, int Position,
                                                const TEditorProgress &Hooks)
{
    auto Result = std::make_unique<TPixelGraphic>();
    const TQuickBMP From(Source);
    TQuickBMP To(From.Width(), From.Height());
    if (Hooks.Report(*Result, 1, 3))
        return nullptr;
    ApplyNewEffect(Effect, Position, From, To);
    if (Hooks.Report(*Result, 2, 3))
        return nullptr;
    To.AssignTo(*Result);
    if (Hooks.Report(*Result, 3, 3))
        return nullptr;
    return Result;
}

TfrmNewEFX::TfrmNewEFX(QWidget *Parent) : QDialog(Parent), ui(new Ui::frmNewEFX)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(ui->TrackBar1, &QSlider::valueChanged, this, &TfrmNewEFX::TrackBar1Change);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmNewEFX::~TfrmNewEFX()
{
    if (frmNewEFX == this)
        frmNewEFX = nullptr;
}

QSlider *TfrmNewEFX::TrackBar1() const
{
    return ui->TrackBar1;
}

void TfrmNewEFX::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!Event->spontaneous()) {
        CentreOnScreen(this);
        FormActivate();
    }
}

void TfrmNewEFX::FormActivate()
{
    if (!Picture || Picture->GetWidth() <= 0 || Picture->GetHeight() <= 0)
        return;
    TBusyCursor Busy;
    const QSize Size = EffectsPreviewSize(Picture->GetWidth(), Picture->GetHeight());
    TPixelGraphic Preview;
    Preview.SetSize(Size.width(), Size.height(), pgbc24);
    Preview.StretchFrom(*Picture);
    PreviewLeft = (kPreviewSide - Size.width()) / 2 + kPreviewMargin;
    PreviewTop = (kPreviewSide - Size.height()) / 2 + kPreviewMargin;
    SourceBmp = std::make_unique<TQuickBMP>(Preview);
    PreviewBmp = std::make_unique<TQuickBMP>(Preview);
    // The track bar may keep a position from an earlier showing.
    ApplyNewEffect(Tag, ui->TrackBar1->value(), *SourceBmp, *PreviewBmp);
    update();
}

void TfrmNewEFX::TrackBar1Change(int Position)
{
    if (!SourceBmp || !PreviewBmp)
        return;
    ApplyNewEffect(Tag, Position, *SourceBmp, *PreviewBmp);
    update();
}

void TfrmNewEFX::paintEvent(QPaintEvent *Event)
{
    QDialog::paintEvent(Event);
    // Painted from the kept preview, so it survives being covered and uncovered.
    if (!PreviewBmp)
        return;
    QPainter Painter(this);
    PreviewBmp->Draw(Painter, PreviewLeft, PreviewTop);
}

void TfrmNewEFX::done(int Result)
{
    QDialog::done(Result);
    FormClose();
}

void TfrmNewEFX::FormClose()
{
    PreviewBmp.reset();
    SourceBmp.reset();
}
