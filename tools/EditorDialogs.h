#pragma once
// The editor's small modal dialogs: save options, rotation angle, border, colour resolution and
// resize. The editor fills them, shows them and reads them back; each keeps its values from one
// showing to the next. The arithmetic they need is in plain functions below.

#include "tools/EditorCommands.h"

#include <QDialog>
#include <QSize>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QColorDialog;
namespace Ui {
class frmFileSaveOptions;
class fRotate;
class frmBorder;
class frmColorRez;
class frmResize;
} // namespace Ui

// A whole number or a real number as a field holds it (spaces around it allowed); none for any
// other text, one that does not fit, or a real that is not finite.
std::optional<int> WholeNumber(const QString &Text);
std::optional<double> RealNumber(const QString &Text);

// The aspect lock: the other side for NewSide when the old picture was OldSide by OldOther, rounded
// half to even; none when the old side is 0.
std::optional<int> LockedSide(int NewSide, int OldSide, int OldOther);

// Keeps the digits typed into a field and drops every other character; AllowEditing also lets
// backspace, tab and return through. Keys that type nothing (arrows, Delete) pass.
void FilterDigitKeys(QLineEdit *Edit, bool AllowEditing);
// Centres Window on the main window's screen; called as it shows, since Qt would put a child dialog
// over its parent.
void CentreOnScreen(QWidget *Window);

class TfrmFileSaveOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFileSaveOptions(QWidget *Parent = nullptr);
    ~TfrmFileSaveOptions() override;
    Ui::frmFileSaveOptions *Form() const { return ui.get(); }
    // The picture library's save settings into the controls.
    void LoadFromSettings();
    // The controls into the settings: nothing is written, and the first bad field's message comes
    // back, when a number field holds no number.
    QString StoreSettings();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    std::unique_ptr<Ui::frmFileSaveOptions> ui;
};

class TfRotate : public QDialog
{
    Q_OBJECT
public:
    explicit TfRotate(QWidget *Parent = nullptr);
    ~TfRotate() override;
    Ui::fRotate *Form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::fRotate> ui;
};

class TfrmBorder : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBorder(QWidget *Parent = nullptr);
    ~TfrmBorder() override;
    Ui::frmBorder *Form() const { return ui.get(); }
    // The panel's colour, which the border takes.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // 0 rectangle, 1 ellipse.
    int ShapeIndex() const;
    QColorDialog *ColorDialog1 = nullptr;

private slots:
    void pColorClick();

private:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    std::unique_ptr<Ui::frmBorder> ui;
    TColor FColor = 0xFFFFFF;
};

class TfrmColorRez : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmColorRez(QWidget *Parent = nullptr);
    ~TfrmColorRez() override;
    Ui::frmColorRez *Form() const { return ui.get(); }
    // The choice the controls show; only meaningful while OK is enabled.
    TColorRezChoice Choice() const;

private slots:
    void BCXColorsEditChange();

private:
    std::unique_ptr<Ui::frmColorRez> ui;
};

class TfrmResize : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmResize(QWidget *Parent = nullptr);
    ~TfrmResize() override;
    Ui::frmResize *Form() const { return ui.get(); }
    // Sets both the original and the new size.
    void SetSize(int Width, int Height);
    // The new size; none unless both fields hold sizes of at least 1.
    std::optional<QSize> NewSize() const;

private slots:
    void eNewWidthExit();
    void eNewHeightExit();
    void FieldsChange();

private:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // The aspect lock on leaving field Left: Other takes the side that keeps the old proportions.
    void Lock(QLineEdit *Left, QLabel *OldLeft, QLineEdit *Other, QLabel *OldOther);
    std::unique_ptr<Ui::frmResize> ui;
};

extern TfrmFileSaveOptions *frmFileSaveOptions;
extern TfRotate *fRotate;
extern TfrmBorder *frmBorder;
extern TfrmColorRez *frmColorRez;
extern TfrmResize *frmResize;
