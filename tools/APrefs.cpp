/*
 * Builds a modal-style settings dialog whose controls are the only place its values live: the
 * getters read the widgets and the setters write them, so the spin box ranges and the radio button
 * ids decide what can be held. Showing the dialog fills the controls from the stored settings
 * through the setters, and finishing it, by whatever result, stores what the getters return.
 * Values set before a showing are therefore overwritten by the stored ones, while values set
 * afterwards last and are stored at the close.
 */
#include "APrefs.h"

#include "imagelib/gui/WindowPlacement.h"
#include "platform/settings/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// Null until a dialog is assigned to it; the constructor does not set it.
TfAPrefs *fAPrefs = nullptr;

namespace {

QSpinBox *NumberEdit(const char *Name, int Low, int High, int Step, int Value)
{
    auto *Edit = new QSpinBox;
    Edit->setObjectName(Name);
    // The range must come before the value: a new QSpinBox holds 0 to 99 and would cut a larger
    // start value down.
    Edit->setRange(Low, High);
    Edit->setSingleStep(Step);
    Edit->setValue(Value);
    return Edit;
}

// Each button's id is its index in Items, and that id is the number kept in the settings, so
// reordering the items changes the meaning of stored values. Checked must be a valid index,
// because its button is used without a null test.
QButtonGroup *RadioGroup(QWidget *Owner, QVBoxLayout *Into, const char *Name, const char *Caption,
                         const QStringList &Items, int Checked)
{
    auto *Box = new QGroupBox(QString::fromLatin1(Caption));
    Box->setObjectName(Name);
    auto *Layout = new QVBoxLayout(Box);
    auto *Group = new QButtonGroup(Owner);
    Group->setObjectName(Name);
    for (int Index = 0; Index < Items.size(); ++Index) {
        auto *Button = new QRadioButton(Items[Index]);
        Layout->addWidget(Button);
        Group->addButton(Button, Index);
    }
    Group->button(Checked)->setChecked(true);
    Into->addWidget(Box);
    return Group;
}

} // namespace

TfAPrefs::TfAPrefs(QWidget *Parent)
    : QDialog(Parent), FRows(NumberEdit("Rows", 1, 6, 1, 1)), FCols(NumberEdit("Cols", 1, 6, 1, 1)),
      FBorder(NumberEdit("Border", 20, 500, 10, 20)), FPrintFrames(new QCheckBox("Print Frames"))
{
    setObjectName("fAPrefs");
    setWindowTitle("Frame Setup");
    FPrintFrames->setObjectName("cbPrintFrames");
    auto *Layout = new QVBoxLayout(this);
    auto *Numbers = new QFormLayout;
    Numbers->addRow("Columns", FCols);
    Numbers->addRow("Rows", FRows);
    Numbers->addRow("Border", FBorder);
    Layout->addLayout(Numbers);
    Layout->addWidget(FPrintFrames);
    FCaption = RadioGroup(this, Layout, "rgCaption", "Caption Options", {"None", "Filename", "Caption"}, 0);
    FQuality = RadioGroup(this, Layout, "rgQuality", "Resizing Quality",
                          {"Good (fastest)   ", "Better", "Best (slowest)"}, 1);
    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    Layout->addWidget(Buttons);
    // Kept in a replaceable member so that a caller can take the text without a box opening.
    MessageBox = [this](const QString &Text) {
        ShowMessageBox(this, QMessageBox::Information, "Morvane", Text);
    };
}

void TfAPrefs::LoadSettings()
{
    // The array order is the order of application. If PABorder holds "abc", columns and rows are
    // already set, while border, caption, quality and frames stay as they were.
    const std::pair<const char *, std::function<void(int)>> Values[] = {
        {"PACols", [this](int V) { SetCols(V); }},
        {"PARows", [this](int V) { SetRows(V); }},
        {"PABorder", [this](int V) { SetBorder(V); }},
        {"PACaption", [this](int V) { SetCaptionOption(V); }},
        {"PAQuality", [this](int V) { SetQuality(V); }},
        {"PAFrames", [this](int V) { SetPrintFrames(V == 1); }},
    };
    for (const auto &[Name, Set] : Values) {
        bool Ok = false;
        const int Value = ReadProgramSetting(QString::fromLatin1(Name)).trimmed().toInt(&Ok);
        if (!Ok) {
            MessageBox("Error reading register values for VaneAlbum configuration");
            return;
        }
        Set(Value);
    }
}

void TfAPrefs::WriteSettings() const
{
    WriteSetting(kSettingsKey, "PACols", QString::number(Cols()));
    WriteSetting(kSettingsKey, "PARows", QString::number(Rows()));
    WriteSetting(kSettingsKey, "PABorder", QString::number(Border()));
    WriteSetting(kSettingsKey, "PACaption", QString::number(CaptionOption()));
    WriteSetting(kSettingsKey, "PAQuality", QString::number(Quality()));
    WriteSetting(kSettingsKey, "PAFrames", PrintFrames() ? "1" : "0");
}

void TfAPrefs::showEvent(QShowEvent *Event)
{
    // Not when restored from minimised: the values shown may be an album's, not the stored ones.
    if (!Event->spontaneous())
        LoadSettings();
    QDialog::showEvent(Event);
}

// Accepting and rejecting both end here, so Escape stores the values just as OK does. Writing
// comes first, so the settings are up to date when the base class emits its finished signals.
void TfAPrefs::done(int Result)
{
    WriteSettings();
    QDialog::done(Result);
}

int TfAPrefs::Rows() const
{
    return FRows->value();
}
int TfAPrefs::Cols() const
{
    return FCols->value();
}
int TfAPrefs::Border() const
{
    return FBorder->value();
}
bool TfAPrefs::PrintFrames() const
{
    return FPrintFrames->isChecked();
}
int TfAPrefs::CaptionOption() const
{
    // checkedId() is -1 when no button is checked; that is reported as 0, the first option.
    return std::max(0, FCaption->checkedId());
}
int TfAPrefs::Quality() const
{
    return std::max(0, FQuality->checkedId());
}
void TfAPrefs::SetRows(int Value)
{
    FRows->setValue(Value);
}
void TfAPrefs::SetCols(int Value)
{
    FCols->setValue(Value);
}
void TfAPrefs::SetBorder(int Value)
{
    // The spin box clamps to its range, so a stored 10 becomes 20 and 900 becomes 500.
    FBorder->setValue(Value);
}
void TfAPrefs::SetPrintFrames(bool Value)
{
    FPrintFrames->setChecked(Value);
}
void TfAPrefs::SetCaptionOption(int Value)
{
    // A stored option the group does not have leaves the choice as it is.
    if (QAbstractButton *Button = FCaption->button(Value))
        Button->setChecked(true);
}
void TfAPrefs::SetQuality(int Value)
{
    // An id outside 0 to 2 has no button, so a stored 7 keeps the current choice.
    if (QAbstractButton *Button = FQuality->button(Value))
        Button->setChecked(true);
}
