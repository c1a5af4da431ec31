/*
 * Shows a preview printer's recorded pages in a scrolling view and handles paging, zooming,
 * panning and printing. The paging and zoom controls change the current page or the zoom entry;
 * ScrollBox1Resize sizes the page panels for the entry and PBPaint plays the pages into them.
 * Paint and mouse events of the page boxes arrive through eventFilter, as do resizes of the view.
 * FZoomFactor goes both ways: a layout reads it for the Custom entry and writes back the zoom it
 * settled on. Printer must be set before a layout, which does nothing without it.
 */
#include "PrevForm.h"
#include "ui_PrevForm.h"

#include "Gopage.h"
#include "PrevPrinter.h"
#include "platform/screen/ScreenInfo.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusTipEvent>

#include <algorithm>
#include <cmath>

namespace {

// PreviewZoom reads step n for entry n + 3, so entry 6 is 100%; the items of ZoomBox have to keep
// this order.
constexpr double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// A magnifying glass, the zoom tool's glyph and cursor; Plus adds a plus sign in the lens.
QPixmap Magnifier(int Size)
{
    QPixmap Glyph(Size, Size);
    Glyph.fill(Qt::transparent);
    QPainter Painter(&Glyph);
    Painter.setRenderHint(QPainter::Antialiasing);
    const double Lens = Size * 0.6;
    Painter.setPen(QPen(Qt::black, Size / 10.0));
    Painter.setBrush(Qt::white);
    Painter.drawEllipse(QRectF(1, 1, Lens, Lens));
    Painter.setPen(QPen(Qt::black, Size / 6.0, Qt::SolidLine, Qt::RoundCap));
    Painter.drawLine(QPointF(Lens * 0.95, Lens * 0.95), QPointF(Size - 2, Size - 2));
    Painter.setPen(QPen(Qt::black, Size / 16.0 + 1));
    const QPointF Centre(1 + Lens / 2, 1 + Lens / 2);
    Painter.drawLine(Centre - QPointF(Lens / 4, 0), Centre + QPointF(Lens / 4, 0));
    Painter.drawLine(Centre - QPointF(0, Lens / 4), Centre + QPointF(0, Lens / 4));
    return Glyph;
}

// The zoom cursor: the lens is the hot spot.
const QCursor &ZoomCursor()
{
    // The lens of a 32 pixel glass is 19.2 across and starts at 1, so its centre is 10.6, rounded
    // to 11. Being local, the cursor is made on first use, when the application object its pixmap
    // needs exists.
    static const QCursor Cursor(Magnifier(32), 11, 11);
    return Cursor;
}

// Four arrows across each other: the hand tool's glyph.
QPixmap PanGlyph(int Size)
{
    QPixmap Glyph(Size, Size);
    Glyph.fill(Qt::transparent);
    QPainter Painter(&Glyph);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(Qt::black, 1.5));
    const double M = Size / 2.0, E = 2, A = Size / 5.0;
    Painter.drawLine(QPointF(E, M), QPointF(Size - E, M));
    Painter.drawLine(QPointF(M, E), QPointF(M, Size - E));
    QPainterPath Heads;
    for (const auto &[Tip, Dx, Dy] :
         {std::tuple{QPointF(E, M), 1.0, 0.0}, std::tuple{QPointF(Size - E, M), -1.0, 0.0},
          std::tuple{QPointF(M, E), 0.0, 1.0}, std::tuple{QPointF(M, Size - E), 0.0, -1.0}}) {
        // Dx and Dy point from the tip back along the shaft. Each barb ends A back and A / 1.5 to
        // one side: at size 16 the left tip (2, 8) gets barbs at about (5.2, 10.1) and (5.2, 5.9).
        Heads.moveTo(Tip + QPointF(Dx * A + Dy * A / 1.5, Dy * A + Dx * A / 1.5));
        Heads.lineTo(Tip);
        Heads.lineTo(Tip + QPointF(Dx * A - Dy * A / 1.5, Dy * A - Dx * A / 1.5));
    }
    Painter.drawPath(Heads);
    return Glyph;
}

// A page outline; Wide adds arrows across it for fitting the width.
QPixmap PageGlyph(int Size, bool Wide)
{
    QPixmap Glyph(Size, Size);
    Glyph.fill(Qt::transparent);
    QPainter Painter(&Glyph);
    Painter.setPen(QPen(Qt::black, 1));
    Painter.setBrush(Qt::white);
    const int W = Size * 5 / 8, H = Size - 3;
    Painter.drawRect((Size - W) / 2, 1, W, H);
    if (Wide) {
        const int Y = Size / 2;
        Painter.drawLine(1, Y, Size - 2, Y);
        Painter.drawLine(1, Y, 4, Y - 3);
        Painter.drawLine(1, Y, 4, Y + 3);
        Painter.drawLine(Size - 2, Y, Size - 5, Y - 3);
        Painter.drawLine(Size - 2, Y, Size - 5, Y + 3);
    }
    return Glyph;
}

// One side of the page on the screen, in screen pixels.
int PreviewPageSide(int ScreenDpi, double Zoom, int PageSide, int PrinterDpi)
{
    // 5100 pixels at 600 dpi, at zoom 0.5 on a 96 dpi screen, give 408. Truncating keeps a fitted
    // page from growing past the view, and the minimum of 1 keeps PB1MouseDown from dividing by
    // zero.
    return std::max(1, int(std::trunc(ScreenDpi * Zoom * PageSide / PrinterDpi)));
}

} // namespace

// The 20 pixels taken off are the 10 pixel borders ScrollBox1Resize leaves around a page. A view
// 1076 high at 96 dpi gives (1076 - 20) / 96 = 11 inches, so an 11 inch page gets zoom 1.0. An
// entry outside the list keeps Current.
double PreviewZoom(int Entry, double Current, int ClientWidth, int ClientHeight, int ScreenDpi, int PageWidth,
                   int PageHeight, int DpiX, int DpiY)
{
    switch (Entry) {
    case 0:
        return (ClientHeight - 20) / double(ScreenDpi) / (double(PageHeight) / DpiY);
    case 1:
        return (ClientWidth - 20) / double(ScreenDpi) / (double(PageWidth) / DpiX);
    case 2:
        return Current;
    default:
        return Entry >= 3 && Entry < 3 + int(std::size(kZoomSteps)) ? kZoomSteps[Entry - 3] : Current;
    }
}

TPreviewForm::TPreviewForm(QWidget *Parent) : QDialog(Parent), ui(new Ui::PreviewForm)
{
    ui->setupUi(this);
    DrawGlyphs();
    // A button group is exclusive, so the checked state of one button of a pair is enough to tell
    // the choice, and checking one in code unchecks the other.
    auto *Tools = new QButtonGroup(this);
    Tools->addButton(ui->ZoomCursorBut);
    Tools->addButton(ui->HandCursorBut);
    auto *Pages = new QButtonGroup(this);
    Pages->addButton(ui->OnePageBut);
    Pages->addButton(ui->TwoPageBut);

    ui->ScrollBox1->setBackgroundRole(QPalette::Button);
    ui->ContainPanel->setAutoFillBackground(true);
    ui->ContainPanel->setBackgroundRole(QPalette::Dark);
    for (QWidget *Box : {ui->PB1, ui->PB2}) {
        Box->setAutoFillBackground(true);
        Box->setBackgroundRole(QPalette::Base);
        Box->installEventFilter(this);
    }
    ui->ScrollBox1->viewport()->installEventFilter(this);

    // QComboBox emits activated for the user's choice only. Code that sets the entry must
    // therefore ask for the layout itself.
    connect(ui->ZoomBox, &QComboBox::activated, this, &TPreviewForm::ZoomBoxChange);
    connect(ui->FitPageBut, &QToolButton::clicked, this, &TPreviewForm::FitPageButClick);
    connect(ui->FitWidthBut, &QToolButton::clicked, this, &TPreviewForm::FitWidthButClick);
    connect(ui->TwoPageBut, &QToolButton::clicked, this, &TPreviewForm::TwoPageButClick);
    connect(ui->OnePageBut, &QToolButton::clicked, this, &TPreviewForm::OnePageButClick);
    connect(ui->GridBut, &QToolButton::clicked, this, &TPreviewForm::GridButClick);
    connect(ui->ZoomCursorBut, &QToolButton::clicked, this, &TPreviewForm::ZoomCursorButClick);
    connect(ui->HandCursorBut, &QToolButton::clicked, this, &TPreviewForm::HandCursorButClick);
    connect(ui->PrintBut, &QToolButton::clicked, this, &TPreviewForm::PrintButClick);
    connect(ui->NextPageBut, &QToolButton::clicked, this, &TPreviewForm::NextPageButClick);
    connect(ui->NextPageSpeed, &QToolButton::clicked, this, &TPreviewForm::NextPageButClick);
    connect(ui->PrevPageBut, &QToolButton::clicked, this, &TPreviewForm::PrevPageButClick);
    connect(ui->PrevPageSpeed, &QToolButton::clicked, this, &TPreviewForm::PrevPageButClick);
    connect(ui->FirstPageSpeed, &QToolButton::clicked, this, &TPreviewForm::FirstPageSpeedClick);
    connect(ui->LastPageSpeed, &QToolButton::clicked, this, &TPreviewForm::LastPageSpeedClick);
    connect(ui->PageNumSpeed, &QToolButton::clicked, this, &TPreviewForm::PageNumSpeedClick);
    connect(ui->CloseBut, &QToolButton::clicked, this, &QDialog::reject);

    // FormCreate: the first zoom entry, the zoom tool.
    ui->ZoomBox->setCurrentIndex(0);
    setWindowState(Qt::WindowNoState);
    SetTool(true);
}

// Defined here because unique_ptr needs the complete Ui::PreviewForm, which the header only
// declares.
TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::DrawGlyphs()
{
    ui->ZoomCursorBut->setIcon(Magnifier(16));
    ui->HandCursorBut->setIcon(PanGlyph(16));
    ui->FitPageBut->setIcon(PageGlyph(16, false));
    ui->FitWidthBut->setIcon(PageGlyph(16, true));
    ui->FirstPageSpeed->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    ui->PrevPageSpeed->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    ui->NextPageSpeed->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    ui->LastPageSpeed->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
}

// Looks the button up by object name, so callers such as CreatePreviewForm need not know the Ui
// class; null when no tool button has that name.
QToolButton *TPreviewForm::Tool(const char *Name) const
{
    return findChild<QToolButton *>(QString::fromLatin1(Name));
}

QLabel *TPreviewForm::Label(const char *Name) const
{
    return findChild<QLabel *>(QString::fromLatin1(Name));
}

QComboBox *TPreviewForm::ZoomBox() const
{
    return ui->ZoomBox;
}

QScrollArea *TPreviewForm::ScrollBox1() const
{
    return ui->ScrollBox1;
}

QWidget *TPreviewForm::PagePanel(int Index) const
{
    return Index == 0 ? ui->PagePanel : ui->PagePanel2;
}

int TPreviewForm::PageCount() const
{
    return Printer ? Printer->PageCount() : 0;
}

// Only stores the zoom and selects Custom; the caller has to lay out afterwards. Under entry 2 the
// layout takes FZoomFactor as it is, where a fitting entry would overwrite it.
void TPreviewForm::SetCustomZoom(double Zoom)
{
    FZoomFactor = Zoom;
    SelectZoomEntry(2);
}

void TPreviewForm::SelectZoomEntry(int Entry)
{
    // Choosing an entry in code is not the user's change.
    ui->ZoomBox->setCurrentIndex(Entry);
}

void TPreviewForm::showEvent(QShowEvent *Event)
{
    // A spontaneous show comes from the window system, as on restoring a minimised window; it must
    // not send the user back to the first page.
    QDialog::showEvent(Event);
    if (!Event->spontaneous())
        FormShow();
}

bool TPreviewForm::event(QEvent *Event)
{
    // The hint of the control under the mouse reaches the window as a status tip; it is shown in
    // the window's own status panel, so no application-wide handler is replaced while it is up.
    if (Event->type() == QEvent::StatusTip) {
        ui->HintLabel->setText(static_cast<QStatusTipEvent *>(Event)->tip());
        return true;
    }
    return QDialog::event(Event);
}

void TPreviewForm::FormShow()
{
    ShowPage(0);
    UpdateButtons();
    setWindowTitle(QStringLiteral("Morvane Preview"));
    FitPageButClick();
}

// Index counts from 0 and is not checked here. The repaint is only scheduled, and PBPaint reads
// FCurrentPage when it comes.
void TPreviewForm::ShowPage(int Index)
{
    FCurrentPage = Index;
    ui->CurPageLabel->setText(QStringLiteral("Page %1 of %2").arg(Index + 1).arg(PageCount()));
    ui->PB1->update();
    ui->PB2->update();
}

// The disabled buttons are what keeps the paging slots in range, as those step without a check; so
// this has to follow each change of page. On index 4 of 5 pages, 4 + 1 < 5 fails and the forward
// buttons go off.
void TPreviewForm::UpdateButtons()
{
    const bool Next = FCurrentPage + 1 < PageCount();
    const bool Prev = FCurrentPage > 0;
    for (QToolButton *Button : {ui->NextPageBut, ui->NextPageSpeed, ui->LastPageSpeed})
        Button->setEnabled(Next);
    for (QToolButton *Button : {ui->PrevPageBut, ui->PrevPageSpeed, ui->FirstPageSpeed})
        Button->setEnabled(Prev);
    ui->PageNumSpeed->setEnabled(PageCount() > 1);
}

void TPreviewForm::NextPageButClick()
{
    ShowPage(FCurrentPage + 1);
    UpdateButtons();
}

void TPreviewForm::PrevPageButClick()
{
    ShowPage(FCurrentPage - 1);
    UpdateButtons();
}

void TPreviewForm::FirstPageSpeedClick()
{
    ShowPage(0);
    UpdateButtons();
}

void TPreviewForm::LastPageSpeedClick()
{
    ShowPage(PageCount() - 1);
    UpdateButtons();
}

void TPreviewForm::PageNumSpeedClick()
{
    // The dialog lets the event loop turn, in which the window that hosts this one may go, and this
    // window and the dialog with it: the dialog is not kept on the stack, and a window gone is left.
    const QPointer<TPreviewForm> Self(this);
    const QPointer<TGoPageForm> GoPage = new TGoPageForm(this);
    // The spin box clamps a value to its range, so the maximum goes in before the current page.
    GoPage->PageNum()->setMaximum(PageCount());
    GoPage->PageNum()->setValue(FCurrentPage + 1);
    // A copy, since ExecDialog is a member and would be destroyed while running if this window
    // went.
    const std::function<int(QDialog *)> Exec = ExecDialog;
    const int Result = Exec ? Exec(GoPage) : GoPage->exec();
    if (!Self || !GoPage)
        return;
    // The dialog counts pages from 1; the value is read before the dialog is deleted.
    const int Page = GoPage->PageNum()->value();
    delete GoPage.data();
    if (Result != QDialog::Accepted)
        return;
    ShowPage(Page - 1);
    UpdateButtons();
}

// The view is refreshed even after a cancelled dialog. A new layout may change the number of
// pages, so the current one is clamped: index 9 becomes 6 when 7 pages are left, and 0 when none
// are.
void TPreviewForm::PrintButClick()
{
    if (!Printer)
        return;
    const QPointer<TPreviewForm> Self(this);
    Printer->PrintDialogAndPrint(this);
    if (!Self)
        return;
    // Printing on other paper lays the pages out again for it; the preview shows them as printed.
    ShowPage(std::clamp(FCurrentPage, 0, std::max(0, PageCount() - 1)));
    UpdateButtons();
    // Other paper means other page sizes, so the panels are laid out again too.
    ZoomBoxChange();
}

void TPreviewForm::GridButClick()
{
    ui->PB1->update();
    ui->PB2->update();
}

// Changes the cursor only; the mouse handler asks HandCursorBut which tool is active.
void TPreviewForm::SetTool(bool Zoom)
{
    for (QWidget *Box : {ui->PB1, ui->PB2})
        Box->setCursor(Zoom ? ZoomCursor() : QCursor(Qt::PointingHandCursor));
}

void TPreviewForm::ZoomCursorButClick()
{
    SetTool(true);
}

void TPreviewForm::HandCursorButClick()
{
    SetTool(false);
}

void TPreviewForm::ZoomBoxChange()
{
    // The first layout may bring scroll bars in or take them away; the second fits what is left.
    ScrollBox1Resize();
    ScrollBox1Resize();
}

void TPreviewForm::FitPageButClick()
{
    SelectZoomEntry(0);
    ZoomBoxChange();
}

void TPreviewForm::FitWidthButClick()
{
    SelectZoomEntry(1);
    ZoomBoxChange();
}

void TPreviewForm::TwoPageButClick()
{
    // Fitting the page has to be selected first: under any other entry ScrollBox1Resize checks
    // OnePageBut again and the second page would not appear.
    SelectZoomEntry(0);
    ScrollBox1Resize();
}

void TPreviewForm::OnePageButClick()
{
    SelectZoomEntry(0);
    ScrollBox1Resize();
}

// Chooses zoom and scroll bars together, then sizes and centres the panels. It runs for zoom
// changes and for each resize of the view, and returns at once when its own bar changes cause that
// resize.
void TPreviewForm::ScrollBox1Resize()
{
    if (!Printer || FLayingOut)
        return;
    // No current item gives -1, which is treated as fitting the page.
    const int Entry = std::max(0, ui->ZoomBox->currentIndex());
    ui->FitPageBut->setChecked(Entry == 0);
    ui->FitWidthBut->setChecked(Entry == 1);
    const int ScreenDpi = ScreenInfo().LogicalDpi();
    const TPreviewPrinter &P = *Printer;
    QScrollArea *Box = ui->ScrollBox1;
    // The scroll bars are decided here, not left to the scroll area: a fitted page depends on the
    // view's size, and a bar that appears shrinks the view, shrinks the page and so removes itself
    // again, for ever. Each choice of bars is tried against the whole area, and the first whose
    // page needs no bar beyond it is kept, so the same area always gives the same layout.
    const QSize Area = Box->contentsRect().size();
    const QSize Bars(Box->verticalScrollBar()->sizeHint().width(),
                     Box->horizontalScrollBar()->sizeHint().height());
    double Zoom = FZoomFactor;
    int Width = 1;
    int Height = 1;
    bool NeedAcross = true;
    bool NeedDown = true;
    bool Fits = false;
    // Fitting the width in an area 852 by 600 with 16 pixel bars, page 8.5 by 11 inches at 96 dpi:
    // without bars the page is 1076 high and fails. With a vertical bar the view is 836 wide, the
    // zoom 1.0 and the page 816 by 1056, which needs only that bar, so it is kept.
    for (const auto &[Across, Down] :
         {std::pair(false, false), std::pair(false, true), std::pair(true, false)}) {
        const QSize View(Area.width() - (Down ? Bars.width() : 0),
                         Area.height() - (Across ? Bars.height() : 0));
        Zoom = PreviewZoom(Entry, FZoomFactor, View.width(), View.height(), ScreenDpi, P.PageWidth(),
                           P.PageHeight(), P.PixelsPerInchX(), P.PixelsPerInchY());
        Height = PreviewPageSide(ScreenDpi, Zoom, P.PageHeight(), P.PixelsPerInchY());
        Width = PreviewPageSide(ScreenDpi, Zoom, P.PageWidth(), P.PixelsPerInchX());
        // Fitting the page looks at the height alone, so two pages side by side can still be too
        // wide for the view.
        NeedAcross = Width + 20 + (Entry == 0 && ui->TwoPageBut->isChecked() ? Width + 20 : 0) > View.width();
        NeedDown = Height + 20 > View.height();
        // A tried bar may turn out not to be needed, because the page shrank with the view. The
        // try is still kept; that is the case that would otherwise flip for ever.
        Fits = (!NeedAcross || Across) && (!NeedDown || Down);
        if (Fits)
            break;
    }
    if (!Fits) {
        NeedAcross = NeedDown = true;
        // Both bars: the fitted sizes were worked out against the view less both.
        Zoom = PreviewZoom(Entry, FZoomFactor, Area.width() - Bars.width(), Area.height() - Bars.height(),
                           ScreenDpi, P.PageWidth(), P.PageHeight(), P.PixelsPerInchX(), P.PixelsPerInchY());
        // The loop left the sizes of its last try, which had a horizontal bar only.
        Height = PreviewPageSide(ScreenDpi, Zoom, P.PageHeight(), P.PixelsPerInchY());
        Width = PreviewPageSide(ScreenDpi, Zoom, P.PageWidth(), P.PixelsPerInchX());
    }
    {
        // Setting the bars resizes the view at once; that resize must not lay out again midway.
        const QScopedValueRollback Guard(FLayingOut, true);
        // The policies follow what the page needs, not what was tried, so a bar that proved
        // needless stays off and the slightly smaller page is centred.
        Box->setHorizontalScrollBarPolicy(NeedAcross ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        Box->setVerticalScrollBarPolicy(NeedDown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    // Read only now, since the new policies have just changed the size of the viewport.
    const QSize Client = Box->viewport()->size();
    // Two pages side by side only when fitting the page.
    if (Entry != 0)
        ui->OnePageBut->setChecked(true);
    // Read after OnePageBut was checked above, which unchecks TwoPageBut for the other entries.
    const bool Two = ui->TwoPageBut->isChecked();

    ui->PagePanel->resize(Width, Height);
    ui->PB1->setGeometry(0, 0, Width, Height);
    ui->PagePanel2->setVisible(Two);
    ui->PagePanel2->resize(Width, Height);
    ui->PB2->setGeometry(0, 0, Width, Height);

    // Borders of 10 outside and a gap of 20 between: two pages take 10 + Width + 20 + Width + 10.
    const int Across = Width + 20 + (Two ? Width + 20 : 0);
    // The container covers at least the view less one pixel, which gives a small page room to be
    // centred in.
    const int ContainHeight = std::max(Height + 20, Client.height() - 1);
    const int ContainWidth = std::max(Across, Client.width() - 1);
    ui->ContainPanel->resize(ContainWidth, ContainHeight);
    const int Top = Height + 20 < ContainHeight ? ContainHeight / 2 - Height / 2 : 10;
    // Two pages 300 wide take 640; in a container of 1000 the first starts at 500 - 310 = 190 and
    // the second at 510, leaving 190 on the right as well.
    const int Left = Across < ContainWidth ? ContainWidth / 2 - (Across - 20) / 2 : 10;
    ui->PagePanel->move(Left, Top);
    ui->PagePanel2->move(Left + Width + 20, Top);

    // Kept for fitted entries too, so a click with the zoom tool goes on from the zoom on screen.
    FZoomFactor = Zoom;
    ui->ZoomLabel->setText(QString::number(std::llround(Zoom * 100)) + '%');
}

bool TPreviewForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ui->ScrollBox1->viewport()) {
        if (Event->type() == QEvent::Resize)
            ScrollBox1Resize();
        // The event is only watched; the view must still handle it itself.
        return false;
    }
    if (Watched == ui->PB1 || Watched == ui->PB2) {
        switch (Event->type()) {
        case QEvent::Paint:
            PBPaint(ui->PB1 == Watched ? ui->PB1 : ui->PB2, Watched == ui->PB1 ? 0 : 1);
            // Qt has filled the box with its Base background before sending the paint event, so
            // consuming the event keeps the white sheet.
            return true;
        case QEvent::MouseButtonPress:
            if (Watched == ui->PB1)
                PB1MouseDown(static_cast<QMouseEvent *>(Event));
            // Presses on the second page are consumed without effect; zooming and panning start on
            // the first page only.
            return true;
        case QEvent::MouseMove:
            if (Watched == ui->PB1)
                PB1MouseMove(static_cast<QMouseEvent *>(Event));
            return true;
        case QEvent::MouseButtonRelease:
            if (Watched == ui->PB1)
                PB1MouseUp(static_cast<QMouseEvent *>(Event));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Offset 0 is the current page, 1 the one after it. Past the last page the box stays blank. A
// painter may open on a widget only during its paint event, so this is called from there.
void TPreviewForm::PBPaint(QWidget *Box, int Offset)
{
    if (!Printer)
        return;
    if (Offset == 1 && !ui->TwoPageBut->isChecked())
        return;
    const int Index = FCurrentPage + Offset;
    if (Index < 0 || Index >= Printer->PageCount())
        return;
    QPainter Painter(Box);
    Printer->PlayPage(Painter, Index, Box->rect());
    if (!ui->GridBut->isChecked())
        return;
    // A line every inch of the printer's page, scaled with the page.
    const TPreviewPrinter &P = *Printer;
    // PlayPage has restored the painter, so this scale starts afresh and the grid can be drawn in
    // printer pixels: a box 408 wide for a page of 5100 scales by 0.08, and the inch at 600 falls
    // on 48.
    Painter.scale(double(Box->width()) / P.PageWidth(), double(Box->height()) / P.PageHeight());
    QPen Silver(QColor(192, 192, 192));
    // A cosmetic pen ignores the scale, so the lines keep their width on screen at each zoom.
    Silver.setCosmetic(true);
    Painter.setPen(Silver);
    // A page 5100 wide at 600 dpi gets 8 lines, at 600 to 4800; the last half inch has none.
    for (int I = 1; I <= P.PageWidth() / P.PixelsPerInchX(); ++I) {
        const int X = int(std::lround(I * double(P.PixelsPerInchX())));
        Painter.drawLine(X, 0, X, P.PageHeight());
    }
    for (int J = 1; J <= P.PageHeight() / P.PixelsPerInchY(); ++J) {
        const int Y = int(std::lround(J * double(P.PixelsPerInchY())));
        Painter.drawLine(0, Y, P.PageWidth(), Y);
    }
}

void TPreviewForm::PB1MouseDown(QMouseEvent *Event)
{
    const QPoint At = Event->position().toPoint();
    // The hand tool starts a drag with whichever button was pressed and never zooms.
    if (ui->HandCursorBut->isChecked()) {
        FPanStartX = At.x();
        FPanStartY = At.y();
        FPanning = true;
        return;
    }
    // The limit is tested before the step, so 4.0 still goes to 6.0 and the next click leaves it
    // there. The right button's factor of 2/3 undoes one left click.
    if (Event->button() == Qt::LeftButton) {
        // At the limit the zoom stays, but the view still turns Custom and centres the point.
        if (FZoomFactor < 4.5)
            FZoomFactor *= 1.5;
    } else if (Event->button() == Qt::RightButton) {
        if (FZoomFactor > 0.14)
            FZoomFactor *= 2.0 / 3.0;
    } else {
        return;
    }
    // Taken before the layout resizes the panel; the ratio of new to old size tells where the
    // clicked point went.
    const QSize Old = ui->PagePanel->size();
    // Without Custom, a fitting entry would work out its own zoom and discard the one just set.
    SelectZoomEntry(2);
    ScrollBox1Resize();
    // The clicked point comes to the middle of the view.
    const QSize New = ui->PagePanel->size();
    // A click at 600 on a page grown from 1000 to 1500 is now at 900; in a box 800 wide the bar
    // goes to 500. Near an edge the scroll bar clamps the value.
    ui->ScrollBox1->horizontalScrollBar()->setValue(
        int(std::trunc(double(New.width()) * At.x() / Old.width())) - ui->ScrollBox1->width() / 2);
    ui->ScrollBox1->verticalScrollBar()->setValue(
        int(std::trunc(double(New.height()) * At.y() / Old.height())) - ui->ScrollBox1->height() / 2);
}

void TPreviewForm::PB1MouseMove(QMouseEvent *Event)
{
    if (!FPanning)
        return;
    const QPoint At = Event->position().toPoint();
    QScrollBar *Across = ui->ScrollBox1->horizontalScrollBar();
    QScrollBar *Down = ui->ScrollBox1->verticalScrollBar();
    // Positions are relative to the page box, which moves as the view scrolls, so the start point
    // stays fixed. Grabbed at 100 and dragged to 90, the bar gains 10, the page follows and the
    // pointer is over 100 again.
    Across->setValue(Across->value() + FPanStartX - At.x());
    Down->setValue(Down->value() + FPanStartY - At.y());
}

void TPreviewForm::PB1MouseUp(QMouseEvent *)
{
    // Releasing any button ends the drag.
    FPanning = false;
}
