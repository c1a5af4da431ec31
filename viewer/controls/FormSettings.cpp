#include "FormSettings.h"

#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Each value is one string of its key, in a group as the registry had sections; whole numbers and
// Booleans are stored as decimal text, as the registry's INI-style access wrote them.
class TSection
{
public:
    TSection(QString Key, const char *Group) : FKey(std::move(Key)), FGroup(QString::fromLatin1(Group) + '/')
    {
    }

    QString ReadString(const QString &Name, const QString &Default) const
    {
        return ReadSetting(FKey, FGroup + Name, Default);
    }
    // A value that is not a whole number is ignored, like a missing one.
    int ReadInteger(const QString &Name, int Default) const
    {
        return ReadIntSetting(FKey, FGroup + Name, Default);
    }
    bool ReadBool(const QString &Name, bool Default) const { return ReadInteger(Name, Default ? 1 : 0) != 0; }
    // Once one value could not be written the rest are not tried: the store is not writable, and
    // each try would rewrite the file again.
    void WriteString(const QString &Name, const QString &Value) const
    {
        if (FWritten)
            FWritten = WriteSetting(FKey, FGroup + Name, Value);
    }
    void WriteInteger(const QString &Name, int Value) const { WriteString(Name, QString::number(Value)); }
    void WriteBool(const QString &Name, bool Value) const { WriteInteger(Name, Value ? 1 : 0); }
    // Whether every value written so far was stored.
    bool Written() const { return FWritten; }

private:
    QString FKey;
    QString FGroup;
    mutable bool FWritten = true;
};

} // namespace

TFontDialog::TFontDialog(const QString &Name, QObject *Parent) : QObject(Parent)
{
    setObjectName(Name);
}

bool TFontDialog::Execute(QWidget *Parent)
{
    if (Run) {
        // A dialog cancelled leaves the font as it was, whatever it showed meanwhile.
        const QFont Previous = Font;
        if (Run(*this))
            return true;
        Font = Previous;
        return false;
    }
    bool Chosen = false;
    const QFont Picked = QFontDialog::getFont(&Chosen, Font, Parent);
    if (Chosen)
        Font = Picked;
    return Chosen;
}

TFormSettings::TFormSettings(QWidget *Owner) : QObject(Owner)
{
    setObjectName(QStringLiteral("FormSettings1"));
}

QWidget *TFormSettings::Form() const
{
    auto *Owner = qobject_cast<QWidget *>(parent());
    return Owner && Owner->isWindow() ? Owner : nullptr;
}

QWidget *TFormSettings::Root() const
{
    QWidget *Result = RootControl ? RootControl.data() : Form();
    if (!Result)
        throw std::logic_error("TFormSettings has no control to keep the values of");
    return Result;
}

QString TFormSettings::GetKeyName() const
{
    if (!KeyName.isEmpty())
        return KeyName;
    if (!QCoreApplication::instance() || !parent())
        return QString();
    return QStringLiteral("Software\\") + QCoreApplication::applicationName() + '\\' + parent()->objectName();
}

Qt::WindowState TFormSettings::StateFromString(const QString &Text)
{
    if (Text.compare(QLatin1String("MINIMIZED"), Qt::CaseInsensitive) == 0)
        return Qt::WindowMinimized;
    if (Text.compare(QLatin1String("MAXIMIZED"), Qt::CaseInsensitive) == 0)
        return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

QString TFormSettings::StateToString(Qt::WindowStates State)
{
    if (State & Qt::WindowMinimized)
        return QStringLiteral("MINIMIZED");
    if (State & Qt::WindowMaximized)
        return QStringLiteral("MAXIMIZED");
    return QStringLiteral("NORMAL");
}

void TFormSettings::LoadSettings()
{
    QWidget *Window = Form();
    if (!Window)
        return;
    if (SavePosition) {
        const TSection Position(GetKeyName(), "Position");
        // Left and Top are the frame's corner, Width and Height the window's inside, as the size is
        // given back to resize().
        const int Left = Position.ReadInteger("Left", Window->x());
        const int Top = Position.ReadInteger("Top", Window->y());
        const int Width = Position.ReadInteger("Width", Window->width());
        const int Height = Position.ReadInteger("Height", Window->height());
        Window->move(Left, Top);
        Window->resize(Width, Height);
        Window->setWindowState(StateFromString(Position.ReadString("WindowState", "Normal")));
    }
    if (LoadValues)
        ReadControlValues();
}

bool TFormSettings::SaveSettings()
{
    QWidget *Window = Form();
    if (!Window)
        return true;
    if (SavePosition) {
        const TSection Position(GetKeyName(), "Position");
        // A maximised or minimised window's size is not the one to come back to.
        if ((Window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) ==
            0) {
            Position.WriteInteger("Left", Window->x());
            Position.WriteInteger("Top", Window->y());
            Position.WriteInteger("Width", Window->width());
            Position.WriteInteger("Height", Window->height());
        }
        Position.WriteString("WindowState", StateToString(Window->windowState()));
        if (!Position.Written())
            return false;
    }
    return !SaveValues || WriteControlValues();
}

// How one control's value is stored: as text, a Boolean or a whole number, got from and put back
// into the control.
struct TFormSettings::TBinding
{
    enum { String, Boolean, Integer } Type;
    std::function<QString()> Get;
    std::function<void(const QString &)> Set;
};

std::vector<std::pair<QString, TFormSettings::TBinding>> TFormSettings::Bindings() const
{
    std::vector<std::pair<QString, TBinding>> Result;
    auto Number = [](int Value) { return QString::number(Value); };
    for (QObject *Control : Root()->findChildren<QObject *>()) {
        const QString Name = Control->objectName();
        // Qt's own inner parts (a spin box's edit, a combo box's list) are not the window's controls.
        if (Name.isEmpty() || Name.startsWith(QLatin1String("qt_")))
            continue;
        TBinding Binding;
        if (auto *Edit = qobject_cast<QLineEdit *>(Control); Edit && Takes(TSaveValOpt::svEdit))
            Binding = {TBinding::String, [Edit] { return Edit->text(); },
                       [Edit](const QString &V) { Edit->setText(V); }};
        else if (auto *Memo = qobject_cast<QPlainTextEdit *>(Control); Memo && Takes(TSaveValOpt::svMemo))
            Binding = {TBinding::String, [Memo] { return Memo->toPlainText(); },
                       [Memo](const QString &V) { Memo->setPlainText(V); }};
        else if (auto *Rich = qobject_cast<QTextEdit *>(Control); Rich && Takes(TSaveValOpt::svMemo))
            Binding = {TBinding::String, [Rich] { return Rich->toPlainText(); },
                       [Rich](const QString &V) { Rich->setPlainText(V); }};
        else if (auto *Check = qobject_cast<QCheckBox *>(Control); Check && Takes(TSaveValOpt::svCheckBox))
            Binding = {TBinding::Boolean, [Check, Number] { return Number(Check->isChecked()); },
                       [Check](const QString &V) { Check->setChecked(V.toInt() != 0); }};
        else if (auto *Radio = qobject_cast<QRadioButton *>(Control);
                 Radio && Takes(TSaveValOpt::svRadioButton))
            // Unchecking an exclusive radio button does nothing; the one stored as checked takes over.
            Binding = {TBinding::Boolean, [Radio, Number] { return Number(Radio->isChecked()); },
                       [Radio](const QString &V) {
                           if (V.toInt() != 0)
                               Radio->setChecked(true);
                       }};
        else if (auto *List = qobject_cast<QListWidget *>(Control); List && Takes(TSaveValOpt::svListBox))
            Binding = {TBinding::Integer, [List, Number] { return Number(List->currentRow()); },
                       [List](const QString &V) {
                           if (const int Index = V.toInt(); Index >= -1 && Index < List->count())
                               List->setCurrentRow(Index);
                       }};
        else if (auto *Combo = qobject_cast<QComboBox *>(Control); Combo && Takes(TSaveValOpt::svComboBox))
            Binding = {TBinding::Integer, [Combo, Number] { return Number(Combo->currentIndex()); },
                       [Combo](const QString &V) {
                           if (const int Index = V.toInt(); Index >= -1 && Index < Combo->count())
                               Combo->setCurrentIndex(Index);
                       }};
        else
            continue;
        Result.emplace_back(Name, std::move(Binding));
    }
    return Result;
}

void TFormSettings::ReadControlValues()
{
    const TSection Values(GetKeyName(), "Values");
    for (const auto &[Name, Binding] : Bindings()) {
        const QString Current = Binding.Get();
        switch (Binding.Type) {
        case TBinding::String:
            Binding.Set(Values.ReadString(Name, Current));
            break;
        case TBinding::Boolean:
            Binding.Set(QString::number(Values.ReadBool(Name, Current.toInt() != 0) ? 1 : 0));
            break;
        case TBinding::Integer:
            Binding.Set(QString::number(Values.ReadInteger(Name, Current.toInt())));
            break;
        }
    }
    if (Takes(TSaveValOpt::svFontDialog))
        for (TFontDialog *Dialog : Root()->findChildren<TFontDialog *>())
            ReadFont(Dialog->objectName(), *Dialog);
}

bool TFormSettings::WriteControlValues()
{
    const TSection Values(GetKeyName(), "Values");
    // Booleans and whole numbers are got as decimal text already, as they are stored.
    for (const auto &[Name, Binding] : Bindings())
        Values.WriteString(Name, Binding.Get());
    if (!Values.Written())
        return false;
    if (Takes(TSaveValOpt::svFontDialog))
        for (const TFontDialog *Dialog : Root()->findChildren<TFontDialog *>())
            if (!WriteFont(Dialog->objectName(), *Dialog))
                return false;
    return true;
}

void TFormSettings::ReadFont(const QString &Prefix, TFontDialog &Dialog)
{
    const TSection Values(GetKeyName(), "Values");
    QFont &Font = Dialog.Font;
    Font.setFamily(Values.ReadString(Prefix + "_Name", Font.family()));
    const int Size = Values.ReadInteger(Prefix + "_Size", Font.pointSize());
    // A size no font has is ignored like any other damaged value.
    if (Size > 0 && Size <= 1638)
        Font.setPointSize(Size);
    Dialog.Color = Values.ReadInteger(Prefix + "_Color", Dialog.Color);
    Font.setBold(Values.ReadBool(Prefix + "_Bold", Font.bold()));
    Font.setItalic(Values.ReadBool(Prefix + "_Italic", Font.italic()));
    Font.setUnderline(Values.ReadBool(Prefix + "_Underline", Font.underline()));
    Font.setStrikeOut(Values.ReadBool(Prefix + "_StrikeOut", Font.strikeOut()));
}

bool TFormSettings::WriteFont(const QString &Prefix, const TFontDialog &Dialog)
{
    const TSection Values(GetKeyName(), "Values");
    const QFont &Font = Dialog.Font;
    Values.WriteString(Prefix + "_Name", Font.family());
    Values.WriteInteger(Prefix + "_Size", Font.pointSize());
    Values.WriteInteger(Prefix + "_Color", Dialog.Color);
    Values.WriteBool(Prefix + "_Bold", Font.bold());
    Values.WriteBool(Prefix + "_Italic", Font.italic());
    Values.WriteBool(Prefix + "_Underline", Font.underline());
    Values.WriteBool(Prefix + "_StrikeOut", Font.strikeOut());
    return Values.Written();
}
