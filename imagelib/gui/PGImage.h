#pragma once
// TPGImage: the scrolling view through which every window shows a picture. It owns one picture,
// lays it out in a child paint box (TPicBox) by a stretch rule, a zoom factor and centring,
// paints it under the paint box (optionally tiled and mirrored), builds a screen-suited display
// copy in the background while a progress clock turns, and offers a selection frame with
// mouse-driven drag actions. User-interface thread only.
//
// Ownership: SetPixelGraphic takes the picture; GetPixelGraphic lends it (the view frees it when it
// is replaced or the view goes); CopyPixelGraphic hands out a copy the caller owns;
// AssignPixelGraphic stores a copy of the caller's picture. Each of these, and every change of the
// picture, first stops the display-copy thread, which reads the picture while it builds.
// PeekPixelGraphic does not stop it: use it only to read the size or test for emptiness.

#include "PGDrag.h"
#include "PGLayout.h"
#include "imagelib/core/PixelGraphic.h"

#include <QAbstractScrollArea>
#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QScreen;
class QTimer;
class TCreatePaintPGThread;
class TPGImage;

// The child that takes the picture's on-screen size and position. It paints nothing of the
// picture (the view paints it underneath); its mouse and paint events go to the view's handler and
// to the host's, in the order the view needs.
class TPicBox : public QWidget
{
    Q_OBJECT
public:
    explicit TPicBox(TPGImage *View);
    QColor Color() const;
    void SetColor(const QColor &Value);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *Menu) { FPopupMenu = Menu; }
    // Until a colour of its own is set, the paint box takes the view's.
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    // The hint shows when ShowHint is on or, with ParentShowHint, when the view shows its hints,
    // which it does whenever it has one.
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);
    TPGDragSource &DragSource() { return FDragSource; }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    void UpdateHint();
    void InitDragAndDrop();

    TPGImage *FView;
    QColor FColor;
    bool FParentColor = true;
    QString FHint;
    bool FShowHint = false, FParentShowHint = true;
    TPGDragSource FDragSource;
    QPointer<QObject> FDragOverSource;
    QPoint FDragOverPos;
    int FTag = 0;
    QPointer<QMenu> FPopupMenu;
    bool FClickPending = false;
};

class TPGImage : public QAbstractScrollArea
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(double ZoomFactor READ ZoomFactor WRITE SetZoomFactor)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(bool FlipHorizontal READ FlipHorizontal WRITE SetFlipHorizontal)
    Q_PROPERTY(bool FlipVertical READ FlipVertical WRITE SetFlipVertical)
    Q_PROPERTY(bool UseThread READ UseThread WRITE SetUseThread)
    Q_PROPERTY(bool Selection READ Selection WRITE SetSelection)
    Q_PROPERTY(int AutoSizeMaxWidth READ AutoSizeMaxWidth WRITE SetAutoSizeMaxWidth)
    Q_PROPERTY(int AutoSizeMaxHeight READ AutoSizeMaxHeight WRITE SetAutoSizeMaxHeight)
    Q_PROPERTY(int AutoSizeMinWidth READ AutoSizeMinWidth WRITE SetAutoSizeMinWidth)
    Q_PROPERTY(int AutoSizeMinHeight READ AutoSizeMinHeight WRITE SetAutoSizeMinHeight)
    Q_PROPERTY(bool RearrangeAlways READ RearrangeAlways WRITE SetRearrangeAlways)
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE SetAutoScroll)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool Dither READ Dither WRITE SetDither)
    Q_PROPERTY(bool DitherErrorLimitAuto READ DitherErrorLimitAuto WRITE SetDitherErrorLimitAuto)
    Q_PROPERTY(bool DitherErrorLimitSoft READ DitherErrorLimitSoft WRITE SetDitherErrorLimitSoft)
    Q_PROPERTY(bool RGBWeighting READ RGBWeighting WRITE SetRGBWeighting)
    Q_PROPERTY(bool Allow24BitStretch READ Allow24BitStretch WRITE SetAllow24BitStretch)
    Q_PROPERTY(bool ShowHourGlass READ ShowHourGlass WRITE SetShowHourGlass)
    Q_PROPERTY(bool KeepOldPaintPixelGraphic READ KeepOldPaintPixelGraphic WRITE SetKeepOldPaintPixelGraphic)
    Q_PROPERTY(bool ReduceOnLoad READ ReduceOnLoad WRITE SetReduceOnLoad)
    Q_PROPERTY(bool ProgressClockVisible READ ProgressClockVisible WRITE SetProgressClockVisible)
    Q_PROPERTY(bool Progress5Clocks READ Progress5Clocks WRITE SetProgress5Clocks)
    Q_PROPERTY(QColor ProgressClockBkColor READ ProgressClockBkColor WRITE SetProgressClockBkColor)
    Q_PROPERTY(QColor ProgressClockLineColor READ ProgressClockLineColor WRITE SetProgressClockLineColor)
    Q_PROPERTY(QColor PicBoxColor READ PicBoxColor WRITE SetPicBoxColor)
    Q_PROPERTY(bool PicBoxParentColor READ PicBoxParentColor WRITE SetPicBoxParentColor)
    Q_PROPERTY(QColor PicBoxFrameColor READ PicBoxFrameColor WRITE SetPicBoxFrameColor)
    Q_PROPERTY(QString PicBoxHint READ PicBoxHint WRITE SetPicBoxHint)
    Q_PROPERTY(bool PicBoxShowHint READ PicBoxShowHint WRITE SetPicBoxShowHint)
    Q_PROPERTY(bool PicBoxParentShowHint READ PicBoxParentShowHint WRITE SetPicBoxParentShowHint)
    Q_PROPERTY(int PicBoxTag READ PicBoxTag WRITE SetPicBoxTag)
    Q_PROPERTY(QCursor PicBoxCursor READ PicBoxCursor WRITE SetPicBoxCursor)
    Q_PROPERTY(QCursor PicBoxDragCursor READ PicBoxDragCursor WRITE SetPicBoxDragCursor)
    Q_PROPERTY(QCursor DragCursor READ DragCursor WRITE SetDragCursor)

public:
    explicit TPGImage(QWidget *Parent = nullptr);
    ~TPGImage() override;

    // The picture ---------------------------------------------------------------------------------
    // While the view paints (in OnPainting and OnPaint) the picture it draws stays: SetPixelGraphic,
    // AssignPixelGraphic, LoadFromFile and SetFileName are refused with a warning then.
    void SetPixelGraphic(std::unique_ptr<TPixelGraphic> Graphic);
    void AssignPixelGraphic(const TPixelGraphic *Graphic);
    TPixelGraphic *GetPixelGraphic();
    std::unique_ptr<TPixelGraphic> CopyPixelGraphic();
    const TPixelGraphic *PeekPixelGraphic() const { return FPicture.get(); }
    bool IsEmpty() const { return !FPicture; }
    TPicBox *GetPicBox() const { return FPicBox; }
    int GetPictureWidth() const { return FPictureWidth; }
    int GetPictureHeight() const { return FPictureHeight; }
    // The display copy when one is shown (for tests and hosts that read it; may be none).
    const TPixelGraphic *PeekDisplayCopy() const { return FDisplayCopy.get(); }

    // Coordinates between the paint box and the picture.
    int PicBoxToPictureX(int X) const;
    int PicBoxToPictureY(int Y) const;
    int PictureToPicBoxX(int X) const;
    int PictureToPicBoxY(int Y) const;

    // Loads image 0 of the file; a failure leaves the view empty, FileName empty, and propagates.
    void LoadFromFile(const std::string &FileName);
    // Raises EPGEmpty "PixelGraphic is empty" without a picture.
    virtual void SaveToFile(const std::string &FileName);

    // Re-lays out after a change of the picture or of a display setting.
    void PictureChanged();
    // Lays the paint box out; Force moves it even when its size stays.
    void Arrange(bool Force);
    void Invalidate();
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // The palette of the shown picture (none for the system-colour palettes or when nothing is
    // shown); runs the display-copy decision first.
    const std::vector<TColor> *GetPalette();
    // The screen's depth or metrics changed: the display copy no longer suits it.
    void DisplayChanged();

    // Layout and zoom -----------------------------------------------------------------------------
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    int AutoSizeMaxWidth() const { return FLimits.MaxWidth; }
    void SetAutoSizeMaxWidth(int Value);
    int AutoSizeMaxHeight() const { return FLimits.MaxHeight; }
    void SetAutoSizeMaxHeight(int Value);
    int AutoSizeMinWidth() const { return FLimits.MinWidth; }
    void SetAutoSizeMinWidth(int Value);
    int AutoSizeMinHeight() const { return FLimits.MinHeight; }
    void SetAutoSizeMinHeight(int Value);
    TStretch Stretch() const { return FStretch; }
    void SetStretch(TStretch Value);
    double ZoomFactor() const { return FZoomFactor; }
    void SetZoomFactor(double Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool RearrangeAlways() const { return FRearrangeAlways; }
    void SetRearrangeAlways(bool Value) { FRearrangeAlways = Value; }
    TTiling Tiling() const { return FTiling; }
    void SetTiling(TTiling Value);
    bool FlipHorizontal() const { return FFlipHorizontal; }
    void SetFlipHorizontal(bool Value);
    bool FlipVertical() const { return FFlipVertical; }
    void SetFlipVertical(bool Value);
    TStretchMode StretchMode() const { return FStretchMode; }
    void SetStretchMode(TStretchMode Value);
    // The scale of the last arrangement; -1.0 when the aspect ratio is not kept.
    double EffectiveZoom() const { return FEffectiveZoom; }
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value);
    QColor Color() const;
    void SetColor(const QColor &Value);

    // Display colours -----------------------------------------------------------------------------
    bool Dither() const { return FDither; }
    void SetDither(bool Value);
    std::uint8_t DitherErrorLimit() const { return FDitherErrorLimit; }
    void SetDitherErrorLimit(std::uint8_t Value);
    bool DitherErrorLimitAuto() const { return FDitherErrorLimitAuto; }
    void SetDitherErrorLimitAuto(bool Value);
    bool DitherErrorLimitSoft() const { return FDitherErrorLimitSoft; }
    void SetDitherErrorLimitSoft(bool Value);
    bool RGBWeighting() const { return FRGBWeighting; }
    void SetRGBWeighting(bool Value);
    TPalette8BitSys24BitGraphic Palette8BitSys24BitGraphic() const { return FPalette8BitSys24BitGraphic; }
    // Values outside pBlackWhite..pOptimized252Sys16 raise EPixelGraphic.
    void SetPalette8BitSys24BitGraphic(TPalette8BitSys24BitGraphic Value);
    TPalette8BitSys8BitGraphic Palette8BitSys8BitGraphic() const { return FPalette8BitSys8BitGraphic; }
    // Values outside pBlackWhite..pSource raise EPixelGraphic.
    void SetPalette8BitSys8BitGraphic(TPalette8BitSys8BitGraphic Value);
    bool Allow24BitStretch() const { return FAllow24BitStretch; }
    void SetAllow24BitStretch(bool Value);

    // Loading, saving and the display copy --------------------------------------------------------
    const std::string &FileName() const { return FFileName; }
    void SetFileName(const std::string &Value);
    TColor BackGroundColor() const { return FBackGroundColor; }
    void SetBackGroundColor(TColor Value) { FBackGroundColor = Value; }
    TPGWarningAction ReadWarningAction() const { return FReadWarningAction; }
    void SetReadWarningAction(TPGWarningAction Value) { FReadWarningAction = Value; }
    TPGWarningAction SaveColorResWarningAction() const { return FSaveColorResWarningAction; }
    void SetSaveColorResWarningAction(TPGWarningAction Value) { FSaveColorResWarningAction = Value; }
    bool ShowHourGlass() const { return FShowHourGlass; }
    void SetShowHourGlass(bool Value) { FShowHourGlass = Value; }
    bool UseThread() const { return FUseThread; }
    void SetUseThread(bool Value);
    bool KeepOldPaintPixelGraphic() const { return FKeepOldPaintPixelGraphic; }
    void SetKeepOldPaintPixelGraphic(bool Value) { FKeepOldPaintPixelGraphic = Value; }
    bool ReduceOnLoad() const { return FReduceOnLoad; }
    void SetReduceOnLoad(bool Value) { FReduceOnLoad = Value; }

    // Progress clock ------------------------------------------------------------------------------
    bool ProgressClockVisible() const { return FProgressClockVisible; }
    void SetProgressClockVisible(bool Value) { FProgressClockVisible = Value; }
    bool Progress5Clocks() const { return FProgress5Clocks; }
    void SetProgress5Clocks(bool Value) { FProgress5Clocks = Value; }
    QColor ProgressClockBkColor() const { return FProgressClockBkColor; }
    void SetProgressClockBkColor(const QColor &Value) { FProgressClockBkColor = Value; }
    QColor ProgressClockLineColor() const { return FProgressClockLineColor; }
    void SetProgressClockLineColor(const QColor &Value) { FProgressClockLineColor = Value; }
    int ProgressStage() const { return FProgressStage; }
    int ProgressPercent() const { return FProgressPercent; }

    // Selection and drag actions ------------------------------------------------------------------
    TActionMode ActionMode() const { return FActionMode; }
    void SetActionMode(TActionMode Value);
    bool Selection() const { return FSelection; }
    void SetSelection(bool Value);
    int SelectionLeft() const { return FSelectionLeft; }
    void SetSelectionLeft(int Value);
    int SelectionTop() const { return FSelectionTop; }
    void SetSelectionTop(int Value);
    int SelectionWidth() const { return FSelectionWidth; }
    void SetSelectionWidth(int Value);
    int SelectionHeight() const { return FSelectionHeight; }
    void SetSelectionHeight(int Value);
    TColor SelectionColor1() const { return FSelectionColor1; }
    void SetSelectionColor1(TColor Value);
    TColor SelectionColor2() const { return FSelectionColor2; }
    void SetSelectionColor2(TColor Value);
    // The one place the selection rectangle changes.
    void SetSelectionRect(int Left, int Top, int Width, int Height);
    // In picture pixels (Right = Left + Width) and in paint-box coordinates.
    TRect GetSelectionRect() const;
    TRect GetSelectionPicBoxRect() const;
    // 0 idle; 1 moving the picture; 2 moving the selection; 3 creating one; 4..11 resizing by a handle.
    int DragState() const { return FDragState; }
    // Whether the picture is larger than the client area in a direction that has a scroll bar.
    bool PictureScrollable() const;

    // Paint box pass-through ----------------------------------------------------------------------
    QColor PicBoxColor() const;
    void SetPicBoxColor(const QColor &Value);
    QCursor PicBoxCursor() const { return FPicBoxCursor; }
    void SetPicBoxCursor(const QCursor &Value);
    QColor PicBoxFrameColor() const { return FPicBoxFrameColor; }
    void SetPicBoxFrameColor(const QColor &Value);
    QString PicBoxHint() const;
    void SetPicBoxHint(const QString &Value);
    QMenu *PicBoxPopupMenu() const;
    void SetPicBoxPopupMenu(QMenu *Menu);
    int PicBoxTag() const;
    void SetPicBoxTag(int Value);
    bool PicBoxParentColor() const { return FPicBox->ParentColor(); }
    void SetPicBoxParentColor(bool Value) { FPicBox->SetParentColor(Value); }
    bool PicBoxShowHint() const { return FPicBox->ShowHint(); }
    void SetPicBoxShowHint(bool Value) { FPicBox->SetShowHint(Value); }
    bool PicBoxParentShowHint() const { return FPicBox->ParentShowHint(); }
    void SetPicBoxParentShowHint(bool Value) { FPicBox->SetParentShowHint(Value); }
    TDragMode PicBoxDragMode() const { return FPicBox->DragSource().Mode; }
    void SetPicBoxDragMode(TDragMode Value) { FPicBox->DragSource().Mode = Value; }
    QCursor PicBoxDragCursor() const { return FPicBox->DragSource().Cursor; }
    void SetPicBoxDragCursor(const QCursor &Value) { FPicBox->DragSource().Cursor = Value; }

    // The view outside the paint box: its popup menu and dragging it onto other controls.
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *Menu) { FPopupMenu = Menu; }
    TDragMode DragMode() const { return FDragSource.Mode; }
    void SetDragMode(TDragMode Value) { FDragSource.Mode = Value; }
    QCursor DragCursor() const { return FDragSource.Cursor; }
    void SetDragCursor(const QCursor &Value) { FDragSource.Cursor = Value; }

    // Called by the paint box before (down, move, paint) or after (up) the host's handlers.
    void PicBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void PicBoxMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void PicBoxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void PicBoxPaint(QPainter &Painter);

    // Draws the progress clocks over the paint box rectangle.
    void DrawProgressClocks(QPainter &Painter);

signals:
    // Handlers of the picture's events may set another picture, empty the view or close its window
    // (a box in whose event loop the host lets it go); a change that a handler replaced stops there,
    // so OnPixelGraphicChange comes once, for the picture shown. OnPainting and OnPaint run inside
    // the paint: their handlers may not change the picture (refused) nor destroy the view (the program
    // stops with a message, rather than painting on in freed memory).
    // The size the view would take to show the picture whole; fires on every picture change.
    void OnNewAutoSize(int PGImageWidth, int PGImageHeight);
    void OnPixelGraphicChange();
    void OnPixelGraphicProgressStart(TPixelGraphic *Sender);
    void OnPixelGraphicProgressEnd(TPixelGraphic *Sender);
    void OnPixelGraphicProgress(TPixelGraphic *Sender, int Step, int Max, bool &Abort);
    void OnPainting();
    void OnPaint();
    void OnZoomFactorChange();
    void OnSelectionChange();
    void OnSelectionMade();
    // The cursor about to be shown over the view outside its children; a handler may replace it.
    void OnSetCursor(QCursor &Cursor);
    // The same over the paint box, and when a picture drag starts with the gripping hand.
    void PicBoxOnSetCursor(QCursor &Cursor);
    void PicBoxOnMouseDown(QWidget *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                           int Y);
    void PicBoxOnMouseMove(QWidget *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void PicBoxOnMouseUp(QWidget *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void PicBoxOnPaint(QWidget *Sender, QPainter &Painter);
    void PicBoxOnClick(QWidget *Sender);
    void PicBoxOnDblClick(QWidget *Sender);
    // Dragging inside the program: Source is the control the drag started from (none for drags
    // from other programs); a drag-over handler may refuse the drop by clearing Accept. Without a
    // drag-over handler nothing can be dropped. Direct connections only.
    void PicBoxOnDragOver(QWidget *Sender, QObject *Source, int X, int Y, TDragState State, bool &Accept);
    void PicBoxOnDragDrop(QWidget *Sender, QObject *Source, int X, int Y);
    void PicBoxOnStartDrag(QWidget *Sender);
    // Target is none when the drag was cancelled; X and Y are in the target's coordinates.
    void PicBoxOnEndDrag(QWidget *Sender, QObject *Target, int X, int Y);
    // The same for the view outside the paint box, in the coordinates of its client area.
    void OnDragOver(QObject *Source, int X, int Y, TDragState State, bool &Accept);
    void OnDragDrop(QObject *Source, int X, int Y);
    void OnStartDrag();
    void OnEndDrag(QObject *Target, int X, int Y);
    // Mouse events of the view outside the paint box, in the coordinates of its client area.
    void OnMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void OnMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void OnMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void OnClick();
    void OnDblClick();

protected:
    // Paints the view: margins, the (tiled, mirrored) picture or the placeholder with clocks.
    virtual void Paint(QPainter &Painter, const QRect &Clip);

    bool event(QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void scrollContentsBy(int DX, int DY) override;
    bool viewportEvent(QEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    friend class TPicBox;

    void WatchScreen(QScreen *Screen);
    void InitDragAndDrop();
    // Whether a host handles the signal: a drag-over without a handler takes no drop.
    template <class TSignal> bool Connected(TSignal Signal) const
    {
        return isSignalConnected(QMetaMethod::fromSignal(Signal));
    }
    int Border() const;
    TPGArea Area() const;
    void HookPixelGraphic(TPixelGraphic &Graphic, bool ChangeHook);
    // True, with a warning, while the view paints: the picture being drawn may not change then.
    bool RefusedWhilePainting(const char *What) const;
    void StopThread();
    void ReplacePicture(std::unique_ptr<TPixelGraphic> Graphic);
    void Relayout(bool MarkStale);
    void MarkStale();
    void AdvanceGeneration();
    void ReleaseDisplayCopy();
    void PlacePicBox();
    void ApplyScrollBars(const TPGPlacement &Placement, int Width, int Height);
    QRect PicBoxRect() const;

    // Display copy.
    bool UpdateDisplayCopy();
    // The part of the paint box a scaled copy covers (its own coordinates, before mirroring): the
    // whole box, or past the size bound the part in view; none when the copy is built as in fast
    // mode.
    std::optional<QRect> ScaledCopyPart() const;
    void StartBuild(const std::optional<QRect> &Part, bool SizeDiffers);
    void DisplayCopyReady(std::unique_ptr<TPixelGraphic> Graphic);
    void DisplayCopyProgress(int Stage, int Percent);

    // Selection.
    void UpdateCursor(QWidget *Over, const QPoint &Pos);
    QCursor PicBoxCursorAt(const QPoint &Q) const;
    int HandleAt(const QPoint &P) const;
    TRect HandleRect(int DragState) const;
    void SelectFromAnchor(int X, int Y);
    void InvalidateFrameStrips();
    void AutoScrollTick();
    void AnimateSelection();
    void MakeSelectionBrushes();
    void DrawSelectionFrame(QPainter &Painter);
    QRegion FrameRegion() const;

    TPicBox *FPicBox;
    // Shared so that an operation that runs the event loop (a writer's warning box) can keep the
    // picture it works on alive when the picture is replaced meanwhile.
    std::shared_ptr<TPixelGraphic> FPicture;
    // Advances at every replacement of the picture by the host or a load (not by its reduced copy).
    std::uint64_t FPictureSerial = 0;
    std::unique_ptr<TPixelGraphic> FDisplayCopy;
    bool FDisplayCopyStale = false;
    int FDisplayCopyWidth = 0, FDisplayCopyHeight = 0;
    // What the latest build covers (see ScaledCopyPart), and the part it holds when not the whole.
    std::optional<QRect> FBuildPart;
    QRect FBuildPlacedPart;
    // The part of the paint box the copy held covers; null when the whole.
    QRect FDisplayCopyPart;
    std::unique_ptr<TCreatePaintPGThread> FThread;
    // Every build and every change that makes a running build useless advances the generation; a
    // result that arrives with an older one is freed unseen.
    std::uint64_t FGeneration = 0;
    bool FBuildPending = false;
    // The last build failed; the picture is shown directly until something makes the copy stale.
    bool FBuildFailed = false;
    // The picture is a reduced copy that replaced the loaded one; it is not reduced again.
    bool FReduced = false;
    bool FInPaint = false;
    // Advances at every layout, so one that a handler's change overtook knows it is stale.
    std::uint64_t FLayoutSerial = 0;
    int FPictureWidth = 0, FPictureHeight = 0;
    bool FArranging = false;
    double FEffectiveZoom = 1.0;
    int FProgressStage = 1, FProgressPercent = 0;
    // The running build has reported progress: its clocks also turn over a copy kept on screen.
    bool FProgressReported = false;
    // The paint box's place in the scrolled area (unscrolled coordinates).
    int FBoxLeft = 0, FBoxTop = 0;
    int FClientWidth = 0, FClientHeight = 0;

    bool FAutoSize = false;
    TPGAutoSizeLimits FLimits;
    TStretch FStretch = sNeverKAR;
    double FZoomFactor = 1.0;
    bool FCenter = false;
    bool FRearrangeAlways = false;
    TTiling FTiling = tNone;
    bool FFlipHorizontal = false, FFlipVertical = false;
    TStretchMode FStretchMode = smFast;
    bool FAutoScroll = true;

    bool FDither = true;
    std::uint8_t FDitherErrorLimit = 32;
    bool FDitherErrorLimitAuto = true;
    bool FDitherErrorLimitSoft = true;
    bool FRGBWeighting = true;
    TPalette8BitSys24BitGraphic FPalette8BitSys24BitGraphic = pOptimized252Sys16;
    TPalette8BitSys8BitGraphic FPalette8BitSys8BitGraphic = pOptimized252Sys16;
    bool FAllow24BitStretch = false;

    std::string FFileName;
    TColor FBackGroundColor = 0;
    TPGWarningAction FReadWarningAction = pgwaOKCancelBox;
    TPGWarningAction FSaveColorResWarningAction = pgwaOKCancelBox;
    bool FShowHourGlass = true;
    bool FUseThread = true;
    bool FKeepOldPaintPixelGraphic = false;
    bool FReduceOnLoad = false;

    bool FProgressClockVisible = true;
    bool FProgress5Clocks = true;
    QColor FProgressClockBkColor;
    QColor FProgressClockLineColor;

    QCursor FPicBoxCursor;
    QColor FPicBoxFrameColor;
    QMetaObject::Connection FScreenConnection;
    QPointer<QMenu> FPopupMenu;
    TPGDragSource FDragSource;
    bool FClickPending = false;
    QPointer<QObject> FDragOverSource;
    QPoint FDragOverPos;

    TActionMode FActionMode = amMoveImage;
    bool FSelection = false;
    int FSelectionLeft = 0, FSelectionTop = 0, FSelectionWidth = 1, FSelectionHeight = 1;
    TColor FSelectionColor1 = RGB(255, 255, 255);
    TColor FSelectionColor2 = RGB(255, 0, 0);
    int FDragState = 0;
    QPoint FDragStart;
    QPoint FGrabOffset;
    QPoint FAnchor;
    int FPatternPhase = 0;
    std::array<QBrush, 8> FSelectionBrushes;
    bool FBrushesMade = false;
    std::unique_ptr<QTimer> FSelectionTimer;
    std::unique_ptr<QTimer> FAutoScrollTimer;
};
