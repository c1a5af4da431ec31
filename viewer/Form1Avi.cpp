// The main window's preview pane with a video clip: the player that shows it, sized to the pane.
#include "Form1.h"
#include "LoadFile.h"
#include "PaneFit.h"
#include "platform/files/FileNames.h"
#include "ui_Form1.h"
#include "viewer/controls/AviPlay.h"
#include "viewer/controls/StatusBar.h"

#include <QFileInfo>

void TForm1::SetUpAviPlayer()
{
    FAVIPlay1 = new TAVIPlay(ui->RightMain);
    FAVIPlay1->setObjectName("AVIPlay1");
    FAVIPlay1->hide();
    FAVIPlay1->SetColor(Qt::black);
    FAVIPlay1->SetStretch(true);
    FAVIPlay1->SetTransparent(false);
    // The window sizes the player itself, natural or fitted, as it does the other viewers.
    FAVIPlay1->SetAutoSize(false);
    FAVIPlay1->move(kPaneMargin, kPaneMargin);
    // A clip whose frames keep failing stops; the name panel says why the pane stays still.
    connect(FAVIPlay1, &TAVIPlay::FramesFailed, this,
            [this] { ShowUnplayableClip(FAVIPlay1->GetFileName()); });
}

void TForm1::StopAviPlayer()
{
    FAVIPlay1->SetActive(false);
    FAVIPlay1->hide();
    // Closed too, so the clip's file is not held open (nor its frame kept) once the pane moves on.
    FAVIPlay1->SetFileName(QString());
}

void TForm1::ShowUnplayableClip(const QString &FileName)
{
    const QString Name = FileNameForDisplay(QFileInfo(FileName).fileName());
    FSB1->Panels()[3]->SetText(QString(" %1  (%2)").arg(Name, "not a playable AVI clip"));
}

void TForm1::ShowAviClip(const TLoadedEvent &Loaded)
{
    // Every load has closed the previous clip, so the file is read afresh even when it is the same one.
    FAVIPlay1->SetFileName(Loaded.FileName);
    const QString Name = FileNameForDisplay(QFileInfo(Loaded.FileName).fileName());
    const QSize Frame = FAVIPlay1->FrameSize();
    if (FAVIPlay1->IsOpen()) {
        FSB1->Panels()[3]->SetText(PicturePanelText(Name, Frame.width(), Frame.height()));
        const QSize Pane = ui->RightMain->size();
        PlaceViewer(FAVIPlay1, ContentExceedsPane(Frame.width(), Frame.height(), Pane.width(), Pane.height())
                                   ? FitAviSize(Frame.width(), Frame.height())
                                   : Frame);
        if (Action("AutoZoom")->isChecked())
            FitAviPlayerToPane();
    } else {
        // Shown, and empty: the name panel says why.
        ShowUnplayableClip(Loaded.FileName);
    }
    FAVIPlay1->show();
    FAVIPlay1->SetActive(true);
    SetBusyLamp(false);
}

bool TForm1::FitAviPlayerToPane()
{
    const QSize Frame = FAVIPlay1->FrameSize();
    const QSize Fitted =
        FitToPaneSize(Frame.width(), Frame.height(), ui->RightMain->width(), ui->RightMain->height());
    if (Fitted.isEmpty())
        return false;
    PlaceViewer(FAVIPlay1, Fitted);
    return true;
}
