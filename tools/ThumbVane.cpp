/*
 * Builds a picture window that sizes itself to what it shows. OpenThumbVane loads the view before
 * calling SizeToPicture, which reads the picture's dimensions from it; showing the window is left
 * to the caller.
 */
#include "ThumbVane.h"

#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGLayout.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

TfrmThumbVane::TfrmThumbVane(QWidget *Owner)
    : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint), FPGImage1(new TPGImage(this))
{
    setObjectName("frmThumbVane");
    // Closing deletes the object, so it must live on the heap and a pointer kept to it dangles
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    FPGImage1->setObjectName("PGImage1");
    FPGImage1->SetCenter(true);
    FPGImage1->SetStretch(sAlwaysKAR);
    FPGImage1->SetReadWarningAction(pgwaIgnore);
    FPGImage1->SetSaveColorResWarningAction(pgwaIgnore);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    // The callers size the window to the picture, however small.
    Layout->setSizeConstraint(QLayout::SetNoConstraint);
    FPGImage1->setMinimumSize(0, 0);
    Layout->addWidget(FPGImage1);
}

void TfrmThumbVane::SizeToPicture()
{
    const QScreen *Screen = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize ScreenSize = Screen ? Screen->geometry().size() : QSize(1024, 768);
    const QSize Picture(FPGImage1->GetPictureWidth(), FPGImage1->GetPictureHeight());
    QSize Client;
    // Both comparisons are strict: on a 1920 x 1080 screen an 800 x 600 picture gives 804 x 604,
    // while one 1920 wide takes the fitted branch.
    if (Picture.width() < ScreenSize.width() && Picture.height() < ScreenSize.height()) {
        Client = Picture + QSize(4, 4);
    } else {
        FPGImage1->Arrange(true);
        Client = FPGImage1->GetPicBox()->size() + QSize(4, 4);
    }
    resize(Client);
    PlaceWindow(this, true);
}

TfrmThumbVane *OpenThumbVane(QWidget *Owner, const QString &Caption, const QString &FileName)
{
    // The unique_ptr deletes the half-built window if loading throws; release comes last, once
    // nothing more can fail here.
    auto Pop = std::make_unique<TfrmThumbVane>(Owner);
    Pop->setWindowTitle(Caption);
    Pop->PGImage1()->LoadFromFile(FileNameToBytes(FileName).toStdString());
    Pop->SizeToPicture();
    return Pop.release();
}
