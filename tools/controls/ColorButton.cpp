#include "ColorButton.h"

TmvColorButton::TmvColorButton(QWidget *Parent)
    : QPushButton(Parent), FOtherBtnCaption(tr("&Other")), FOtherColor(ButtonFaceColor()),
      FPaletteColors(DefaultPaletteColors()), FCustomColors(DefaultCustomColors())
{
    resize(45, 22);
}

TmvColorButton::~TmvColorButton() = default;

void TmvColorButton::SetStyle(int Value) { FStyle = Value; }
void TmvColorButton::SetColor(TColor Value) { FColor = Value; }
void TmvColorButton::SetPaletteColors(const TColorArrayClass &Value) { FPaletteColors.Assign(Value); }
void TmvColorButton::SetCustomColors(const TColorArrayClass &Value) { FCustomColors.Assign(Value); }
void TmvColorButton::SetPaletteIndex(int) {}
void TmvColorButton::ResetPalette() {}
QString TmvColorButton::GetRegistryValueName() const { return objectName(); }
bool TmvColorButton::SaveCustomColors() { return true; }
void TmvColorButton::LoadCustomColors() {}
QSize TmvColorButton::sizeHint() const { return {45, 22}; }
void TmvColorButton::DoColorChange() { emit ColorChange(); }
void TmvColorButton::paintEvent(QPaintEvent *Event) { QPushButton::paintEvent(Event); }
void TmvColorButton::mouseReleaseEvent(QMouseEvent *Event) { QPushButton::mouseReleaseEvent(Event); }
void TmvColorButton::showEvent(QShowEvent *Event) { QPushButton::showEvent(Event); }
void TmvColorButton::ButtonClicked() {}
void TmvColorButton::DropDown() {}
void TmvColorButton::PaletteColorChosen(bool, TColor) {}
void TmvColorButton::PaletteClosed() {}
void TmvColorButton::EnsureCustomColorsLoaded() {}
