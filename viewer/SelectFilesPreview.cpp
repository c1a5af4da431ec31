// The file manager's preview: the selected file in a 145 x 145 box, read on a loader thread like
// the main window's pane, and shown by the viewer of its type.
#include "LoadFile.h"
#include "MetafileImage.h"
#include "NView.h"
#include "PaneFit.h"
#include "SelectFiles.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGLayout.h"
#include "platform/files/FileNames.h"
#include "viewer/FileUtils.h"
#include "viewer/Form1.h"
#include "viewer/controls/AviPlay.h"
#include "viewer/controls/GIFPlayer.h"
#include "viewer/controls/LedLamp.h"
#include "viewer/controls/StatusBar.h"

#include <QLabel>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Its own size when it fits in the box, else its long side at the box's side.
QSize BoxedSize(int Width, int Height)
{
    // Both sides must fit, and a side of exactly 145 does: 145 x 80 is kept, 146 x 80 goes on to
    // be scaled.
    if (Width <= kPreviewBox && Height <= kPreviewBox)
        return {Width, Height};
    return FitAviSize(Width, Height);
}

QString PictureSizeText(int Width, int Height)
{
    return QString(" (%1 x %2)").arg(Width).arg(Height);
}

} // namespace

// The viewers share Panel as parent, which frees them, and start hidden; ShowPreview shows at most
// one of them after a load.
void TfSelectFiles::BuildPreview(QWidget *Panel)
{
    FImage1 = new TMetafileImage(Panel);
    FImage1->setObjectName("Image1");
    FImage1->hide();
    FGIFPlayer1 = new TGIFPlayer(Panel);
    FGIFPlayer1->setObjectName("GIFPlayer1");
    FGIFPlayer1->SetCenter(true);
    FGIFPlayer1->SetStretch(true);
    FGIFPlayer1->SetLoop(false);
    FGIFPlayer1->hide();
    FAVIPlay1 = new TAVIPlay(Panel);
    FAVIPlay1->setObjectName("AVIPlay1");
    FAVIPlay1->SetColor(Qt::black);
    FAVIPlay1->SetStretch(true);
    FAVIPlay1->SetTransparent(false);
    FAVIPlay1->SetAutoSize(false);
    FAVIPlay1->hide();
    FPGImage1 = new TPGImage(Panel);
    FPGImage1->setObjectName("PGImage1");
    FPGImage1->SetCenter(true);
    FPGImage1->SetStretch(sAlwaysKAR);
    FPGImage1->SetReadWarningAction(pgwaIgnore);
    FPGImage1->SetSaveColorResWarningAction(pgwaIgnore);
    // This viewer keeps the whole box and centres its picture itself; the others are placed anew
    // for each picture.
    FPGImage1->setGeometry(0, 0, kPreviewBox, kPreviewBox);
    FPGImage1->hide();
}

// Playback stops before the clip's name is cleared, and each viewer is hidden here whatever the
// last file's type was, so two never overlap.
void TfSelectFiles::ClearPreview()
{
    FAVIPlay1->SetActive(false);
    FAVIPlay1->SetFileName(QString());
    FAVIPlay1->hide();
    FPGImage1->hide();
    FPGImage1->SetPixelGraphic(nullptr);
    FImage1->hide();
    FImage1->Clear();
    FGIFPlayer1->SetAnimate(false);
    FGIFPlayer1->hide();
}

// Starts a load and returns; customEvent finishes the job. With nothing selected the present
// preview stays as it is.
void TfSelectFiles::Preview1Click()
{
    const QString Path = SelectedPath();
    if (Path.isEmpty())
        return;
    // A negative size is shown as 0.
    FStatusBar1->Panels()[2]->SetText(FileSizePanelText(std::max<qint64>(0, FileSizeOf(Path))));
    FLedLamp1->SetValue(true);
    FpnlName->setText("Loading...");
    // Clearing before the load starts keeps the previous picture from standing under "Loading...".
    ClearPreview();
    FCurrentExt = TLoadFile::ExtOf(Path);
    FLoaders.Start(Path, QSize(kPreviewBox, kPreviewBox));
}

void TfSelectFiles::customEvent(QEvent *Event)
{
    if (Event->type() != TLoadedEvent::EventType)
        return QMainWindow::customEvent(Event);
    auto &Loaded = static_cast<TLoadedEvent &>(*Event);
    // A result the loader set turns down changes nothing, so the lamp lit by Preview1Click stays
    // on.
    if (!FLoaders.Arrived(Loaded))
        return;
    ShowPreview(Loaded);
    FLedLamp1->SetValue(false);
}

// Tries AVI by extension, then a decoded GIF, then a still picture. Each early return leaves the
// file's name over an empty box or a finished preview.
void TfSelectFiles::ShowPreview(TLoadedEvent &Loaded)
{
    // With no slash, lastIndexOf gives -1 and mid(0) keeps the whole name.
    const QString Name = FileNameForDisplay(Loaded.FileName.mid(Loaded.FileName.lastIndexOf('/') + 1));
    FpnlName->setText(Name);
    auto Place = [](QWidget *Viewer, QSize Size) {
        // Centres by whole pixels: a 100 x 60 picture lands at 22, 42.
        Viewer->setGeometry((kPreviewBox - Size.width()) / 2, (kPreviewBox - Size.height()) / 2, Size.width(),
                            Size.height());
        Viewer->show();
    };
    if (Loaded.Ext == "AVI") {
        FAVIPlay1->SetFileName(Loaded.FileName);
        // A clip that cannot be opened leaves the box empty.
        if (!FAVIPlay1->IsOpen())
            return;
        const QSize Frame = FAVIPlay1->FrameSize();
        // Unlike the other types, a clip goes through FitAviSize even when its frame is smaller
        // than the box.
        Place(FAVIPlay1, FitAviSize(Frame.width(), Frame.height()));
        FAVIPlay1->SetActive(true);
        return;
    }
    if (Loaded.GIF) {
        if (!FGIFPlayer1->LoadDecoded(std::move(Loaded.GIFData), std::move(*Loaded.GIF)))
            return;
        // The size comes from the player, since the decoded GIF has just been moved out of Loaded.
        Place(FGIFPlayer1, BoxedSize(FGIFPlayer1->GIFWidth(), FGIFPlayer1->GIFHeight()));
        FGIFPlayer1->SetAnimate(FGIFPlayer1->IsAnimated());
        return;
    }
    const bool OwnViewer = Loaded.Ext == "WMF" || Loaded.Ext == "ICO";
    if (!Loaded.Graphic) {
        // Metafiles and icons say so; other types leave the box empty.
        if (OwnViewer && Loaded.FileSize > 0)
            Form1->MessageBox("Error reading image file");
        return;
    }
    // Sizes are read before the moves below empty Loaded. A metafile's own size wins over its
    // graphic's.
    const int Width = Loaded.Metafile ? Loaded.Metafile->Width : Loaded.Graphic->GetWidth();
    const int Height = Loaded.Metafile ? Loaded.Metafile->Height : Loaded.Graphic->GetHeight();
    FStatusBar1->Panels()[3]->SetText(PictureSizeText(Width, Height));
    if (OwnViewer) {
        FImage1->SetMetafile(std::move(Loaded.Metafile), std::move(Loaded.Graphic));
        Place(FImage1, BoxedSize(Width, Height));
        // Rendering follows Place because it depends on the size set there.
        FImage1->RenderAtSize();
        return;
    }
    FPGImage1->SetPixelGraphic(std::move(Loaded.Graphic));
    FPGImage1->setGeometry(0, 0, kPreviewBox, kPreviewBox);
    FPGImage1->show();
}
