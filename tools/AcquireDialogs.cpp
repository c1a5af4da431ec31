// The editor's commands that open its dialogs: each shows its dialog modally and, on OK, builds the
// new picture on the command thread like the other commands (red eye and the radial adjustment,
// whose dialogs hand a finished picture back, show it at once).

#include "imagelib/gui/PGImage.h"
#include "tools/Acquire.h"
#include "tools/Barrel.h"
#include "tools/EditorDialogs.h"
#include "tools/NewEFX.h"
#include "tools/RedEye.h"
#include "ui_Border.h"
#include "ui_Rotate.h"

#include <QAction>
#include <QSize>
#include <QSlider>

void TfrmAcquire::SaveOptions1Click()
{
    frmFileSaveOptions->LoadFromSettings();
    if (frmFileSaveOptions->exec() != QDialog::Accepted)
        return;
    if (const QString Error = frmFileSaveOptions->StoreSettings(); !Error.isEmpty())
        MessageBox(Error);
}

void TfrmAcquire::Arbitrary1Click()
{
    if (FPGImage1->IsEmpty() || Busy() || fRotate->exec() != QDialog::Accepted)
        return;
    const QString Text = fRotate->Form()->eAngle->text();
    const std::optional<double> Angle = RealNumber(Text);
    if (!Angle) {
        MessageBox("'" + Text + "' is not a valid floating point value");
        return;
    }
    FArbitraryAngle = *Angle;
    RotateImage(fRotate->Form()->rbCounterClockwise->isChecked() ? 360 - *Angle : *Angle);
}

void TfrmAcquire::Border1Click()
{
    if (FPGImage1->IsEmpty() || Busy() || frmBorder->exec() != QDialog::Accepted)
        return;
    const QString Text = frmBorder->Form()->eWidth->text();
    const std::optional<int> Width = WholeNumber(Text);
    if (!Width) {
        MessageBox("'" + Text + "' is not a valid integer value");
        return;
    }
    const bool Ellipse = frmBorder->ShapeIndex() == 1;
    const TColor Color = frmBorder->Color();
    StartCommand("Border", [=](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return BorderedPicture(Source, Ellipse, *Width, Color, Hooks);
    });
}

void TfrmAcquire::ChangeColorResolution1Click()
{
    if (FPGImage1->IsEmpty() || Busy() || frmColorRez->exec() != QDialog::Accepted)
        return;
    FPGImage1->repaint();
    const TColorRezChoice Choice = frmColorRez->Choice();
    StartCommand("Color Resolution", [Choice](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return ColorResolutionPicture(Source, Choice, Hooks);
    });
}

void TfrmAcquire::Resize1Click()
{
    if (FPGImage1->IsEmpty() || Busy())
        return;
    frmResize->SetSize(FPGImage1->GetPictureWidth(), FPGImage1->GetPictureHeight());
    if (frmResize->exec() != QDialog::Accepted)
        return;
    const std::optional<QSize> Size = frmResize->NewSize();
    if (!Size)
        return;
    StartCommand("Resize", [Size = *Size](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return ResizedPicture(Source, Size.width(), Size.height(), Hooks);
    });
}

void TfrmAcquire::SprayPaint1Click()
{
    const auto *Item = qobject_cast<QAction *>(sender());
    if (!Item || FPGImage1->IsEmpty() || Busy())
        return;
    const int Tag = Item->data().toInt();
    static const char *const Operations[] = {"", "Spray Paint", "Monochrome Noise", "Color Noise", "Mosaic"};
    if (Tag < 1 || Tag > 4)
        return;
    const QString Operation = Operations[Tag];
    frmNewEFX->Tag = Tag;
    frmNewEFX->setWindowTitle(Operation);
    frmNewEFX->TrackBar1()->setValue(0);
    frmNewEFX->Picture = FPGImage1->GetPixelGraphic();
    const bool Accepted = frmNewEFX->exec() == QDialog::Accepted;
    frmNewEFX->Picture = nullptr;
    if (!Accepted)
        return;
    const int Position = frmNewEFX->TrackBar1()->value();
    StartCommand(Operation, [Tag, Position](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return NewEffectPicture(Source, Tag, Position, Hooks);
    });
}

void TfrmAcquire::RedEyeReduction1Click()
{
    if (!FPGImage1->Selection()) {
        MessageBox("Select an eye area first");
        return;
    }
    if (FPGImage1->IsEmpty() || Busy())
        return;
    // The copy is taken before the dialog opens, so Undo is offered even after Cancel.
    PushUndo(FPGImage1, "Red Eye Reduction");
    const int Left = FPGImage1->SelectionLeft(), Top = FPGImage1->SelectionTop();
    const int Width = FPGImage1->SelectionWidth(), Height = FPGImage1->SelectionHeight();
    TPixelGraphic &Eye = frmRedEyeReduction->EyePicture;
    // A selection reaching past the picture keeps the part outside black.
    Eye.SetSizeCleared(Width, Height, pgbc24);
    Eye.CopyRectFrom(0, 0, Width, Height, Left, Top, *FPGImage1->GetPixelGraphic());
    if (frmRedEyeReduction->exec() != QDialog::Accepted)
        return;
    const TPixelGraphic *Reduced = frmRedEyeReduction->PGRedEye()->GetPixelGraphic();
    if (!Reduced)
        return;
    std::unique_ptr<TPixelGraphic> Picture = FPGImage1->CopyPixelGraphic();
    Picture->CopyRectFrom(Left, Top, Width, Height, 0, 0, *Reduced);
    FPGImage1->SetPixelGraphic(std::move(Picture));
}

void TfrmAcquire::RadialAdjustment1Click()
{
    if (FPGImage1->IsEmpty() || Busy())
        return;
    // Each showing starts without a result, so an OK without Apply never hands back the result of
    // an earlier picture.
    frmBarrel->PGImage2()->SetPixelGraphic(nullptr);
    frmBarrel->PGImage1()->SetPixelGraphic(FPGImage1->CopyPixelGraphic());
    const bool Accepted = frmBarrel->exec() == QDialog::Accepted;
    // The dialog's copies are not kept while it is hidden: a large picture would be held three times.
    frmBarrel->PGImage1()->SetPixelGraphic(nullptr);
    if (!Accepted) {
        frmBarrel->PGImage2()->SetPixelGraphic(nullptr);
        return;
    }
    if (frmBarrel->PGImage2()->IsEmpty()) {
        MessageBox(
            "You did not Apply a radial adjustment. Reopen and click \"Apply\" before clicking \"OK\"");
        return;
    }
    PushUndo(FPGImage1, "Radial Adjust");
    FPGImage1->SetPixelGraphic(frmBarrel->PGImage2()->CopyPixelGraphic());
    frmBarrel->PGImage2()->SetPixelGraphic(nullptr);
}
