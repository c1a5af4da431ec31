#pragma once
// "Page Setup": margins, units, orientation, header, footer, page number and their fonts of a
// preview printer, and "Set Default", which stores the dialog's values as every preview printer's
// starting values (`Morvane/PageSetupForm.ini`).

#include <QDialog>
#include <QMessageBox>
#include <QSizeF>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;
class TFontDialog;
class TFormSettings;
class TPreviewPrinter;
class TTextOptions;
namespace Ui {
class PageSetupForm;
}

class TPageSetupForm : public QDialog
{
    Q_OBJECT

public:
    // The stored position and values are read at once; showing the dialog puts Printer's own
    // options over the values.
    explicit TPageSetupForm(TPreviewPrinter &Printer, QWidget *Parent = nullptr);
    ~TPageSetupForm() override;

    // Shows the dialog modally and gives its result; OK has applied the values to the printer.
    int Execute();
    // The printer's options, with the stored defaults over them; a stored value that is no number
    // where one is wanted is passed over, so the printer keeps its own.
    void LoadDefaults();

    void FillFromOptions();
    // Applies every control to the printer, or nothing when a margin is not a number, which is
    // then named in a message box.
    bool ApplyToOptions();

    TFormSettings *FormSettings1() const { return FFormSettings1; }
    TFontDialog *HeaderFontDialog() const { return FHeaderFontDialog; }
    TFontDialog *FooterFontDialog() const { return FFooterFontDialog; }
    TFontDialog *PageNumFontDialog() const { return FPageNumFontDialog; }
    QLineEdit *Edit(const char *Name) const;
    QRadioButton *Radio(const char *Name) const;
    QPushButton *Button(const char *Name) const;

    // Message boxes; tests answer them instead.
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString &,
                                              QMessageBox::StandardButtons)>
        MessageBox;
    // Runs the printer setup dialog and this dialog itself; tests answer them instead.
    std::function<int(QDialog *)> ExecDialog;

protected:
    void showEvent(QShowEvent *Event) override;

private slots:
    void FormShow();
    void OKButClick();
    void PortButClick();
    void HdrFontButClick();
    void FtrFontButClick();
    void PageNumFontButClick();
    void PrinterSetupButClick();
    void SetDefaultButClick();

private:
    void ShowFont(QPushButton *Button, TFontDialog *Dialog, const QFont &Font);
    void ChooseFont(QPushButton *Button, TFontDialog *Dialog);
    // The first margin edit that holds no number, or none.
    QLineEdit *BadMargin() const;
    // The page as the dialog shows it, in its units and orientation.
    QSizeF ShownPage() const;
    // The margin at fault when Near and Far leave no room across Extent, or nullptr.
    QLineEdit *PairWithoutRoom(QLineEdit *Near, QLineEdit *Far, double Extent) const;
    // The first margin of a pair that together fill the page, or nullptr.
    QLineEdit *MarginsWithoutRoom() const;
    // Applies every control to the printer as it stands.
    void ApplyControls();
    // True when every margin is a number and the page keeps room to print; else the first margin
    // at fault is named and focused.
    bool CheckMargins();
    QMessageBox::StandardButton Ask(QMessageBox::Icon Icon, const QString &Text,
                                    QMessageBox::StandardButtons Buttons);
    int RunDialog(QDialog *Dialog);

    std::unique_ptr<Ui::PageSetupForm> ui;
    TPreviewPrinter &FPrinter;
    TTextOptions &FTextOptions;
    TFormSettings *FFormSettings1;
    TFontDialog *FHeaderFontDialog;
    TFontDialog *FFooterFontDialog;
    TFontDialog *FPageNumFontDialog;
};

// A margin as typed: a finite number in the C locale, blanks around it allowed.
bool ParseMargin(const QString &Text, double &Value);
// A margin as the dialog shows it, with three decimals.
QString FormatMargin(double Value);
