#include "tools/controls/mcToolTip.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

THintWindow::THintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
{
    // A hint may lie over the control it explains (the font preview over the list): the pointer's
    // moves and clicks there belong to that control.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFont(QApplication::font("QToolTip"));
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, Pal.color(QPalette::ToolTipBase));
    Pal.setColor(QPalette::WindowText, Pal.color(QPalette::ToolTipText));
    setPalette(Pal);
}

THintWindow *CreatePlainHintWindow()
{
    return new THintWindow;
}

QRect THintWindow::CalcHintRect(int MaxWidth, const QString &Text)
{
    PrepareFont();
    const QRect Bounds = fontMetrics().boundingRect(QRect(0, 0, MaxWidth, 0),
                                                    Qt::AlignLeft | Qt::TextWordWrap, Text);
    // Two pixels of margin each side and a one-pixel frame, as the hint windows have.
    return QRect(0, 0, Bounds.width() + 6, Bounds.height() + 4);
}

void THintWindow::ActivateHint(const QRect &Rect, const QString &Text)
{
    FText = Text;
    setGeometry(Rect);
    show();
    update();
}

void THintWindow::paintEvent(QPaintEvent *)
{
    PrepareFont();
    QPainter P(this);
    P.fillRect(rect(), palette().color(QPalette::Window));
    P.setPen(palette().color(QPalette::WindowText));
    P.drawRect(rect().adjusted(0, 0, -1, -1));
    P.setFont(font());
    P.drawText(rect().adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::TextWordWrap, FText);
}

QFont &HintFont()
{
    static QFont Font;
    return Font;
}

THintWindow *TmcToolTip::Create()
{
    return new TmcToolTip;
}

void TmcToolTip::PrepareFont()
{
    setFont(HintFont());
}

THintManager &THintManager::Instance()
{
    static THintManager Manager;
    return Manager;
}

THintManager::THintManager()
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &THintManager::ShowHint);
}

void THintManager::SetHintWindowClass(THintWindowClass Value)
{
    // No class keeps the one there is: a hint always has a window to show in.
    if (!Value || Value == FClass)
        return;
    FClass = Value;
    CancelHint();
}

void THintManager::ActivateHint(QWidget *Control, const QString &Hint, const QPoint &Global)
{
    if (Control != FControl) {
        // A hint never outlives its control.
        disconnect(FControlGone);
        if (Control)
            FControlGone = connect(Control, &QObject::destroyed, this, &THintManager::CancelHint);
    }
    FControl = Control;
    FHint = Hint;
    FPos = Global;
    FTimer.stop();
    if (Hint.isEmpty()) {
        CancelHint();
        return;
    }
    if (FPause <= 0 || FWindow)
        ShowHint(); // a hint already shown changes at once, as moving between hinted items does
    else
        FTimer.start(FPause);
}

void THintManager::CancelHint()
{
    FTimer.stop();
    if (FWindow) {
        FWindow->hide();
        FWindow->deleteLater();
        FWindow.clear();
    }
}

void THintManager::ShowHint()
{
    if (!FControl || FHint.isEmpty())
        return;
    if (!FWindow)
        FWindow = FClass();
    QRect Rect = FWindow->CalcHintRect(400, FHint);
    // Below the pointer's hot spot, kept on the pointer's screen.
    Rect.moveTopLeft(FPos + QPoint(0, 20));
    if (const QScreen *Screen = QGuiApplication::screenAt(FPos)) {
        const QRect Desk = Screen->availableGeometry();
        if (Rect.right() > Desk.right())
            Rect.moveRight(Desk.right());
        if (Rect.bottom() > Desk.bottom())
            Rect.moveBottom(FPos.y() - 4);
        if (Rect.left() < Desk.left())
            Rect.moveLeft(Desk.left());
    }
    FWindow->ActivateHint(Rect, FHint);
}
