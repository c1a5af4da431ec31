#pragma once
// A push button that shows a colour bar and a drop-down arrow. A click drops down the palette
// (TMVColorButtonPalette); with CycleColors a click on the bar steps through the palette instead.
// The colour dialog's custom colours can be kept in the settings store under CustomColorsKey.

#include "ColorButtonPalette.h"

#include <QPointer>
#include <QPushButton>

#include <optional>

class TmvColorButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ GetVersion WRITE SetVersion)
    Q_PROPERTY(bool ShowColorHints READ GetShowColorHints WRITE SetShowColorHints)
    Q_PROPERTY(int Style READ GetStyle WRITE SetStyle)
    Q_PROPERTY(QString OtherBtnCaption READ GetOtherBtnCaption WRITE SetOtherBtnCaption)
    Q_PROPERTY(uint OtherColor READ GetOtherColor WRITE SetOtherColor)
    Q_PROPERTY(bool CycleColors READ GetCycleColors WRITE SetCycleColors)
    Q_PROPERTY(uint Color READ GetColor WRITE SetColor NOTIFY ColorChange)
    Q_PROPERTY(QString CustomColorsKey READ GetCustomColorsKey WRITE SetCustomColorsKey)
    // Flat is QPushButton's own property: flat until the mouse is over the button or it has the focus.

public:
    explicit TmvColorButton(QWidget *Parent = nullptr);
    ~TmvColorButton() override;

    QString GetVersion() const { return QStringLiteral("TmvColorButton v1.0"); }
    void SetVersion(const QString &) {}
    bool GetShowColorHints() const { return FShowColorHints; }
    void SetShowColorHints(bool Value) { FShowColorHints = Value; }
    int GetStyle() const { return FStyle; }
    void SetStyle(int Value);
    QString GetOtherBtnCaption() const { return FOtherBtnCaption; }
    void SetOtherBtnCaption(const QString &Value) { FOtherBtnCaption = Value; }
    TColor GetOtherColor() const { return FOtherColor; }
    void SetOtherColor(TColor Value) { FOtherColor = Value; }
    bool GetCycleColors() const { return FCycleColors; }
    void SetCycleColors(bool Value) { FCycleColors = Value; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    QString GetCustomColorsKey() const { return FCustomColorsKey; }
    // Setting a key reads the custom colours stored under it.
    void SetCustomColorsKey(const QString &Value);

    const TColorArrayClass &PaletteColors() const { return FPaletteColors; }
    void SetPaletteColors(const TColorArrayClass &Value);
    const TColorArrayClass &CustomColors() const { return FCustomColors; }
    void SetCustomColors(const TColorArrayClass &Value);

    // 1-based linear index of Color in PaletteColors, 0 when it is not there (then the Other colour).
    int PaletteIndex() const { return FPaletteIndex; }
    void SetPaletteIndex(int Index);

    // Default palette, white custom colours, the button face as Other colour.
    virtual void ResetPalette();
    // The button's object name, after its parent's name and "." when it has a parent.
    virtual QString GetRegistryValueName() const;
    // Writes the custom colours under CustomColorsKey (nothing when it is empty); false when the
    // settings could not be written.
    virtual bool SaveCustomColors();
    virtual void LoadCustomColors();

    // The open palette, or nullptr.
    TMVColorButtonPalette *DroppedPalette() const { return Palette; }
    bool IsDropped() const { return Dropped; }

    TMVColorHintTextEvent OnGetColorHintText;
    // Handed to every palette this button opens (tests replace the colour dialog).
    std::function<bool(QWidget *Parent, TColor &Color, TColorArrayClass &Custom)> RunColorDialog;

    QSize sizeHint() const override;

signals:
    // OnColorChange: after Color changed.
    void ColorChange();

protected:
    virtual void DoColorChange();
    void paintEvent(QPaintEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void ButtonClicked();
    void DropDown();
    void PaletteColorChosen(bool IsOther, TColor Value);
    void PaletteClosed();
    void EnsureCustomColorsLoaded();

    bool FShowColorHints = true;
    int FStyle = 0;
    QString FOtherBtnCaption;
    TColor FOtherColor = 0;
    bool FCycleColors = false;
    TColor FColor = 0;
    QString FCustomColorsKey;
    TColorArrayClass FPaletteColors;
    TColorArrayClass FCustomColors;
    int FPaletteIndex = 0;

    QPointer<TMVColorButtonPalette> Palette;
    QString RegistryValueName;
    bool CustomColorsLoaded = false;
    bool Dropped = false;
    // Where the mouse released the button, while that release is being handled.
    std::optional<int> ClickX;
};
