// The preview pane's GIF branch: the animated GIF viewer, sized as any picture, animating exactly
// when its file has several frames, and its first frame as what Copy takes.
#include "Form1.h"
#include "LoadFile.h"
#include "MetafileImage.h"
#include "PaneFit.h"
#include "imagelib/gui/Clipboard.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PixelGraphicImage.h"
#include "platform/files/FileNames.h"
#include "viewer/controls/GIFPlayer.h"
#include "viewer/controls/StatusBar.h"

#include <QAction>
#include <QFileInfo>

void TForm1::SetUpGIFPlayer()
{
    FGIFPlayer1 = new TGIFPlayer(RightMain());
    FGIFPlayer1->setObjectName("GIFPlayer1");
    FGIFPlayer1->hide();
    // The window sizes the viewer (natural size or fitted); the picture fills whatever it is given.
    FGIFPlayer1->SetStretch(true);
    FGIFPlayer1->SetLoop(true);
    FGIFPlayer1->move(kPaneMargin, kPaneMargin);
}

void TForm1::HideGIFPlayer()
{
    // The frames of a file no longer shown are freed with it.
    FGIFPlayer1->SetAnimate(false);
    FGIFPlayer1->hide();
    FGIFPlayer1->Clear();
}

void TForm1::ShowGIF(TLoadedEvent &Loaded)
{
    FPGImage1->SetPixelGraphic(nullptr);
    FImage1->Clear();
    const QString Name = FileNameForDisplay(QFileInfo(Loaded.FileName).fileName());
    if (!FGIFPlayer1->LoadDecoded(std::move(Loaded.GIFData), std::move(*Loaded.GIF))) {
        FSB1->Panels()[3]->SetText(QString(" %1  (%2)").arg(Name, "Invalid GIF file"));
        SetBusyLamp(false);
        return;
    }
    const int Width = FGIFPlayer1->GIFWidth();
    const int Height = FGIFPlayer1->GIFHeight();
    FSB1->Panels()[3]->SetText(PicturePanelText(Name, Width, Height));
    const QSize Pane = RightMain()->size();
    if (ContentExceedsPane(Width, Height, Pane.width(), Pane.height()) || Action("AutoZoom")->isChecked())
        FitImageToPane();
    else
        PlaceViewer(FGIFPlayer1, QSize(Width, Height));
    FGIFPlayer1->show();
    FGIFPlayer1->SetAnimate(FGIFPlayer1->IsAnimated());
    SetBusyLamp(false);
}

bool TForm1::CopyShownGIF()
{
    if (!FGIFPlayer1->isVisible() || FGIFPlayer1->IsEmpty())
        return false;
    // Frame 1 whatever frame the animation shows now.
    try {
        TPixelGraphic Frame;
        QImageToPixelGraphic(FGIFPlayer1->FirstFrameBitmap(), Frame);
        SaveToClipboard(Frame);
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
    }
    return true;
}
