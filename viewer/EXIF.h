#pragma once
// "EXIF Data": the TIFF and EXIF tags of a picture file, one row per tag with its name and value, in
// a stay-on-top window that keeps the last file's tags until another file is read. The walk itself
// is ReadExifFile of the picture library; this window only lists it.

#include <QDialog>
#include <QString>

#include <memory>

class QTreeWidget;
namespace Ui {
class frmEXIF;
}

class TfrmEXIF : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmEXIF(QWidget *Parent = nullptr);
    ~TfrmEXIF() override;

    // Clears the list and fills it from FileName; a file that cannot be opened raises EFOpenError
    // naming it, with the list left empty.
    void ReadExif(const QString &FileName);

    QTreeWidget *LV1() const;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    std::unique_ptr<Ui::frmEXIF> ui;
};

extern TfrmEXIF *frmEXIF;
