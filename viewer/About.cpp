/*
 * Shows an about box in which credits scroll upward while a drawn camera flash blinks. The
 * pictures, colours and texts are set up once in the constructor; each showing then rewinds the
 * animation and starts one timer, whose ticks move the credits and swap the two flash pictures,
 * and hiding stops it. The visibility of the unlit flash doubles as the blink state, so it has to
 * be reset before the timer starts. A further version label stays hidden until Ctrl+Q is pressed.
 */
#include "About.h"

#include "MorvaneVersion.h"
#include "NView.h"
#include "ui_About.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>

#include <functional>

TfAbout *fAbout = nullptr;

namespace {

// The credits start this far down the box and start again once they have gone this far up.
constexpr int kMemoStart = 100;
constexpr int kMemoEnd = -580;
constexpr int kScrollStep = 2;
// One pass runs from 100 to -580, 680 pixels in steps of 2, so 340 ticks of 60 ms or about 20
// seconds.
constexpr int kTickMs = 60;

// The build carries no legal notice of its own, so the box always shows this one.
const char *const kNotice =
    "Morvane is free software: you may share and change it under the GNU General Public License, "
    "version 2 or later.";

// The position of the lines matters: FormCreate overwrites the entry at index 4, so lines added or
// removed above it must leave that entry in place.
QStringList CreditsLines()
{
    return {"",
            "",
            "Brenmoor Software",
            "presents",
            "", // the version line
            "",
            QString("Version ") + kMorvaneVersion,
            "",
            "An image viewer and organiser",
            "",
            "Pictures in every common format",
            "Slide shows and bookmarks",
            "Thumbnails, albums and contact sheets",
            "An image editor with filters",
            "Conversion between formats",
            "File search and incremental rename",
            "EXIF data of digital cameras",
            "",
            "",
            "Brenmoor Software",
            "https://morvane.example.org/",
            "support@morvane.example.org",
            "",
            "",
            "Thank you for using Morvane!"};
}

// Draws on a transparent 32 by 32 pixmap. The fill is needed because a new QPixmap has undefined
// content. Draw is called before the function returns, so its captures need not live longer.
QPixmap Picture(const std::function<void(QPainter &)> &Draw)
{
    QPixmap Pixmap(32, 32);
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing);
    Draw(Painter);
    return Pixmap;
}

// A camera, and its flash unlit and lit: the flash blinks beside the camera.
QPixmap CameraPicture()
{
    return Picture([](QPainter &P) {
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(60, 60, 70));
        P.drawRoundedRect(QRectF(2, 10, 28, 18), 3, 3);
        P.drawRect(QRectF(6, 6, 8, 5));
        P.setBrush(QColor(40, 80, 150));
        P.drawEllipse(QPointF(16, 19), 7, 7);
        P.setBrush(QColor(200, 220, 255));
        P.drawEllipse(QPointF(14, 17), 2, 2);
    });
}

// Both states draw the same body in the same place, so swapping them looks like one lamp going on
// and off; only the lit one has rays.
QPixmap FlashPicture(bool Lit)
{
    return Picture([Lit](QPainter &P) {
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(60, 60, 70));
        P.drawRect(QRectF(2, 14, 10, 10));
        P.setBrush(Lit ? QColor(255, 240, 120) : QColor(150, 150, 150));
        P.drawRect(QRectF(3, 15, 8, 8));
        if (Lit) {
            P.setPen(QPen(QColor(255, 200, 0), 2));
            for (const QLineF &Ray : {QLineF(14, 19, 28, 19), QLineF(14, 14, 26, 6), QLineF(14, 24, 26, 30)})
                P.drawLine(Ray);
        }
    });
}

QPixmap ProductPicture()
{
    return Picture([](QPainter &P) {
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(40, 80, 150));
        P.drawRoundedRect(QRectF(0, 0, 32, 32), 5, 5);
        QFont Letter;
        Letter.setPixelSize(24);
        Letter.setBold(true);
        P.setFont(Letter);
        P.setPen(Qt::white);
        P.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, "M");
    });
}

} // namespace

// An empty version gives the bare program name instead of a "Version " with nothing after it;
// "1.2" would give "Version 1.2".
QString AboutVersionLine(const QString &FileVersion)
{
    return FileVersion.isEmpty() ? QStringLiteral("Morvane") : "Version " + FileVersion;
}

TfAbout::TfAbout(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(new Ui::fAbout)
{
    ui->setupUi(this);
    // The timer is only prepared here and does not run until FormShow. The dialog is its parent
    // and deletes it.
    FTimer1 = new QTimer(this);
    FTimer1->setObjectName("Timer1");
    FTimer1->setInterval(kTickMs);
    connect(FTimer1, &QTimer::timeout, this, &TfAbout::Timer1Timer);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

TfAbout::~TfAbout() = default;

// Finds a label by its object name, at any depth in the dialog; the result is null if there is
// none.
QLabel *TfAbout::Label(const char *Name) const
{
    return findChild<QLabel *>(Name);
}

void TfAbout::FormCreate()
{
    // Set on the dialog first, so child widgets inherit red text unless given their own colour
    // below.
    QPalette Red = palette();
    Red.setColor(QPalette::WindowText, Qt::red);
    setPalette(Red);
    // Changes one role in a copy of the widget's palette, so its other colours stay. That lets
    // Memo1 be given its background and its text colour in two calls.
    auto Colour = [](QWidget *Widget, QPalette::ColorRole Role, const QColor &Color) {
        QPalette Palette = Widget->palette();
        Palette.setColor(Role, Color);
        Widget->setPalette(Palette);
    };
    Colour(ui->Label1, QPalette::WindowText, Qt::blue);
    Colour(ui->Label2, QPalette::WindowText, Qt::gray);
    Colour(ui->ScrollBox1, QPalette::Window, Qt::black);
    Colour(ui->Memo1, QPalette::Window, Qt::black);
    Colour(ui->Memo1, QPalette::WindowText, Qt::yellow);
    ui->Image1->setPixmap(ProductPicture());
    ui->Movie0->setPixmap(CameraPicture());
    ui->Movie1->setPixmap(FlashPicture(false));
    ui->Movie2->setPixmap(FlashPicture(true));

    ui->lversion->setText(AboutVersionLine(kMorvaneVersion));
    ui->Notice->setText(kNotice);
    // QRect::right() is the last pixel inside, so the 1 puts the flash directly beside the camera:
    // at x 10 and 32 wide, right() is 41 and the flash starts at 42. Movie2 lies exactly over
    // Movie1.
    ui->Movie1->move(ui->Movie0->geometry().right() + 1, ui->Movie0->y());
    ui->Movie2->move(ui->Movie1->pos());
    setWindowTitle(VersionText);
    ui->Label1->setText(VersionText);
    ui->Label2->setText(VersionText);
    FMemoLines = CreditsLines();
    // Must come before the join below, which copies the lines into the label's text.
    FMemoLines[4] = "<<< " + VersionText + " >>>";
    ui->Memo1->setText(FMemoLines.join('\n'));
}

void TfAbout::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Spontaneous events come from the window system, as when a minimised window is restored.
    // Skipping them lets the credits carry on instead of starting over.
    if (!Event->spontaneous())
        FormShow();
}

void TfAbout::FormShow()
{
    ui->Memo1->move(ui->Memo1->x(), kMemoStart);
    ui->Movie1->show();
    ui->Movie2->hide();
    ui->lversion->hide();
    FTimer1->start();
}

void TfAbout::hideEvent(QHideEvent *Event)
{
    // However the box ends (OK, Escape, the window closed), the animation stops with it.
    if (!Event->spontaneous())
        FormClose();
    QDialog::hideEvent(Event);
}

void TfAbout::FormClose()
{
    FTimer1->stop();
}

void TfAbout::Timer1Timer()
{
    // isHidden() tells whether this widget itself was hidden, whereas isVisible() would also be
    // false while the dialog is not on screen.
    const bool FirstFrame = !ui->Movie1->isHidden();
    ui->Movie1->setVisible(!FirstFrame);
    ui->Movie2->setVisible(FirstFrame);
    int Top = ui->Memo1->y() - kScrollStep;
    // At -580 the credits still stand; the next step gives -582 and puts them back to 100.
    if (Top < kMemoEnd)
        Top = kMemoStart;
    ui->Memo1->move(ui->Memo1->x(), Top);
}

// Ctrl+Q is used up here; other keys go to QDialog, which closes the box on Escape.
void TfAbout::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Q && (Event->modifiers() & Qt::ControlModifier)) {
        ui->lversion->show();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TfAbout::keyReleaseEvent(QKeyEvent *Event)
{
    // The release of any key hides the version again, so it shows only while the keys are held.
    ui->lversion->hide();
    QDialog::keyReleaseEvent(Event);
}
