/*
 * Paints the start-up window and runs its life on one single-shot timer: the constructor sets it
 * up, showing the window starts it, and its timeout clears frmSplashForm and closes the window.
 */
#include "SplashForm.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TfrmSplashForm *frmSplashForm = nullptr;

TfrmSplashForm::TfrmSplashForm(QWidget *Parent)
    : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FTimer(new QTimer(this))
{
    setObjectName("frmSplashForm");
    // Closing deletes the object, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program at once, even while the splash is still up.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(596, 147);
    // On a 1920 x 1080 screen at 0, 0 this gives 959 - 297 = 662 and 539 - 73 = 466.
    if (const QScreen *Screen = QGuiApplication::primaryScreen())
        move(Screen->geometry().center() - rect().center());
    FTimer->setInterval(2000);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TfrmSplashForm::Timer1Timer);
}

void TfrmSplashForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    FTimer->start();
}

void TfrmSplashForm::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    QLinearGradient Sky(0, 0, 0, height());
    Sky.setColorAt(0, QColor(20, 40, 90));
    Sky.setColorAt(1, QColor(70, 120, 190));
    Painter.fillRect(rect(), Sky);
    QFont Title = font();
    Title.setPixelSize(56);
    Title.setBold(true);
    Painter.setFont(Title);
    Painter.setPen(Qt::white);
    // The rectangle moves up 20 pixels whole, leaving room for the line below.
    Painter.drawText(rect().adjusted(0, -20, 0, -20), Qt::AlignCenter, "Morvane");
    QFont Line = font();
    Line.setPixelSize(14);
    Painter.setFont(Line);
    Painter.drawText(rect().adjusted(0, 0, 0, -14), Qt::AlignHCenter | Qt::AlignBottom,
                     "Picture viewer by Brenmoor Software");
}

void TfrmSplashForm::Timer1Timer()
{
    // Cleared first, so the global never points at a window being deleted.
    frmSplashForm = nullptr;
    close();
}
