/*
 * Lists a picture's tags in a two-column tree. ReadExif replaces the rows, while showing the
 * window only centres it, so either can happen first.
 */
#include "EXIF.h"

#include "imagelib/formats/ExifTags.h"
#include "platform/files/FileNames.h"
#include "ui_EXIF.h"

#include <QHeaderView>
#include <QScreen>
#include <QShowEvent>

TfrmEXIF *frmEXIF = nullptr;

namespace {

// The list's pale yellow.
const QColor kListColor(255, 255, 234);

} // namespace

TfrmEXIF::TfrmEXIF(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint), ui(new Ui::frmEXIF)
{
    ui->setupUi(this);
    ui->LV1->setColumnWidth(0, 158);
    ui->LV1->setColumnWidth(1, 400);
    QPalette Palette = ui->LV1->palette();
    Palette.setColor(QPalette::Base, kListColor);
    // Same colour as the base, so alternating rows look alike.
    Palette.setColor(QPalette::AlternateBase, kListColor);
    ui->LV1->setPalette(Palette);
}

TfrmEXIF::~TfrmEXIF() = default;

QTreeWidget *TfrmEXIF::LV1() const
{
    return ui->LV1;
}

void TfrmEXIF::ReadExif(const QString &FileName)
{
    // Emptied before the read, so that an exception from it cannot leave another file's tags on
    // show.
    ui->LV1->clear();
    const TExifData Data = ReadExifFile(FileNameToBytes(FileName).toStdString());
    QList<QTreeWidgetItem *> Rows;
    Rows.reserve(qsizetype(Data.Tags.size()));
    // The value's length is passed along, so a zero byte inside it does not cut the text short.
    for (const TExifTag &Tag : Data.Tags)
        Rows << new QTreeWidgetItem(
            QStringList{QString::fromStdString(Tag.Name),
                        QString::fromUtf8(Tag.Value.data(), qsizetype(Tag.Value.size()))});
    // All rows at once: a maker's IFD may hold hundreds of tags.
    ui->LV1->addTopLevelItems(Rows);
}

void TfrmEXIF::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Spontaneous shows come from the window system, such as a restore after minimising; the
    // window then stays where the user put it.
    if (Event->spontaneous())
        return;
    if (const QScreen *Screen = screen())
        move(pos() + Screen->availableGeometry().center() - frameGeometry().center());
}
