#pragma once
// "Image Properties": a file's date and size and what the picture library tells about it, on a
// red-to-black background, with the picture itself when it is small enough to load at once.

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class TPGImage;
namespace Ui {
class frmFileProp;
}

// Files from this size on are described without their picture.
inline constexpr qint64 kFilePropPreviewLimit = 6145024;

class TfrmFileProp : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmFileProp(QWidget *Parent = nullptr);
    ~TfrmFileProp() override;

    // The full path; callers set it before showing the window.
    QString FileName;

    TPGImage *PGImage1() const;
    TPGImage *PGImage2() const;
    // The value label beside a caption ("Type", "Width", ...); nullptr for another text.
    QLabel *Value(const QString &Caption) const;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void FormCreate();
    void FormShow();
    std::unique_ptr<Ui::frmFileProp> ui;
};

extern TfrmFileProp *frmFileProp;
