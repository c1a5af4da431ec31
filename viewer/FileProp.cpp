/*
 * Describes one file in a dialog that is built once and filled again each time the program shows
 * it. The constructor paints the background and sets up the preview; FormShow then clears the old
 * values and works through name, date and size, picture details and preview, stopping at the first
 * stage the file does not reach. FileName is read in FormShow, so a change made while the window
 * is open has no effect until the next showing.
 */
#include "FileProp.h"

#include "FileList.h"
#include "FileUtils.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "ui_FileProp.h"

#include <QLocale>
#include <QShowEvent>

TfrmFileProp *frmFileProp = nullptr;

TfrmFileProp::TfrmFileProp(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(new Ui::frmFileProp)
{
    ui->setupUi(this);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

TfrmFileProp::~TfrmFileProp() = default;

TPGImage *TfrmFileProp::PGImage1() const
{
    return ui->PGImage1;
}

TPGImage *TfrmFileProp::PGImage2() const
{
    return ui->PGImage2;
}

// The search runs below PGImage1, so a value label has to stay a child of the background view, and
// the capitals of the caption count: "File date" finds nothing.
QLabel *TfrmFileProp::Value(const QString &Caption) const
{
    // Each value label is named after its caption: "File Date" is lFileDate.
    return ui->PGImage1->findChild<QLabel *>("l" + QString(Caption).remove(' '));
}

void TfrmFileProp::FormCreate()
{
    // Red on the left fading to black on the right, painted once; the view owns the picture.
    const int Width = ui->PGImage1->width();
    const int Height = ui->PGImage1->height();
    auto Background = std::make_unique<TPixelGraphic>();
    Background->SetSize(Width, Height, pgbc24);
    const int StartRed = 140;
    for (int Y = 0; Y < Height; ++Y) {
        std::uint8_t *Row = Background->GetScanLine(Y);
        for (int X = 0; X < Width; ++X) {
            Row[X * 3] = 0;
            Row[X * 3 + 1] = 0;
            // The bytes lie blue, green, red. At a width of 280, column 0 gets 140, column 140
            // gets 70 and the last column 1; a width of 0 never reaches the division.
            Row[X * 3 + 2] = static_cast<std::uint8_t>(StartRed + X * (0 - StartRed) / Width);
        }
    }
    ui->PGImage1->SetAutoSize(false);
    ui->PGImage1->SetPixelGraphic(std::move(Background));
    ui->PGImage1->setFrameShape(QFrame::NoFrame);
    ui->PGImage2->SetAutoSize(false);
    ui->PGImage2->SetStretch(sAlwaysKAR);
    ui->PGImage2->SetColor(Qt::black);
    ui->PGImage2->SetPicBoxColor(Qt::black);
    ui->PGImage2->SetShowHourGlass(false);
    ui->PGImage2->SetReadWarningAction(pgwaIgnore);
    ui->PGImage2->setFrameShape(QFrame::NoFrame);
}

void TfrmFileProp::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Spontaneous events come from the window system, such as when a minimised window returns;
    // only a showing by the program reads the file.
    if (!Event->spontaneous())
        FormShow();
}

void TfrmFileProp::FormShow()
{
    PlaceWindow(this, true);
    for (QLabel *Label : ui->PGImage1->findChildren<QLabel *>(QRegularExpression("^l[A-Z]")))
        Label->clear();
    // The old picture goes before any early return, or a file without a preview would appear
    // beside the previous one's picture.
    ui->PGImage2->SetPixelGraphic(nullptr);
    ui->PGImage2->hide();
    ui->lFileName->setText(FileNameForDisplay(FileName));
    const TFileStatus Status = FileStatus(FileName);
    if (!Status.Exists)
        return;
    const QLocale Locale;
    ui->lFileDate->setText(Locale.toString(Status.Modified.date(), QLocale::ShortFormat) +
                           Status.Modified.time().toString(" h:mm AP"));
    // 1023 bytes read 1K and 1024 read 2K, so an empty file shows 1K.
    ui->lFileSize->setText(QString::number(Status.Size / 1024 + 1) + "K");
    TGraphicInfo Info;
    const std::string Bytes = FileNameToBytes(FileName).toStdString();
    bool Recognised = false;
    try {
        Recognised = GetGraphicFileInfo(Bytes, 0, Info);
    } catch (const std::exception &) {
        // A damaged file is described by its date and size only.
    }
    if (!Recognised)
        return;
    ui->lType->setText(QString::fromStdString(Info.Description));
    ui->lSubType->setText(QString::fromStdString(Info.Details));
    ui->lOptions->setText(QString::fromStdString(Info.Remarks));
    ui->lWidth->setText(QString::number(Info.Width));
    ui->lHeight->setText(QString::number(Info.Height));
    ui->lColors->setText(QString::fromStdString(Info.ColorText));
    ui->lBitsPerPixel->setText(QString::number(Info.BitCount));
    ui->lGraphicCount->setText(QString::number(Info.ImageCount));
    if (Status.Size >= kFilePropPreviewLimit)
        return;
    try {
        ui->PGImage2->LoadFromFile(Bytes);
        // Shown only after loading returns, so a failed load leaves the view hidden and the texts
        // in place.
        ui->PGImage2->show();
    } catch (const std::exception &) {
        // Described but not readable: no picture.
    }
}
