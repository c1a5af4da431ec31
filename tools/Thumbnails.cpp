#include "Thumbnails.h"

#include "SaveThumbnail.h"
#include "SelectFolder.h"
#include "ThumbVane.h"
#include "ThumbnailFit.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PixelGraphicImage.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "viewer/DragRule.h"
#include "viewer/FileList.h"
#include "viewer/FileProp.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/ToolWindows.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <exception>
#include <optional>
#include <utility>

// The question mark lives in this static library; its resource must be registered by name.
static void InitThumbnailResources()
{
    Q_INIT_RESOURCE(Thumbnails);
}

int ThumbSize = 64;
TfrmThumbnails *frmThumbnails = nullptr;

namespace {

const QColor kListColor(254, 255, 230);

// The list and thumbnail views show the details view's own model and selection; a drag from them
// leaves with the details view as its source, so the drag rule reads the one list it knows.
class TSharedListView : public QListView
{
public:
    TSharedListView(QTreeWidget *Rows, QWidget *Parent) : QListView(Parent), FRows(Rows) {}

protected:
    void startDrag(Qt::DropActions Actions) override
    {
        // A row picked in this view is selected in the first column only, which is not a whole
        // selected row of the shared model.
        QModelIndexList Indexes;
        for (const QModelIndex &Index : selectionModel()->selectedIndexes())
            if (Index.column() == 0)
                Indexes << Index;
        if (Indexes.isEmpty())
            return;
        auto *Drag = new QDrag(FRows);
        Drag->setMimeData(model()->mimeData(Indexes));
        Drag->exec(Actions, Qt::CopyAction);
    }

private:
    QTreeWidget *FRows;
};

// In the thumbnail view a row shows the cell its image index points at.
class TThumbnailDelegate : public QStyledItemDelegate
{
public:
    TThumbnailDelegate(const TfrmThumbnails *Window, QObject *Parent)
        : QStyledItemDelegate(Parent), FWindow(Window)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (FWindow->ViewStyle() != TfrmThumbnails::vsIcon)
            return;
        const QVariant Image = Index.data(TfrmThumbnails::kImageIndexRole);
        const QList<QImage> &Images = FWindow->ImageList1();
        if (!Image.isValid() || Image.toInt() < 0 || Image.toInt() >= Images.size())
            return;
        Option->features |= QStyleOptionViewItem::HasDecoration;
        Option->icon = QIcon(QPixmap::fromImage(Images[Image.toInt()]));
        Option->decorationSize = Images[Image.toInt()].size();
    }

private:
    const TfrmThumbnails *FWindow;
};

QString Shown(const QString &Path)
{
    return FileNameForDisplay(Path);
}

// The file a path names, however it is spelt, so two spellings of one file compare equal.
QString SameFileKey(const QString &Path)
{
    const QFileInfo Info(Path);
    const QString Canonical = Info.canonicalFilePath();
    return Canonical.isEmpty() ? QDir::cleanPath(Info.absoluteFilePath()) : Canonical;
}

} // namespace

TfrmThumbnails::TfrmThumbnails(QWidget *Parent)
    : QMainWindow(Parent), FSTV2(new TmvSystemTreeView), FSLV2(new QTreeWidget),
      FIconView(new TSharedListView(FSLV2, nullptr)), FViews(new QStackedWidget), FSB1(new TmvStatusBar(this)),
      FProgressBar1(new QProgressBar), FPopupMenu1(new QMenu(this)), FpmSize(new QMenu(this)),
      FSizeGroup(new QActionGroup(this)), FLoadGroup(new QActionGroup(this))
{
    setObjectName("frmThumbnails");
    setWindowTitle("Thumbnail Explorer");
    setWindowFlag(Qt::Window);
    resize(760, 480);
    FSTV2->setObjectName("STV2");
    FSLV2->setObjectName("SLV2");
    FSLV2->setProperty(kDragSourceTag, 2);
    FSLV2->setHeaderLabels({"Name", "Size (KB)", "Type", "Modified"});
    FSLV2->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    FSLV2->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    FSLV2->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    FSLV2->setColumnWidth(0, 160);
    FSLV2->setColumnWidth(1, 60);
    FSLV2->setColumnWidth(3, 120);
    FSLV2->setRootIsDecorated(false);
    FSLV2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FSLV2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSLV2->header()->setSectionsClickable(true);
    FIconView->setObjectName("IconView");
    FIconView->setModel(FSLV2->model());
    FIconView->setSelectionModel(FSLV2->selectionModel());
    FIconView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FIconView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FIconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FIconView->setItemDelegate(new TThumbnailDelegate(this, FIconView));
    FIconView->setResizeMode(QListView::Adjust);
    FIconView->setUniformItemSizes(true);
    for (QAbstractItemView *View : {static_cast<QAbstractItemView *>(FSLV2), static_cast<QAbstractItemView *>(FIconView)}) {
        QPalette Colours = View->palette();
        Colours.setColor(QPalette::Base, kListColor);
        View->setPalette(Colours);
        View->setDragEnabled(true);
        View->setDragDropMode(QAbstractItemView::DragOnly);
        View->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(View, &QWidget::customContextMenuRequested, this, [this, View](const QPoint &Pos) {
            PopupMenu1Popup();
            FPopupMenu1->popup(View->viewport()->mapToGlobal(Pos));
        });
        connect(View, &QAbstractItemView::doubleClicked, this, [this] { View1Click(); });
        View->installEventFilter(this);
    }
    FSTV2->installEventFilter(this);
    FViews->addWidget(FSLV2);
    FViews->addWidget(FIconView);
    auto *Splitter = new QSplitter;
    Splitter->addWidget(FSTV2);
    Splitter->addWidget(FViews);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({220, 540});
    setCentralWidget(Splitter);
    FSB1->setObjectName("SB1");
    FSB1->setSizeGripEnabled(false);
    setStatusBar(FSB1);
    const std::pair<int, TAlignment> Panels[] = {{0, TAlignment::taLeftJustify},
                                                 {140, TAlignment::taLeftJustify},
                                                 {100, TAlignment::taCenter},
                                                 {50, TAlignment::taLeftJustify}};
    for (const auto &[Width, Align] : Panels) {
        TmvStatusPanel *Panel = FSB1->Panels().Add();
        Panel->SetWidth(Width);
        Panel->SetAlignment(Align);
    }
    BuildMenus();
    BuildToolBar();
    connect(FSTV2, &TmvCustomSystemTreeView::Change, this, &TfrmThumbnails::STV2Change);
    connect(FSLV2->header(), &QHeaderView::sectionClicked, this, &TfrmThumbnails::SLV2ColumnClick);
    MessageBox = [this](const QString &Text) {
        ShowMessageBox(this, QMessageBox::Information, "Morvane", Text, QMessageBox::Ok, Qt::PlainText);
    };
    AskReplace = [this](const QString &Path) {
        QMessageBox Box(QMessageBox::Question, "Morvane",
                        Shown(Path) + " already exists.\n\nReplace it with a thumbnail?",
                        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel,
                        this);
        Box.setTextFormat(Qt::PlainText);
        Box.setDefaultButton(QMessageBox::No);
        return Box.exec();
    };
    FSortColumn = 0;
    FSortAscending = true;
    SetThumbnailFolderSource([] { return frmThumbnails ? frmThumbnails->STV2()->Selection() : QString(); });
}

TfrmThumbnails::~TfrmThumbnails()
{
    // A run on the stack below must not go on with a window that is gone.
    FLoading = false;
    ++FListGeneration;
}

void TfrmThumbnails::BuildMenus()
{
    auto Add = [this](QMenu *Menu, const char *Name, const QString &Text) {
        QAction *Item = Menu->addAction(Text);
        Item->setObjectName(Name);
        return Item;
    };
    connect(Add(FPopupMenu1, "View1", "View Image..."), &QAction::triggered, this, &TfrmThumbnails::View1Click);
    connect(Add(FPopupMenu1, "Info1", "Image Properties..."), &QAction::triggered, this, &TfrmThumbnails::Info1Click);
    connect(Add(FPopupMenu1, "SaveAsThumbnail1", "Save As Thumbnail..."), &QAction::triggered, this,
            &TfrmThumbnails::SaveAsThumbnail1Click);
    FPopupMenu1->addSeparator();
    connect(Add(FPopupMenu1, "Refresh2", "Refresh"), &QAction::triggered, this, &TfrmThumbnails::Refresh2Click);

    FpmSize->setObjectName("pmSize");
    for (const int Size : {64, 80, 96, 128, 256}) {
        QAction *Item = FpmSize->addAction(QString("%1 X %1").arg(Size));
        Item->setObjectName(QString("N%1X%1").arg(Size));
        Item->setData(Size);
        Item->setCheckable(true);
        Item->setChecked(Size == ThumbSize);
        FSizeGroup->addAction(Item);
    }
    connect(FSizeGroup, &QActionGroup::triggered, this, &TfrmThumbnails::SizeClick);
    FpmSize->addSeparator();
    const std::pair<const char *, const char *> LoadChoices[] = {{"FastLoad1", "Fast Load"},
                                                                 {"LiveUpdate1", "Live Update"}};
    for (const auto &[Name, Text] : LoadChoices) {
        QAction *Item = Add(FpmSize, Name, Text);
        Item->setCheckable(true);
        FLoadGroup->addAction(Item);
    }
    Action("FastLoad1")->setChecked(true);
}

void TfrmThumbnails::BuildToolBar()
{
    QToolBar *Bar = addToolBar("ToolBar1");
    Bar->setObjectName("ToolBar1");
    Bar->setMovable(false);
    QAction *Save = Bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), "Save thumbnails to disk");
    Save->setObjectName("tbVaneToDisk");
    connect(Save, &QAction::triggered, this, &TfrmThumbnails::SaveAsThumbnail1Click);
    QAction *Creator = Bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), "ThumbVane Creator");
    Creator->setObjectName("tbThumbVane");
    Creator->setEnabled(bool(ToolWindows().ShowThumbEdit));
    connect(Creator, &QAction::triggered, this, [] {
        if (ToolWindows().ShowThumbEdit)
            ToolWindows().ShowThumbEdit();
    });
    Bar->addSeparator();
    auto *Views = new QActionGroup(this);
    const struct
    {
        const char *Name;
        const char *Text;
        QStyle::StandardPixmap Icon;
        void (TfrmThumbnails::*Click)();
    } Buttons[] = {{"tbList", "List", QStyle::SP_FileDialogListView, &TfrmThumbnails::tbListClick},
                   {"tbReport", "Details", QStyle::SP_FileDialogDetailedView, &TfrmThumbnails::tbReportClick},
                   {"tbIcon", "Thumbnails", QStyle::SP_DirIcon, &TfrmThumbnails::tbIconClick}};
    for (const auto &Button : Buttons) {
        QAction *Item = Bar->addAction(style()->standardIcon(Button.Icon), Button.Text);
        Item->setObjectName(Button.Name);
        Item->setCheckable(true);
        Views->addAction(Item);
        connect(Item, &QAction::triggered, this, Button.Click);
    }
    Action("tbReport")->setChecked(true);
    // The sizes and the load choice have no place in the window's layout: a button beside the views.
    auto *SizeButton = new QToolButton;
    SizeButton->setObjectName("tbSize");
    SizeButton->setText("Size");
    SizeButton->setToolTip("Thumbnail Size");
    SizeButton->setMenu(FpmSize);
    SizeButton->setPopupMode(QToolButton::InstantPopup);
    Bar->addWidget(SizeButton);
    Bar->addSeparator();
    FProgressBar1->setObjectName("ProgressBar1");
    FProgressBar1->setRange(0, 100);
    FProgressBar1->setMaximumWidth(200);
    FProgressBar1->setTextVisible(false);
    Bar->addWidget(FProgressBar1)->setObjectName("ProgressBar1Place");
    ShowProgress(false);
}

void TfrmThumbnails::ShowProgress(bool Show)
{
    // A widget of a tool bar shows and hides through its place on the bar.
    Action("ProgressBar1Place")->setVisible(Show);
    FProgressBar1->setVisible(Show);
}

QAction *TfrmThumbnails::Action(const char *Name) const
{
    return findChild<QAction *>(Name);
}

void TfrmThumbnails::SetPanel(int Index, const QString &Text)
{
    FSB1->Panels()[Index]->SetText(Text);
}

int TfrmThumbnails::RunDialog(QDialog *Dialog)
{
    return ExecDialog ? ExecDialog(Dialog) : Dialog->exec();
}

void TfrmThumbnails::SetViewStyle(TViewStyle Style)
{
    FViewStyle = Style;
    if (Style == vsReport) {
        FViews->setCurrentWidget(FSLV2);
        return;
    }
    // A view mode sets only the properties never set by hand, so each mode sets its own flow: the
    // list's columns would otherwise stay in the thumbnails. A static movement turns dragging off,
    // and the rows are the tools' drag source in every view.
    if (Style == vsIcon) {
        FIconView->setViewMode(QListView::IconMode);
        FIconView->setFlow(QListView::LeftToRight);
        FIconView->setIconSize(QSize(ThumbSize, ThumbSize));
        FIconView->setGridSize(QSize(std::max(ThumbSize + 16, 90), ThumbSize + 36));
    } else {
        FIconView->setViewMode(QListView::ListMode);
        FIconView->setFlow(QListView::TopToBottom);
        FIconView->setGridSize(QSize());
        FIconView->setIconSize(QSize());
    }
    FIconView->setWrapping(true);
    FIconView->setMovement(QListView::Static);
    FIconView->setDragEnabled(true);
    FIconView->setDragDropMode(QAbstractItemView::DragOnly);
    FIconView->setResizeMode(QListView::Adjust);
    FViews->setCurrentWidget(FIconView);
    FIconView->doItemsLayout();
}

void TfrmThumbnails::tbListClick()
{
    SetViewStyle(vsList);
}

void TfrmThumbnails::tbReportClick()
{
    SetViewStyle(vsReport);
    Action("tbReport")->setChecked(true);
}

void TfrmThumbnails::tbIconClick()
{
    Action("tbIcon")->setChecked(true);
    SetViewStyle(vsIcon);
    if (FLoadedFolder != FSTV2->Selection())
        LoadThumbnails();
}

void TfrmThumbnails::Refresh2Click()
{
    if (FViewStyle == vsIcon)
        LoadThumbnails();
}

void TfrmThumbnails::AlphaSort()
{
    FSLV2->sortItems(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TfrmThumbnails::SLV2ColumnClick(int Column)
{
    ClickSortColumn(Column, FSortColumn, FSortAscending);
    AlphaSort();
}

void TfrmThumbnails::StopRun()
{
    FLoading = false;
    ++FListGeneration;
}

void TfrmThumbnails::FillList(const QString &Folder)
{
    StopRun();
    // New rows carry no thumbnails: the next thumbnail view of this folder loads them again.
    FLoadedFolder.clear();
    FImageList1.clear();
    if (!Form1)
        return;
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) {
        // A virtual folder (Computer, Trash) has no files of its own.
        FSLV2->clear();
        SetPanel(1, "0 files");
        return;
    }
    try {
        Form1->FillFileList(FSLV2, Folder, FSB1, Form1->FileMasks());
    } catch (const std::exception &E) {
        const QString Text = QString::fromStdString(E.what());
        // Said after the tree's handler has returned: the box runs the event loop.
        QMetaObject::invokeMethod(
            this, [this, Text] { MessageBox(Text); }, Qt::QueuedConnection);
        return;
    }
    AlphaSort();
}

void TfrmThumbnails::STV2Change()
{
    FillList(FSTV2->Selection());
    if (FViewStyle == vsIcon && FLoadedFolder != FSTV2->Selection())
        LoadThumbnails();
}

void TfrmThumbnails::FilesDeleted(const QString &Folder)
{
    if (!isVisible() || SameFileKey(Folder) != SameFileKey(FSTV2->Selection()))
        return;
    FillList(FSTV2->Selection());
    if (FViewStyle == vsIcon)
        LoadThumbnails();
}

void TfrmThumbnails::SetRunCommands(bool Enabled)
{
    // No second run may start from the events a run lets through.
    Action("tbVaneToDisk")->setEnabled(Enabled);
    Action("SaveAsThumbnail1")->setEnabled(Enabled);
}

QImage TfrmThumbnails::QuestionMarkCell(const QColor &Background, const QString &Caption)
{
    InitThumbnailResources();
    const QImage Mark(":/thumbs/QUESTIONMARK");
    if (Mark.isNull()) {
        MessageBox("could not load resource to bitmap");
    } else {
        try {
            TPixelGraphic Source;
            QImageToPixelGraphic(Mark, Source);
            return MakeThumbnailCell(Source, ThumbSize, Background);
        } catch (const std::exception &) {
            MessageBox("Could not load bitmap for " + Caption);
        }
    }
    // An empty cell still takes the row's place, so the rows after keep their own pictures.
    QImage Empty(ThumbSize, ThumbSize, QImage::Format_RGB888);
    Empty.fill(Background);
    return Empty;
}

void TfrmThumbnails::LoadThumbnails()
{
    if (FRunning) {
        // The run on the stack stops at its next check, and this one starts once it has unwound.
        StopRun();
        FReloadAfterRun = true;
        return;
    }
    const QPointer<TfrmThumbnails> Self(this);
    FRunning = true;
    SetRunCommands(false);
    const quint64 Generation = FListGeneration;
    std::optional<TBusyCursor> Busy(std::in_place);
    FImageList1.clear();
    // The rows as they are now, each keyed to its own item: a sort while the run lets events
    // through moves them, and each must still get its own thumbnail once. An index of the last run
    // points into the new list at whatever file now has that place, so every one is cleared first.
    QList<QTreeWidgetItem *> Rows;
    for (int I = 0; I < FSLV2->topLevelItemCount(); ++I) {
        Rows.append(FSLV2->topLevelItem(I));
        Rows.back()->setData(0, kImageIndexRole, QVariant());
    }
    const QColor Background = FSLV2->palette().color(QPalette::Base);
    FLoading = true;
    FLoadedFolder = FSTV2->Selection();
    const QString Folder = AddBackslash(FLoadedFolder);
    const bool Fast = Action("FastLoad1")->isChecked();
    if (Fast)
        FIconView->setUpdatesEnabled(false);
    SetPanel(1, "Press ESC to cancel...");
    const int Count = int(Rows.size());
    FProgressBar1->setMaximum(std::max(1, Count));
    FProgressBar1->setValue(0);
    ShowProgress(true);
    // Rows leave the list only with a refill, which bumps the generation: a row is used only after
    // that has been checked.
    auto Lost = [&] { return !Self || Generation != FListGeneration; };
    bool Stopped = false;
    for (int I = 0; I < Count; ++I) {
        FProgressBar1->setValue(I);
        QCoreApplication::processEvents();
        if (Lost() || !FLoading) {
            Stopped = true;
            break;
        }
        const QString Name = TForm1::RowFileName(Rows[I]);
        const QString Caption = Rows[I]->text(0);
        SetPanel(3, QString("%1 of %2 (%3)").arg(I + 1).arg(Count).arg(Caption));
        QImage Cell;
        try {
            TPixelGraphic Source;
            LoadThumbnailSource(Folder + Name, Source);
            Cell = MakeThumbnailCell(Source, ThumbSize, Background);
        } catch (const std::exception &) {
            // Any failure, in reading or in fitting, leaves the question mark in the row's place.
        }
        if (!Lost() && Cell.isNull())
            Cell = QuestionMarkCell(Background, Caption);
        // Reading or a box may have turned the event loop: the row may be gone with its list.
        if (Lost()) {
            Stopped = true;
            break;
        }
        Rows[I]->setData(0, kImageIndexRole, int(FImageList1.size()));
        FImageList1.append(Cell);
        QCoreApplication::processEvents();
        if (Lost()) {
            Stopped = true;
            break;
        }
    }
    if (!Self)
        return;
    if (!Stopped && FLoading)
        SetPanel(1, "Thumbnails loaded");
    if (Fast)
        FIconView->setUpdatesEnabled(true);
    FIconView->doItemsLayout();
    FIconView->viewport()->update();
    ShowProgress(false);
    Busy.reset();
    SetPanel(3, QString());
    ++FLoadRuns;
    FRunning = false;
    SetRunCommands(true);
    if (FReloadAfterRun) {
        FReloadAfterRun = false;
        if (FViewStyle == vsIcon)
            LoadThumbnails();
    }
}

QStringList TfrmThumbnails::SelectedNames(QTreeWidget *View) const
{
    QStringList Names;
    for (int I = 0; I < View->topLevelItemCount(); ++I)
        if (const QTreeWidgetItem *Row = View->topLevelItem(I); Row->isSelected())
            Names.append(TForm1::RowFileName(Row));
    return Names;
}

void TfrmThumbnails::SaveThumbnails(QTreeWidget *View, const QString &Folder)
{
    if (FRunning)
        return;
    // The names are taken before the dialog: the rows may be refilled while it or the run waits.
    const QStringList Names = SelectedNames(View);
    if (Names.isEmpty()) {
        MessageBox("Select files to convert by clicking on them");
        return;
    }
    if (!frmSaveThumbnail)
        return;
    const QString Source = AddBackslash(Folder);
    frmSaveThumbnail->eDirPath()->setText(Source);
    frmSaveThumbnail->LNumSelected()->setText("Files to save: " + QString::number(Names.size()));
    if (RunDialog(frmSaveThumbnail) != QDialog::Accepted)
        return;
    const int Edge = ThumbnailSizeOf(frmSaveThumbnail->cbSize()->currentText());
    const QString Prefix = frmSaveThumbnail->ePrefix()->text();
    const QString TypeText = frmSaveThumbnail->cbFileType()->currentText();
    const QString Target = AddBackslash(frmSaveThumbnail->eDirPath()->text());
    const QColor Background = View->palette().color(QPalette::Base);
    // A thumbnail never takes the place of a picture of the list, selected or not.
    QSet<QString> Originals;
    for (int I = 0; I < View->topLevelItemCount(); ++I)
        Originals.insert(SameFileKey(Source + TForm1::RowFileName(View->topLevelItem(I))));

    const QPointer<TfrmThumbnails> Self(this);
    FRunning = true;
    SetRunCommands(false);
    const quint64 Generation = FListGeneration;
    SetPanel(1, QString::number(Names.size()) + " selected...");
    FLoading = true;
    FProgressBar1->setMaximum(Names.size());
    FProgressBar1->setValue(0);
    ShowProgress(true);
    QString LastWritten;
    // The names this save wrote, compared as a file system that folds case would, and what it had to
    // name otherwise; an existing file it did not write is replaced only when the user says so.
    QSet<QString> Written;
    QStringList Renamed;
    bool ReplaceAll = false;
    int Done = 0;
    for (const QString &Name : Names) {
        QCoreApplication::processEvents();
        if (!Self)
            return;
        if (!FLoading || Generation != FListGeneration)
            break;
        SetPanel(3, QString("%1 of %2 : %3").arg(Done + 1).arg(Names.size()).arg(Shown(Name)));
        ++Done;
        // A second caption of the same stem ("beach.jpg", "beach.png") gets a name of its own.
        const QString Plain = ThumbnailFileName(Prefix, Name, TypeText);
        QString FileName = Plain;
        for (int Number = 2; Written.contains(FileName.toLower()); ++Number)
            FileName = ThumbnailFileName(Prefix, Name, TypeText, Number);
        const QString Destination = Target + FileName;
        if (Originals.contains(SameFileKey(Destination))) {
            MessageBox("Not saved: " + Shown(Destination) + " is one of the listed pictures");
            FProgressBar1->setValue(Done);
            continue;
        }
        if (!ReplaceAll && PathEntryExists(Destination)) {
            const int Answer = AskReplace(Destination);
            // The box turned the event loop: the window or the run may have ended meanwhile.
            if (!Self)
                return;
            if (Answer == QMessageBox::Cancel || !FLoading || Generation != FListGeneration)
                break;
            ReplaceAll = Answer == QMessageBox::YesToAll;
            if (Answer != QMessageBox::Yes && !ReplaceAll) {
                FProgressBar1->setValue(Done);
                continue;
            }
        }
        try {
            SaveThumbnailFile(Source + Name, Destination, Edge, Background);
            Written.insert(FileName.toLower());
            LastWritten = Destination;
            if (FileName != Plain)
                Renamed.append(Shown(Name) + " saved as " + Shown(FileName));
        } catch (const std::exception &) {
            MessageBox("Error reading " + Shown(Source + Name));
        }
        if (!Self)
            return;
        FProgressBar1->setValue(Done);
    }
    ShowProgress(false);
    SetPanel(1, "Done processing");
    SetPanel(3, Renamed.join("; "));
    FRunning = false;
    SetRunCommands(true);
    // A reload asked for while the files were written stopped the save; it is done now, once.
    const bool Reload = std::exchange(FReloadAfterRun, false);
    if (SameFileKey(Target) == SameFileKey(AddBackslash(FSTV2->Selection()))) {
        FillList(FSTV2->Selection());
        if (FViewStyle == vsIcon)
            LoadThumbnails();
    } else if (Reload && FViewStyle == vsIcon) {
        LoadThumbnails();
    }
    // The main window refills its list when it shows the folder written to.
    if (Form1 && !LastWritten.isEmpty())
        Form1->FileWritten(LastWritten);
}

void TfrmThumbnails::StopByUser()
{
    FLoading = false;
    SetPanel(1, "Stopped by user!");
}

void TfrmThumbnails::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        StopByUser();
        return;
    }
    QMainWindow::keyPressEvent(Event);
}

bool TfrmThumbnails::eventFilter(QObject *Watched, QEvent *Event)
{
    // ESC reaches the window whichever of its controls has the focus.
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
        StopByUser();
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmThumbnails::SizeClick(QAction *Item)
{
    Item->setChecked(true);
    ThumbSize = Item->data().toInt();
    if (FViewStyle == vsIcon) {
        SetViewStyle(vsIcon);
        if (FSLV2->topLevelItemCount() > 0)
            LoadThumbnails();
    }
}

void TfrmThumbnails::PopupMenu1Popup()
{
    const int Selected = FSLV2->selectedItems().size();
    Action("View1")->setEnabled(Selected == 1);
    Action("Info1")->setEnabled(Selected == 1);
    Action("SaveAsThumbnail1")->setEnabled(Selected >= 1 && !FRunning);
}

void TfrmThumbnails::View1Click()
{
    const QList<QTreeWidgetItem *> Selected = FSLV2->selectedItems();
    if (Selected.size() != 1)
        return;
    const QString Path = AddBackslash(FSTV2->Selection()) + TForm1::RowFileName(Selected.first());
    TBusyCursor Busy;
    TfrmThumbVane *Pop = nullptr;
    try {
        Pop = OpenThumbVane(this, Selected.first()->text(0), Path);
    } catch (const std::exception &) {
        Busy.Restore();
        MessageBox("Can't load graphic file " + Shown(Path));
        return;
    }
    Busy.Restore();
    Pop->show();
}

void TfrmThumbnails::Info1Click()
{
    const QList<QTreeWidgetItem *> Selected = FSLV2->selectedItems();
    if (Selected.size() != 1 || !frmFileProp)
        return;
    frmFileProp->FileName = AddBackslash(FSTV2->Selection()) + TForm1::RowFileName(Selected.first());
    RunDialog(frmFileProp);
}

void TfrmThumbnails::SaveAsThumbnail1Click()
{
    SaveThumbnails(FSLV2, AddBackslash(FSTV2->Selection()));
}

void TfrmThumbnails::showEvent(QShowEvent *Event)
{
    // Only when the window is opened: a minimised window brought back keeps its sort.
    if (!Event->spontaneous()) {
        FSortColumn = 0;
        FSortAscending = true;
    }
    QMainWindow::showEvent(Event);
}

void TfrmThumbnails::closeEvent(QCloseEvent *Event)
{
    FSLV2->clearSelection();
    QMainWindow::closeEvent(Event);
}

void CreateThumbnailWindows(QWidget *Owner)
{
    frmThumbnails = new TfrmThumbnails(Owner);
    frmSaveThumbnail = new TfrmSaveThumbnail(frmThumbnails);
    frmSelectFolder = new TfrmSelectFolder(frmSaveThumbnail);
}

void DestroyThumbnailWindows()
{
    delete frmThumbnails;
    frmThumbnails = nullptr;
    frmSaveThumbnail = nullptr;
    frmSelectFolder = nullptr;
    SetThumbnailFolderSource({});
}
