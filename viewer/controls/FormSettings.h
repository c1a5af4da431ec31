#pragma once
// Keeps a window's position and the values of its controls in the settings store, under
// "Software\<application>\<window name>" unless KeyName says otherwise: the position in group
// "Position", the values in group "Values" under each control's object name. Reading takes each
// control's current value as the default, so a value never stored, or stored damaged, leaves the
// control as it is.

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class QWidget;

enum class TSaveValOpt { svEdit, svMemo, svCheckBox, svRadioButton, svListBox, svComboBox, svFontDialog };
using TSaveValSet = std::set<TSaveValOpt>;

// A font the user chooses in the font dialog, kept under a name like a control's. Color is the
// font's colour as the settings store has it (a red, green, blue value in 0x00BBGGRR).
class TFontDialog : public QObject
{
    Q_OBJECT

public:
    explicit TFontDialog(const QString &Name, QObject *Parent);

    QFont Font;
    int Color = 0;

    // Runs the font dialog on Font; true when the user chose one. Tests answer through Run.
    bool Execute(QWidget *Parent);
    std::function<bool(TFontDialog &)> Run;
};

class TFormSettings : public QObject
{
    Q_OBJECT

public:
    // Owner is the window whose settings these are.
    explicit TFormSettings(QWidget *Owner);

    bool SavePosition = true;
    bool SaveValues = false;
    bool LoadValues = false;
    // Which kinds of control LoadSettings and SaveSettings take; every kind unless narrowed.
    TSaveValSet SaveValueOptions{TSaveValOpt::svEdit,        TSaveValOpt::svMemo,    TSaveValOpt::svCheckBox,
                                 TSaveValOpt::svRadioButton, TSaveValOpt::svListBox, TSaveValOpt::svComboBox,
                                 TSaveValOpt::svFontDialog};
    QString KeyName;
    // The widget whose controls are kept; the owner when not set.
    QPointer<QWidget> RootControl;

    QString GetKeyName() const;
    // Position (with SavePosition) and, with LoadValues, the controls' values.
    void LoadSettings();
    // Position (with SavePosition) and, with SaveValues, the controls' values. False when the
    // store could not be written; what was written before that stays.
    bool SaveSettings();

    // "MINIMIZED" and "MAXIMIZED" in any case; anything else is the normal state.
    static Qt::WindowState StateFromString(const QString &Text);
    static QString StateToString(Qt::WindowStates State);

private:
    QWidget *Form() const;
    QWidget *Root() const;
    bool Takes(TSaveValOpt Kind) const { return SaveValueOptions.count(Kind) != 0; }
    struct TBinding;
    // The kept controls under the root, each by its object name.
    std::vector<std::pair<QString, TBinding>> Bindings() const;
    void ReadControlValues();
    bool WriteControlValues();
    void ReadFont(const QString &Prefix, TFontDialog &Dialog);
    bool WriteFont(const QString &Prefix, const TFontDialog &Dialog);
};
