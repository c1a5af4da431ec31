#include "Search.h"

#include "FileSearch.h"
#include "Form1.h"
#include "NView.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "platform/shell/ShellFolder.h"
#include "ui_Search.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QShowEvent>
#include <QTreeWidget>

TfSearch *fSearch = nullptr;

namespace {

bool SameFolder(const QString &A, const QString &B)
{
    if (A.isEmpty() || B.isEmpty())
        return false;
    const QString CanonicalA = QFileInfo(A).canonicalFilePath();
    return !CanonicalA.isEmpty() && CanonicalA == QFileInfo(B).canonicalFilePath();
}

const char *const kIdleText = "Double click filename after a search to view the file";

// A result line: shows its path as it looks and keeps the path itself. Lines sort by path without
// regard to case, then exactly, so two paths that differ only in case keep one order.
class TResultItem : public QListWidgetItem
{
public:
    explicit TResultItem(const QString &Path) : QListWidgetItem(FileNameForDisplay(Path)), FPath(Path)
    {
        setData(Qt::UserRole, Path);
    }
    bool operator<(const QListWidgetItem &Other) const override
    {
        const QString OtherPath = Other.data(Qt::UserRole).toString();
        const int Order = FPath.compare(OtherPath, Qt::CaseInsensitive);
        return Order != 0 ? Order < 0 : FPath < OtherPath;
    }

private:
    QString FPath;
};

} // namespace

TfSearch::TfSearch(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(new Ui::fSearch)
{
    ui->setupUi(this);
    FSB1 = new TmvStatusBar(this);
    FSB1->setObjectName("SB1");
    FSB1->setSizeGripEnabled(false);
    layout()->addWidget(FSB1);
    TmvStatusPanel *Panel = FSB1->Panels().Add();
    Panel->SetWidth(2000);
    Panel->SetText(kIdleText);
    ui->ListBox1->setSortingEnabled(true);
    ui->btnStop->hide();
    FillDriveBox();
    RG1Click();
    connect(ui->btnFind, &QPushButton::clicked, this, &TfSearch::btnFindClick);
    connect(ui->SearchFor, &QLineEdit::returnPressed, this, &TfSearch::btnFindClick);
    connect(ui->btnStop, &QPushButton::clicked, this, &TfSearch::btnStopClick);
    connect(ui->AllDrives, &QRadioButton::toggled, this, &TfSearch::RG1Click);
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this, &TfSearch::ListBox1DblClick);
    // A search left running under a closing main window would keep the program from ending.
    if (Parent)
        Parent->installEventFilter(this);
    ui->DriveComboBox1->setFocus();
    MessageBox = [this](const QString &Text) {
        ShowMessageBox(this, QMessageBox::Information, windowTitle(), Text, QMessageBox::Ok, Qt::PlainText);
    };
}

TfSearch::~TfSearch() = default;

QLineEdit *TfSearch::SearchFor() const
{
    return ui->SearchFor;
}
QRadioButton *TfSearch::AllDrives() const
{
    return ui->AllDrives;
}
QRadioButton *TfSearch::SelectedDrive() const
{
    return ui->SelectedDrive;
}
QComboBox *TfSearch::DriveComboBox1() const
{
    return ui->DriveComboBox1;
}
QPushButton *TfSearch::btnFind() const
{
    return ui->btnFind;
}
QPushButton *TfSearch::btnStop() const
{
    return ui->btnStop;
}
QListWidget *TfSearch::ListBox1() const
{
    return ui->ListBox1;
}

QString TfSearch::ResultPath(int Row, const QListWidget *List)
{
    const QListWidgetItem *Item = List->item(Row);
    return Item ? Item->data(Qt::UserRole).toString() : QString();
}

QStringList TfSearch::DriveRoots() const
{
    QStringList Roots;
    for (int I = 0; I < ui->DriveComboBox1->count(); ++I)
        Roots << ui->DriveComboBox1->itemData(I).toString();
    return Roots;
}

void TfSearch::FillDriveBox()
{
    // Volumes come and go between showings; the chosen one stays chosen while it is there.
    const QString Chosen = ui->DriveComboBox1->currentData().toString();
    ui->DriveComboBox1->clear();
    const ShellEnvironment &Environment = GetShellEnvironment();
    const std::vector<ShellVolume> Volumes =
        Environment.Volumes ? Environment.Volumes() : std::vector<ShellVolume>{{"/", "File System", false}};
    for (const ShellVolume &Volume : Volumes)
        ui->DriveComboBox1->addItem(FileNameForDisplay(Volume.RootPath) + "  [" + Volume.DisplayName + "]",
                                    Volume.RootPath);
    const int Index = ui->DriveComboBox1->findData(Chosen);
    ui->DriveComboBox1->setCurrentIndex(Index >= 0 ? Index : 0);
}

void TfSearch::SetStatus(const QString &Text)
{
    FSB1->Panels()[0]->SetText(Text);
}

void TfSearch::RG1Click()
{
    ui->DriveComboBox1->setEnabled(!ui->AllDrives->isChecked());
}

void TfSearch::btnFindClick()
{
    // Enter in the pattern reaches here while a search runs, and also after Stop or a closing while
    // the stopped walk is still on the stack below; one search at a time until it has unwound.
    if (FSearching || FRunning)
        return;
    FRunning = true;
    ui->ListBox1->clear();
    ui->ListBox1->repaint();
    TBusyCursor Busy;
    FBusy = &Busy;
    ui->btnFind->hide();
    ui->btnStop->show();
    FSearching = true;
    QStringList Roots;
    if (ui->AllDrives->isChecked())
        Roots = AllDriveRoots(DriveRoots(), QDir::homePath());
    else if (ui->DriveComboBox1->currentIndex() >= 0)
        Roots << ui->DriveComboBox1->currentData().toString();
    for (const QString &Root : Roots)
        if (!FSearching || !SearchFolder(Root))
            break;
    ui->btnStop->hide();
    ui->btnFind->show();
    FSearching = false;
    FRunning = false;
    FBusy = nullptr;
    Busy.Restore();
    SetStatus(QString::number(ui->ListBox1->count()) + " files found - Double click filename to view.");
}

bool TfSearch::SearchFolder(const QString &Root)
{
    TFileSearchCallbacks Callbacks;
    Callbacks.Continue = [this] {
        QCoreApplication::processEvents();
        return FSearching;
    };
    Callbacks.Entering = [this](const QString &Folder) { SetStatus(FileNameForDisplay(Folder)); };
    Callbacks.Found = [this](const QString &Path) { return AddResult(Path); };
    return SearchVolume(Root, ui->SearchFor->text(), Callbacks) && FSearching;
}

bool TfSearch::AddResult(const QString &Path)
{
    if (ui->ListBox1->count() >= ListCapacity) {
        if (FBusy)
            FBusy->Restore();
        MessageBox("Number of files exceeds list box capacity.");
        FSearching = false;
        return false;
    }
    ui->ListBox1->addItem(new TResultItem(Path));
    return true;
}

void TfSearch::btnStopClick()
{
    FSearching = false;
}

void TfSearch::ListBox1DblClick()
{
    const int Row = ui->ListBox1->currentRow();
    if (FSearching || Row < 0 || !Form1)
        return;
    const QString Path = ResultPath(Row, ui->ListBox1);
    TBusyCursor Busy;
    const qsizetype Slash = Path.lastIndexOf('/');
    // Selecting the folder in the tree fills the main list with it.
    const QString Folder = Slash <= 0 ? QStringLiteral("/") : Path.left(Slash);
    Form1->STV1()->SetSelection(Folder);
    Form1->SLV1()->clearSelection();
    // Only the file itself: a tree that cannot reach the folder stays on another one, whose file of
    // the same name is another file.
    if (SameFolder(Form1->STV1()->Selection(), Folder)) {
        const QString Name = Path.mid(Slash + 1);
        for (int I = 0; I < Form1->SLV1()->topLevelItemCount(); ++I)
            if (QTreeWidgetItem *Row = Form1->SLV1()->topLevelItem(I); TForm1::RowFileName(Row) == Name) {
                Row->setSelected(true);
                Form1->SLV1()->scrollToItem(Row);
                break;
            }
    }
    Form1->ShowImageFile(Path);
}

void TfSearch::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (Event->spontaneous())
        return;
    if (!FSearching)
        FillDriveBox();
}

void TfSearch::hideEvent(QHideEvent *Event)
{
    // A closed window's search would go on unseen.
    if (!Event->spontaneous())
        FSearching = false;
    QDialog::hideEvent(Event);
}

bool TfSearch::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == parent() && Event->type() == QEvent::Close)
        FSearching = false;
    return QDialog::eventFilter(Watched, Event);
}

void TfSearch::keyPressEvent(QKeyEvent *Event)
{
    // Escape stops the search; it does not close the window.
    if (Event->key() == Qt::Key_Escape) {
        btnStopClick();
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}
