#include "PGImage.h"

#include "BusyCursor.h"
#include "DisplayCopy.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "platform/screen/ScreenInfo.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

// TPicBox -----------------------------------------------------------------------------------------

TPicBox::TPicBox(TPGImage *View) : QWidget(View->viewport()), FView(View)
{
    // The picture is painted by the view underneath: the paint box must let it show through.
    setAutoFillBackground(false);
    setMouseTracking(true);
    FColor = palette().color(QPalette::Window);
    InitDragAndDrop();
}

QColor TPicBox::Color() const
{
    return FParentColor ? FView->Color() : FColor;
}

void TPicBox::SetColor(const QColor &Value)
{
    if (!FParentColor && FColor == Value)
        return;
    FColor = Value;
    FParentColor = false;
    FView->Invalidate();
}

void TPicBox::SetParentColor(bool Value)
{
    if (FParentColor == Value)
        return;
    FParentColor = Value;
    FView->Invalidate();
}

void TPicBox::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    FView->PicBoxPaint(Painter);
    emit FView->PicBoxOnPaint(this, Painter);
}

void TPicBox::mousePressEvent(QMouseEvent *Event)
{
    if (FDragSource.Press(*Event))
        return;
    const QPoint P = Event->position().toPoint();
    FClickPending = Event->button() == Qt::LeftButton;
    // The cursor is settled before the press acts; from then on the mouse is grabbed and the
    // cursor stays as the press left it (the gripping hand, or the handle's arrows while resizing).
    if (Event->buttons() == Event->button())
        FView->UpdateCursor(this, P);
    FView->PicBoxMouseDown(Event->button(), Event->modifiers(), P.x(), P.y());
    emit FView->PicBoxOnMouseDown(this, Event->button(), Event->modifiers(), P.x(), P.y());
}

void TPicBox::mouseMoveEvent(QMouseEvent *Event)
{
    if (FDragSource.Move(*this, *Event))
        return;
    const QPoint P = Event->position().toPoint();
    FView->PicBoxMouseMove(Event->modifiers(), P.x(), P.y());
    emit FView->PicBoxOnMouseMove(this, Event->modifiers(), P.x(), P.y());
    if (Event->buttons() == Qt::NoButton)
        FView->UpdateCursor(this, P);
}

void TPicBox::mouseReleaseEvent(QMouseEvent *Event)
{
    if (FDragSource.Release())
        return;
    const QPoint P = Event->position().toPoint();
    const bool Click = FClickPending && Event->button() == Qt::LeftButton && rect().contains(P);
    FClickPending = false;
    emit FView->PicBoxOnMouseUp(this, Event->button(), Event->modifiers(), P.x(), P.y());
    FView->PicBoxMouseUp(Event->button(), Event->modifiers(), P.x(), P.y());
    if (Click)
        emit FView->PicBoxOnClick(this);
    // The grab ends: the cursor again shows what a press here would do.
    if (Event->buttons() == Qt::NoButton && rect().contains(P))
        FView->UpdateCursor(this, P);
}

void TPicBox::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (FDragSource.Press(*Event))
        return;
    mousePressEvent(Event);
    // The release that ends a double click is no click of its own.
    FClickPending = false;
    if (Event->button() == Qt::LeftButton)
        emit FView->PicBoxOnDblClick(this);
}

void TPicBox::contextMenuEvent(QContextMenuEvent *Event)
{
    if (FPopupMenu)
        FPopupMenu->popup(Event->globalPos());
    else
        QWidget::contextMenuEvent(Event);
}

// TPGImage: construction and the picture ----------------------------------------------------------

TPGImage::TPGImage(QWidget *Parent) : QAbstractScrollArea(Parent), FPicBox(new TPicBox(this))
{
    // Paint fills the margins itself; nothing is erased under the picture, which avoids flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setSingleStep(8);
    FProgressClockBkColor = palette().color(QPalette::Button);
    FProgressClockLineColor = palette().color(QPalette::Dark);
    FPicBoxFrameColor = palette().color(QPalette::Dark);
    FPicBox->setGeometry(0, 0, 0, 0);
    InitDragAndDrop();
    resize(100, 100);
    // A thread object always exists; this one has nothing to do.
    FThread = std::make_unique<TCreatePaintPGThread>(true);
    FThread->start();
    // Another screen, or a new resolution or depth of this one: the copy may no longer suit it.
    WatchScreen(QGuiApplication::primaryScreen());
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen *Screen) {
        WatchScreen(Screen);
        DisplayChanged();
    });
}

TPGImage::~TPGImage()
{
    // The paint under way would go on in freed memory: a paint handler may not destroy the view.
    if (FInPaint)
        qFatal("TPGImage destroyed while it paints, by an OnPainting or OnPaint handler");
    StopThread();
    FThread.reset();
    FSelectionTimer.reset();
    FAutoScrollTimer.reset();
    FDisplayCopy.reset();
    FPicture.reset();
}

void TPGImage::StopThread()
{
    if (!FThread)
        return;
    const bool Running = FThread->isRunning();
    FThread->requestInterruption();
    FThread->wait();
    // A build stopped before it handed its copy over frees the copy itself: nothing is on its way,
    // and the next paint starts a new one.
    if (FBuildPending && !FThread->HandedOver()) {
        FBuildPending = false;
        if (Running)
            Invalidate();
    }
}

void TPGImage::HookPixelGraphic(TPixelGraphic &Graphic, bool ChangeHook)
{
    // A picture being loaded or saved outlives the view when a warning box lets the host close the
    // view's window: its hooks then report to nobody.
    const QPointer<TPGImage> View(this);
    Graphic.SetOnProgressStart([View](TPixelGraphic *Sender) {
        if (View)
            emit View->OnPixelGraphicProgressStart(Sender);
    });
    Graphic.SetOnProgressEnd([View](TPixelGraphic *Sender) {
        if (View)
            emit View->OnPixelGraphicProgressEnd(Sender);
    });
    Graphic.SetOnProgress([View](TPixelGraphic *Sender, int Step, int Max, bool &Abort) {
        if (View)
            emit View->OnPixelGraphicProgress(Sender, Step, Max, Abort);
    });
    if (ChangeHook)
        Graphic.SetOnPixelGraphicChange([View](TPixelGraphic *) {
            if (View)
                View->PictureChanged();
        });
    else
        Graphic.SetOnPixelGraphicChange({});
}

// Every replacement of the picture by the host or a load comes here, so whatever a build of the
// old picture may still deliver is refused, whichever way the new picture arrives.
void TPGImage::ReplacePicture(std::unique_ptr<TPixelGraphic> Graphic)
{
    StopThread();
    // Handing back the lent picture must not free it under the view: it is kept, as changed.
    if (Graphic && Graphic.get() == FPicture.get()) {
        (void)Graphic.release();
    } else {
        FPicture = std::move(Graphic);
        ++FPictureSerial;
    }
    ReleaseDisplayCopy();
    FReduced = false;
    if (FPicture)
        HookPixelGraphic(*FPicture, true);
}

bool TPGImage::RefusedWhilePainting(const char *What) const
{
    if (!FInPaint)
        return false;
    qWarning("TPGImage: %s refused while the view paints", What);
    return true;
}

void TPGImage::SetPixelGraphic(std::unique_ptr<TPixelGraphic> Graphic)
{
    if (RefusedWhilePainting("a new picture")) {
        // The lent picture handed back stays the view's.
        if (Graphic.get() == FPicture.get())
            (void)Graphic.release();
        return;
    }
    ReplacePicture(std::move(Graphic));
    PictureChanged();
}

void TPGImage::AssignPixelGraphic(const TPixelGraphic *Graphic)
{
    std::unique_ptr<TPixelGraphic> Copy;
    if (Graphic) {
        Copy = std::make_unique<TPixelGraphic>();
        Copy->Assign(Graphic);
    }
    SetPixelGraphic(std::move(Copy));
}

TPixelGraphic *TPGImage::GetPixelGraphic()
{
    StopThread();
    return FPicture.get();
}

std::unique_ptr<TPixelGraphic> TPGImage::CopyPixelGraphic()
{
    StopThread();
    auto Copy = std::make_unique<TPixelGraphic>();
    Copy->Assign(FPicture.get());
    return Copy;
}

void TPGImage::ReleaseDisplayCopy()
{
    // Also a build that had already posted its copy when it was stopped belongs to the past.
    MarkStale();
    if (!(FKeepOldPaintPixelGraphic && FUseThread))
        FDisplayCopy.reset();
}

void TPGImage::MarkStale()
{
    FDisplayCopyStale = true;
    FBuildFailed = false;
    AdvanceGeneration();
}

void TPGImage::AdvanceGeneration()
{
    // Whatever a running build delivers now belongs to the past.
    ++FGeneration;
    FBuildPending = false;
}

int TPGImage::PicBoxToPictureX(int X) const
{
    const int W = FPicBox->width();
    return W == 0 ? 0 : int(std::int64_t(X) * FPictureWidth / W);
}

int TPGImage::PicBoxToPictureY(int Y) const
{
    const int H = FPicBox->height();
    return H == 0 ? 0 : int(std::int64_t(Y) * FPictureHeight / H);
}

int TPGImage::PictureToPicBoxX(int X) const
{
    return FPictureWidth == 0 ? 0 : int(std::int64_t(X) * FPicBox->width() / FPictureWidth);
}

int TPGImage::PictureToPicBoxY(int Y) const
{
    return FPictureHeight == 0 ? 0 : int(std::int64_t(Y) * FPicBox->height() / FPictureHeight);
}

// Loading and saving --------------------------------------------------------------------------

void TPGImage::LoadFromFile(const std::string &FileName)
{
    if (RefusedWhilePainting("a load"))
        return;
    FFileName.clear();
    TBusyCursor Busy(FShowHourGlass);
    ReplacePicture(nullptr);
    const QPointer<TPGImage> Alive(this);
    try {
        const std::size_t Slash = FileName.find_last_of('/');
        const bool HasName = Slash == std::string::npos ? !FileName.empty() : Slash + 1 < FileName.size();
        if (HasName) {
            auto Graphic = std::make_unique<TPixelGraphic>();
            Graphic->SetReadWarningAction(FReadWarningAction);
            Graphic->SetBackgroundColor(FBackGroundColor);
            // No change hook yet: the load itself must not lay the view out again and again.
            HookPixelGraphic(*Graphic, false);
            Graphic->LoadFromFileIndex(FileName, 0);
            // A reader's warning box ran the event loop: the host may have set a picture, and a
            // build of it may be reading it, or closed the view's window.
            if (!Alive)
                return;
            ReplacePicture(std::move(Graphic));
        }
        FFileName = FileName;
    } catch (...) {
        if (Alive)
            PictureChanged();
        throw;
    }
    PictureChanged();
}

void TPGImage::SetFileName(const std::string &Value)
{
    if (RefusedWhilePainting("a load"))
        return;
    FFileName = Value;
    LoadFromFile(Value);
}

void TPGImage::SaveToFile(const std::string &FileName)
{
    if (!FPicture)
        throw EPGEmpty(FormatLangStr(16, "PixelGraphic"));
    // The writer may ask through a box, in whose event loop a reduced copy or the host can replace
    // the picture: the one being saved lives until the save ends.
    const std::shared_ptr<TPixelGraphic> Saving = FPicture;
    const std::uint64_t Serial = FPictureSerial;
    const QPointer<TPGImage> Alive(this);
    Saving->SetSaveColorResWarningAction(FSaveColorResWarningAction);
    Saving->SaveToFile(FileName);
    // The name goes with the picture saved; another one shown by now keeps its own. The host may
    // also have closed the view's window meanwhile.
    if (Alive && FPictureSerial == Serial)
        FFileName = FileName;
}

// Layout ----------------------------------------------------------------------------------------------

int TPGImage::Border() const
{
    return frameWidth();
}

TPGArea TPGImage::Area() const
{
    const TScreenInfo &Screen = ScreenInfo();
    return {width() - 2 * Border(), height() - 2 * Border(), Screen.HorzScrollBarHeight(),
            Screen.VertScrollBarWidth()};
}

void TPGImage::PictureChanged()
{
    Relayout(true);
}

void TPGImage::Relayout(bool MarkCopyStale)
{
    StopThread();
    FPictureWidth = FPicture ? FPicture->GetWidth() : 0;
    FPictureHeight = FPicture ? FPicture->GetHeight() : 0;
    const TPGArea A = Area();
    int W = 0, H = 0;
    ComputeAutoSize(FPictureWidth, FPictureHeight, Border(), FLimits, A.HorzBarHeight, A.VertBarWidth, W, H);
    // A handler may set another picture, whose layout then overtakes this one, or close the view's
    // window.
    const QPointer<TPGImage> Alive(this);
    const std::uint64_t Layout = ++FLayoutSerial;
    emit OnNewAutoSize(W, H);
    if (!Alive || Layout != FLayoutSerial)
        return;
    if (MarkCopyStale)
        MarkStale();
    if (FAutoSize && (W != width() || H != height()))
        SetBounds(x(), y(), W, H);
    else
        Arrange(false);
    emit OnPixelGraphicChange();
}

void TPGImage::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    FPicBox->setGeometry(0, 0, 0, 0);
    setGeometry(ALeft, ATop, AWidth, AHeight);
    Arrange(true);
}

void TPGImage::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    if (FArranging)
        return;
    Arrange(true);
}

void TPGImage::Arrange(bool Force)
{
    const TPGArea A = Area();
    const TPGBoxSize Size = ArrangeBoxSize(FStretch, FZoomFactor, FPictureWidth, FPictureHeight, A);
    if (Size.Zoom != FEffectiveZoom) {
        FEffectiveZoom = Size.Zoom;
        emit OnZoomFactorChange();
    }
    const TPGPlacement Place = PlaceBox(Size.Width, Size.Height, FCenter, A);
    const int HPos = FCenter && Place.HorzBar ? (Size.Width - Place.ClientWidth) / 2 : 0;
    const int VPos = FCenter && Place.VertBar ? (Size.Height - Place.ClientHeight) / 2 : 0;
    const bool SameSize = FPicBox->width() == Size.Width && FPicBox->height() == Size.Height;
    const bool InPlace = FBoxLeft == Place.Left && FBoxTop == Place.Top &&
                         horizontalScrollBar()->value() == HPos && verticalScrollBar()->value() == VPos;
    const bool Rearrange = Force || FRearrangeAlways;
    FArranging = true;
    try {
        if (!SameSize || (Rearrange && !InPlace)) {
            horizontalScrollBar()->setValue(0);
            verticalScrollBar()->setValue(0);
            FBoxLeft = Place.Left;
            FBoxTop = Place.Top;
            FPicBox->resize(Size.Width, Size.Height);
            ApplyScrollBars(Place, Size.Width, Size.Height);
            if (FCenter) {
                if (Place.HorzBar)
                    horizontalScrollBar()->setValue(HPos);
                if (Place.VertBar)
                    verticalScrollBar()->setValue(VPos);
            }
        } else {
            ApplyScrollBars(Place, Size.Width, Size.Height);
        }
        PlacePicBox();
    } catch (...) {
        FArranging = false;
        throw;
    }
    FArranging = false;
    Invalidate();
}

void TPGImage::ApplyScrollBars(const TPGPlacement &Place, int Width, int Height)
{
    const bool HorzBar = FAutoScroll && Place.HorzBar;
    const bool VertBar = FAutoScroll && Place.VertBar;
    FClientWidth = Place.ClientWidth + (Place.VertBar && !VertBar ? ScreenInfo().VertScrollBarWidth() : 0);
    FClientHeight = Place.ClientHeight + (Place.HorzBar && !HorzBar ? ScreenInfo().HorzScrollBarHeight() : 0);
    const Qt::ScrollBarPolicy HPolicy = HorzBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy VPolicy = VertBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != HPolicy)
        setHorizontalScrollBarPolicy(HPolicy);
    if (verticalScrollBarPolicy() != VPolicy)
        setVerticalScrollBarPolicy(VPolicy);
    // The range follows the paint box, as a scroll box's automatic range does.
    horizontalScrollBar()->setRange(0, HorzBar ? std::max(0, FBoxLeft + Width - FClientWidth) : 0);
    verticalScrollBar()->setRange(0, VertBar ? std::max(0, FBoxTop + Height - FClientHeight) : 0);
    horizontalScrollBar()->setPageStep(std::max(1, FClientWidth));
    verticalScrollBar()->setPageStep(std::max(1, FClientHeight));
}

void TPGImage::PlacePicBox()
{
    FPicBox->move(FBoxLeft - horizontalScrollBar()->value(), FBoxTop - verticalScrollBar()->value());
}

void TPGImage::scrollContentsBy(int, int)
{
    PlacePicBox();
    viewport()->update();
}

QRect TPGImage::PicBoxRect() const
{
    return FPicBox->geometry();
}

bool TPGImage::PictureScrollable() const
{
    return (FPicBox->width() > FClientWidth && horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) ||
           (FPicBox->height() > FClientHeight && verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn);
}

void TPGImage::Invalidate()
{
    // Children that let the view show through are painted over the new picture by Qt itself.
    viewport()->update();
}

void TPGImage::WatchScreen(QScreen *Screen)
{
    disconnect(FScreenConnection);
    if (Screen)
        FScreenConnection = connect(Screen, &QScreen::geometryChanged, this, &TPGImage::DisplayChanged);
}

void TPGImage::DisplayChanged()
{
    MarkStale();
    Invalidate();
}

void TPGImage::changeEvent(QEvent *Event)
{
    QAbstractScrollArea::changeEvent(Event);
    // A new style may bring scroll bars of another size.
    if (Event->type() == QEvent::StyleChange)
        Arrange(true);
}

const std::vector<TColor> *TPGImage::GetPalette()
{
    const bool UseCopy = UpdateDisplayCopy();
    const TPixelGraphic *Shown = UseCopy ? FDisplayCopy.get() : FPicture.get();
    if (!Shown || Shown->GetPaletteCount() == 0)
        return nullptr;
    const TPaletteIdent Ident = Shown->GetPaletteIdent();
    if (Ident == pBlackWhite || Ident == pSysGray4 || Ident == pSys16)
        return nullptr;
    return &Shown->Palette();
}

// Properties ----------------------------------------------------------------------------------------

void TPGImage::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    PictureChanged();
}

void TPGImage::SetAutoSizeMaxWidth(int Value)
{
    FLimits.MaxWidth = Value;
    if (FAutoSize)
        PictureChanged();
}

void TPGImage::SetAutoSizeMaxHeight(int Value)
{
    FLimits.MaxHeight = Value;
    if (FAutoSize)
        PictureChanged();
}

void TPGImage::SetAutoSizeMinWidth(int Value)
{
    FLimits.MinWidth = Value;
    if (FAutoSize)
        PictureChanged();
}

void TPGImage::SetAutoSizeMinHeight(int Value)
{
    FLimits.MinHeight = Value;
    if (FAutoSize)
        PictureChanged();
}

void TPGImage::SetStretch(TStretch Value)
{
    if (FStretch == Value)
        return;
    FStretch = Value;
    Arrange(true);
}

void TPGImage::SetZoomFactor(double Value)
{
    if (FZoomFactor == Value)
        return;
    FZoomFactor = Value;
    Arrange(true);
}

void TPGImage::SetCenter(bool Value)
{
    if (FCenter == Value)
        return;
    FCenter = Value;
    Arrange(true);
}

void TPGImage::SetTiling(TTiling Value)
{
    if (FTiling == Value)
        return;
    FTiling = Value;
    Invalidate();
}

void TPGImage::SetFlipHorizontal(bool Value)
{
    if (FFlipHorizontal == Value)
        return;
    FFlipHorizontal = Value;
    Invalidate();
}

void TPGImage::SetFlipVertical(bool Value)
{
    if (FFlipVertical == Value)
        return;
    FFlipVertical = Value;
    Invalidate();
}

void TPGImage::SetStretchMode(TStretchMode Value)
{
    if (FStretchMode == Value)
        return;
    FStretchMode = Value;
    PictureChanged();
}

void TPGImage::SetAutoScroll(bool Value)
{
    if (FAutoScroll == Value)
        return;
    FAutoScroll = Value;
    Arrange(true);
}

QColor TPGImage::Color() const
{
    return viewport()->palette().color(QPalette::Window);
}

void TPGImage::SetColor(const QColor &Value)
{
    QPalette Palette = viewport()->palette();
    Palette.setColor(QPalette::Window, Value);
    viewport()->setPalette(Palette);
    Invalidate();
}

void TPGImage::SetDither(bool Value)
{
    if (FDither == Value)
        return;
    FDither = Value;
    PictureChanged();
}

void TPGImage::SetDitherErrorLimit(std::uint8_t Value)
{
    if (FDitherErrorLimit == Value)
        return;
    FDitherErrorLimit = Value;
    if (FDither)
        PictureChanged();
}

void TPGImage::SetDitherErrorLimitAuto(bool Value)
{
    if (FDitherErrorLimitAuto == Value)
        return;
    FDitherErrorLimitAuto = Value;
    if (FDither)
        PictureChanged();
}

void TPGImage::SetDitherErrorLimitSoft(bool Value)
{
    if (FDitherErrorLimitSoft == Value)
        return;
    FDitherErrorLimitSoft = Value;
    if (FDither)
        PictureChanged();
}

void TPGImage::SetRGBWeighting(bool Value)
{
    if (FRGBWeighting == Value)
        return;
    FRGBWeighting = Value;
    PictureChanged();
}

void TPGImage::SetPalette8BitSys24BitGraphic(TPalette8BitSys24BitGraphic Value)
{
    if (Value < pBlackWhite || Value > pOptimized252Sys16)
        throw EPixelGraphic("Palette8BitSys24BitGraphic: palette out of range");
    if (FPalette8BitSys24BitGraphic == Value)
        return;
    FPalette8BitSys24BitGraphic = Value;
    PictureChanged();
}

void TPGImage::SetPalette8BitSys8BitGraphic(TPalette8BitSys8BitGraphic Value)
{
    if (Value < pBlackWhite || Value > pSource)
        throw EPixelGraphic("Palette8BitSys8BitGraphic: palette out of range");
    if (FPalette8BitSys8BitGraphic == Value)
        return;
    FPalette8BitSys8BitGraphic = Value;
    PictureChanged();
}

void TPGImage::SetAllow24BitStretch(bool Value)
{
    if (FAllow24BitStretch == Value)
        return;
    FAllow24BitStretch = Value;
    PictureChanged();
}

void TPGImage::SetUseThread(bool Value)
{
    if (FUseThread == Value)
        return;
    StopThread();
    MarkStale();
    FUseThread = Value;
    Invalidate();
}

QColor TPGImage::PicBoxColor() const
{
    return FPicBox->Color();
}

void TPGImage::SetPicBoxColor(const QColor &Value)
{
    FPicBox->SetColor(Value);
}

void TPGImage::SetPicBoxCursor(const QCursor &Value)
{
    FPicBoxCursor = Value;
    FPicBox->setCursor(Value);
}

void TPGImage::SetPicBoxFrameColor(const QColor &Value)
{
    if (FPicBoxFrameColor == Value)
        return;
    FPicBoxFrameColor = Value;
    Invalidate();
}

QString TPGImage::PicBoxHint() const
{
    return FPicBox->Hint();
}

void TPGImage::SetPicBoxHint(const QString &Value)
{
    FPicBox->SetHint(Value);
}

QMenu *TPGImage::PicBoxPopupMenu() const
{
    return FPicBox->PopupMenu();
}

void TPGImage::SetPicBoxPopupMenu(QMenu *Menu)
{
    FPicBox->SetPopupMenu(Menu);
}

int TPGImage::PicBoxTag() const
{
    return FPicBox->Tag();
}

void TPGImage::SetPicBoxTag(int Value)
{
    FPicBox->SetTag(Value);
}
