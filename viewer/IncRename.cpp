/*
 * Collects file paths in a list and renames them, in list order, to one shared name with a
 * counting number. Menu imports, drops and the main window fill the list through AddFiles, which
 * keeps the real path in each line's user data beside its display text. The rename button reads
 * those paths back with Files, passes them to RenameIncrementally and shows the result through
 * SetLines, so the list then holds the new paths and a second run starts from them. The naming and
 * renaming functions stand outside the class and touch no widget.
 */
#include "IncRename.h"

#include "DragRule.h"
#include "Form1.h"
#include "NView.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOperations.h"
#include "platform/help/Help.h"
#include "ui_IncRename.h"
#include "viewer/controls/SystemTreeView.h"

#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

TfrmIncRename *frmIncRename = nullptr;

namespace {

// The folder with its "/", and the name.
std::pair<QString, QString> SplitPath(const QString &Path)
{
    // Without a slash lastIndexOf gives -1, so the folder part is empty and the name is the whole
    // text.
    const qsizetype Slash = Path.lastIndexOf('/');
    return {Path.left(Slash + 1), Path.mid(Slash + 1)};
}

} // namespace

std::optional<long long> RenameNumber(const QString &Text)
{
    bool Ok = false;
    const long long Number = Text.toLongLong(&Ok);
    // toLongLong fails on empty text and on numbers beyond 64 bits but skips surrounding blanks,
    // so " 5" needs the second test: the blank would otherwise count towards the padding width.
    if (!Ok || Text.trimmed() != Text)
        return std::nullopt;
    return Number;
}

QString IncrementalFileName(const QString &File, const QString &NewName, long long Number, int Width)
{
    const auto [Folder, Name] = SplitPath(File);
    const qsizetype Dot = Name.lastIndexOf('.');
    // The extension runs from the last dot: "a.tar.gz" keeps only ".gz", and ".profile" is all
    // extension, so it becomes "New_1.profile".
    const QString Extension = Dot < 0 ? QString() : Name.mid(Dot);
    // The parts are joined with + so that a "%1" typed in NewName stays text. Width is a minimum:
    // at width 3, 8 gives "008" while 1000 gives "1000".
    return Folder + NewName + '_' + QString("%1").arg(Number, Width, 10, QChar('0')) + Extension;
}

QStringList RenameIncrementally(const QStringList &Files, const QString &NewName, const QString &NumberText)
{
    long long Number = RenameNumber(NumberText).value_or(0);
    // The typed length sets the padding: "008" counts from 8 in three digits, "8" in one.
    const int Width = int(NumberText.size());
    // A name holding a separator would move the files into another folder, and a NUL would end
    // the name early at the system call: such a name renames nothing.
    const bool NameUsable = !NewName.contains('/') && !NewName.contains(QChar(0));
    QStringList Lines;
    for (const QString &File : Files) {
        // The number advances before the outcome is known, so a failed file uses up its number and
        // leaves a gap.
        const QString Target = IncrementalFileName(File, NewName, Number++, Width);
        // A file that already has its new name is done; any other file there is never replaced.
        const bool Done = NameUsable && (Target == File || RenameWithoutReplacing(File, Target) == 0);
        Lines << (Done ? Target : kRenameErrorMark + File);
    }
    return Lines;
}

TfrmIncRename::TfrmIncRename(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint), ui(new Ui::frmIncRename)
{
    ui->setupUi(this);
    // The pattern keeps signs and letters out but lets through empty text and overlong numbers,
    // which is why BitBtn1Click still tests with RenameNumber.
    ui->txtNumber->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), ui->txtNumber));
    BuildPopupMenu();
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TfrmIncRename::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TfrmIncRename::BitBtn3Click);
    // Drag and drop events of a list widget arrive at its viewport, so the filter has to sit there
    // and not on the list.
    ui->lbRenameFiles->viewport()->installEventFilter(this);
    auto Box = [this](QMessageBox::Icon Icon, const QString &Title, const QString &Text,
                      QMessageBox::StandardButtons Buttons) {
        return ShowMessageBox(this, Icon, Title, Text, Buttons, Qt::PlainText);
    };
    ConfirmBox = [Box](const QString &Text) {
        return Box(QMessageBox::Question, "Confirm", Text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ErrorBox = [Box](const QString &Text) { Box(QMessageBox::Critical, "Morvane", Text, QMessageBox::Ok); };
}

// Defined here, where ui_IncRename.h completes the type that unique_ptr must delete; the header
// only forward-declares it.
TfrmIncRename::~TfrmIncRename() = default;

QListWidget *TfrmIncRename::lbRenameFiles() const
{
    return ui->lbRenameFiles;
}
QLineEdit *TfrmIncRename::txtNewName() const
{
    return ui->txtNewName;
}
QLineEdit *TfrmIncRename::txtNumber() const
{
    return ui->txtNumber;
}
QPushButton *TfrmIncRename::BitBtn1() const
{
    return ui->BitBtn1;
}

void TfrmIncRename::BuildPopupMenu()
{
    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->setObjectName("PopupMenu1");
    auto Add = [this](const char *Name, const QString &Text, void (TfrmIncRename::*Handler)()) {
        QAction *Item = FPopupMenu1->addAction(Text);
        Item->setObjectName(Name);
        connect(Item, &QAction::triggered, this, Handler);
    };
    Add("ClearAll1", "Clear All", &TfrmIncRename::ClearAll1Click);
    Add("DeleteSelected1", "Delete Selected", &TfrmIncRename::DeleteSelected1Click);
    FPopupMenu1->addSeparator();
    Add("ImportCurrentDirectory1", "Import Current Directory", &TfrmIncRename::ImportCurrentDirectory1Click);
    FPopupMenu1->addSeparator();
    QAction *Close = FPopupMenu1->addAction("Close");
    Close->setObjectName("Close1");
    connect(Close, &QAction::triggered, this, &QDialog::close);
    connect(ui->lbRenameFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) {
        FPopupMenu1->popup(ui->lbRenameFiles->viewport()->mapToGlobal(Pos));
    });
}

QStringList TfrmIncRename::Files() const
{
    QStringList Paths;
    for (int I = 0; I < ui->lbRenameFiles->count(); ++I)
        Paths << ui->lbRenameFiles->item(I)->data(Qt::UserRole).toString();
    return Paths;
}

void TfrmIncRename::ClearFiles()
{
    ui->lbRenameFiles->clear();
}

void TfrmIncRename::AddFiles(const QStringList &Paths)
{
    for (const QString &Path : Paths) {
        // Shown as the name looks; the line keeps the name itself for the rename.
        auto *Line = new QListWidgetItem(FileNameForDisplay(Path), ui->lbRenameFiles);
        Line->setData(Qt::UserRole, Path);
    }
}

void TfrmIncRename::SetLines(const QStringList &Paths)
{
    ui->lbRenameFiles->clear();
    AddFiles(Paths);
}

void TfrmIncRename::BitBtn1Click()
{
    const QStringList Paths = Files();
    if (!ConfirmBox("Ready to rename " + QString::number(Paths.size()) + " files.  Proceed?"))
        return;
    const QString NumberText = ui->txtNumber->text();
    // Checked before the first rename, so unusable text leaves both the files and the list as they
    // were.
    if (!RenameNumber(NumberText)) {
        ErrorBox("'" + NumberText + "' is not a valid integer value");
        return;
    }
    SetLines(RenameIncrementally(Paths, ui->txtNewName->text(), NumberText));
    if (Form1)
        Form1->Action("Update1")->trigger();
}

void TfrmIncRename::BitBtn3Click()
{
    if (!ShowHelpContext(THelpTopic::IncrementalRename))
        ErrorBox("The help topic could not be opened.");
}

void TfrmIncRename::ClearAll1Click()
{
    ui->lbRenameFiles->clear();
}

void TfrmIncRename::DeleteSelected1Click()
{
    // Deleting an item also takes it out of the list; selectedItems returns a separate list, so
    // the loop is not disturbed.
    qDeleteAll(ui->lbRenameFiles->selectedItems());
}

// Appends each row of the main window's list, without the picture test that DropFiles makes. Lines
// already here stay, so importing twice lists each file twice.
void TfrmIncRename::ImportCurrentDirectory1Click()
{
    if (!Form1)
        return;
    const QString Folder = Form1->STV1()->Selection();
    if (Folder.isEmpty())
        return;
    QStringList Paths;
    const QTreeWidget *List = Form1->SLV1();
    for (int I = 0; I < List->topLevelItemCount(); ++I)
        Paths << AddBackslash(Folder) + TForm1::RowFileName(List->topLevelItem(I));
    AddFiles(Paths);
}

void TfrmIncRename::DropFiles(const QObject *Source)
{
    QStringList Accepted;
    for (const QString &Path : DraggedFilePaths(Source, false))
        if (IsDroppablePicture(Path))
            Accepted << Path;
    AddFiles(Accepted);
}

bool TfrmIncRename::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != ui->lbRenameFiles->viewport())
        return QDialog::eventFilter(Watched, Event);
    // The list takes rows of the program's lists by the drop rule, never the rows themselves.
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *Drag = static_cast<QDropEvent *>(Event);
        if (AcceptsListDrag(Drag->source()))
            Drag->acceptProposedAction();
        else
            Drag->ignore();
        // True ends the handling here, so the list's own drag code does not see the event and
        // cannot insert or move rows.
        return true;
    }
    case QEvent::Drop: {
        auto *Drop = static_cast<QDropEvent *>(Event);
        if (AcceptsListDrag(Drop->source())) {
            Drop->acceptProposedAction();
            DropFiles(Drop->source());
        }
        return true;
    }
    default:
        return QDialog::eventFilter(Watched, Event);
    }
}
