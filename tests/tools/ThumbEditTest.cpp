// The contact-sheet creator and its options window, as the program makes them: files dropped from
// a list, sheets composed on the creator's thread, boxes recorded and dialogs answered by script.
#include "tools/ThumbEdit.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGOpenDialog.h"
#include "tools/ThumbOptions.h"
#include "tools/ThumbVane.h"
#include "tools/Thumbnails.h"
#include "tools/ToolRegistry.h"
#include "tools/controls/ColorButton.h"
#include "tools/controls/mcFontCombo.h"
#include "ui_ThumbEdit.h"
#include "ui_ThumbOptions.h"
#include "viewer/DragRule.h"
#include "viewer/FileProp.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/ToolWindows.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include "controls/WindowClosing.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class ThumbEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        RegisterStandardFileFormats();
        RegisterImageTools();
        CreateLongLivedWindows({});
        ASSERT_TRUE(frmThumbEdit && frmThumbVaneOptions);
        Form1->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Creator()->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Options()->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        const QString Source = Folder();
        SetThumbnailFolderSource([Source] { return Source; });
        SourceList.setProperty(kDragSourceTag, 2);
        SourceList.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    void TearDown() override
    {
        if (Form1) {
            Form1->close();
            DestroyLongLivedWindows();
        }
        ToolWindows() = TToolWindows();
    }
    static TfrmThumbEdit *Creator() { return frmThumbEdit; }
    static TfrmThumbVaneOptions *Options() { return frmThumbVaneOptions; }
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    QString SavePicture(const QString &Name, QSize Size, QColor Colour) const
    {
        QImage Image(Size, QImage::Format_RGB32);
        Image.fill(Colour);
        EXPECT_TRUE(Image.save(Folder() + "/" + Name));
        return Folder() + "/" + Name;
    }
    QString WriteText(const QString &Name) const
    {
        QFile File(Folder() + "/" + Name);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("no picture here");
        return Folder() + "/" + Name;
    }
    // Drops the named rows of the explorer's list, all selected, onto the creator's list.
    void Drop(const QStringList &Names)
    {
        SourceList.clear();
        for (const QString &Name : Names)
            new QTreeWidgetItem(&SourceList, QStringList{Name});
        SourceList.selectAll();
        ASSERT_TRUE(Creator()->ListBox1DragOver(&SourceList));
        Creator()->ListBox1DragDrop(&SourceList);
    }
    QStringList Listed() const
    {
        QStringList Paths;
        for (int I = 0; I < Creator()->ListBox1()->count(); ++I)
            Paths.append(Creator()->ListBox1()->item(I)->text());
        return Paths;
    }
    QString Panel(int Index) const { return Creator()->StatusBar1()->Panels()[Index]->Text(); }
    // Generates and waits, letting the posted boxes come.
    void Generate()
    {
        Creator()->GenerateThumbVane1Click();
        Creator()->WaitForGeneration();
        QCoreApplication::processEvents();
    }
    // Count rows of one large picture: a sheet that takes a while.
    void DropManyLargePictures(int Count)
    {
        SavePicture("big.png", {1200, 900}, Qt::darkCyan);
        Drop(QStringList(Count, "big.png"));
    }
    QSize Sheet() const
    {
        TPGImage *View = Creator()->PGImage1();
        return View->IsEmpty() ? QSize() : QSize(View->GetPictureWidth(), View->GetPictureHeight());
    }

    QTemporaryDir Dir;
    QTreeWidget SourceList;
    QStringList Messages;
};

TEST_F(ThumbEditTest, TheMainWindowAndTheExplorerShowTheCreatorAndItsOptionsGoWithIt)
{
    EXPECT_EQ(Creator()->windowTitle(), "ThumbVane Creator");
    EXPECT_EQ(Options()->windowTitle(), "ThumbVane Options");
    EXPECT_EQ(Creator()->ListBox1()->palette().color(QPalette::Base), QColor(254, 255, 230));
    EXPECT_EQ(Creator()->StatusBar1()->Panels()[0]->Width(), 160);
    EXPECT_EQ(Panel(1), "Drag and drop files from the Thumbnail Explorer");
    EXPECT_FALSE(Creator()->isVisible());
    for (const char *Name : {"ThumbVaneCreator1", "ToolButton5"}) {
        SCOPED_TRACE(Name);
        Creator()->hide();
        ASSERT_TRUE(Form1->Action(Name)->isEnabled());
        Form1->Action(Name)->trigger();
        EXPECT_TRUE(Creator()->isVisible());
    }
    Creator()->hide();
    ASSERT_TRUE(frmThumbnails->Action("tbThumbVane")->isEnabled());
    frmThumbnails->Action("tbThumbVane")->trigger();
    EXPECT_TRUE(Creator()->isVisible());

    Creator()->Form()->SpeedButton2->click();
    EXPECT_TRUE(Options()->isVisible());
    Creator()->Form()->Close1->trigger();
    EXPECT_FALSE(Creator()->isVisible());
    EXPECT_FALSE(Options()->isVisible());
}

TEST_F(ThumbEditTest, OptionsStartAtTheirDefaultsAndFillTheSettings)
{
    const Ui::frmThumbVaneOptions &F = *Options()->Form();
    EXPECT_EQ(F.eSize->text(), "96");
    EXPECT_EQ(F.eSize->toolTip(), "ThumbVane Size (pixels)");
    const struct
    {
        const QSpinBox *UpDown;
        int Min, Max, Step, Value;
    } Ranges[] = {{F.udCols, 2, 20, 1, 6},
                  {F.udHSpace, 5, 1000, 5, 20},
                  {F.udVSpace, 20, 1000, 5, 30},
                  {F.udTitleSize, 6, 72, 1, 24},
                  {F.udFooterSize, 6, 72, 1, 8}};
    for (const auto &R : Ranges) {
        SCOPED_TRACE(R.UpDown->objectName().toStdString());
        EXPECT_EQ(R.UpDown->minimum(), R.Min);
        EXPECT_EQ(R.UpDown->maximum(), R.Max);
        EXPECT_EQ(R.UpDown->singleStep(), R.Step);
        EXPECT_EQ(R.UpDown->value(), R.Value);
    }
    EXPECT_EQ(F.tbSharpeningFactor->minimum(), 50);
    EXPECT_EQ(F.tbSharpeningFactor->maximum(), 100);
    EXPECT_TRUE(F.rbTile->isChecked());
    EXPECT_TRUE(F.rgBGOptions->isHidden());
    EXPECT_EQ(F.eBGImage->text(), "None selected...");
    EXPECT_EQ(F.cbtnBorderColor->PaletteColors().Count(), 20);
    EXPECT_EQ(F.cbtnBGColor->GetOtherBtnCaption(), "&Other");

    // What the window shows is what the composer gets, defaults and changes alike.
    const TThumbVaneSettings Defaults;
    TThumbVaneSettings Read = Options()->Settings();
    EXPECT_EQ(Read.Size, Defaults.Size);
    EXPECT_EQ(Read.Cols, Defaults.Cols);
    EXPECT_EQ(Read.BGColor, Defaults.BGColor);
    EXPECT_EQ(Read.FontColor, Defaults.FontColor);
    EXPECT_EQ(Read.BorderColor, Defaults.BorderColor);
    EXPECT_EQ(Read.TitleColor, Defaults.TitleColor);
    EXPECT_EQ(Read.FooterColor, Defaults.FooterColor);
    EXPECT_EQ(Read.TitleText, Defaults.TitleText);
    EXPECT_EQ(Read.TitleFont, F.fcbTitle->text());
    EXPECT_EQ(Read.BGOption, TBGOption::Tile);
    EXPECT_EQ(Read.AddBorder, Defaults.AddBorder);
    EXPECT_EQ(Read.DropShadow, Defaults.DropShadow);
    EXPECT_EQ(Read.Bevel, Defaults.Bevel);
    Options()->Form()->udCols->setValue(4);
    Options()->Form()->udHSpace->stepUp();
    Options()->Form()->cbBevel->setChecked(true);
    Options()->Form()->fcbFooter->setText("Courier");
    Read = Options()->Settings();
    EXPECT_EQ(Read.Cols, 4);
    EXPECT_EQ(Read.HSpace, 25);
    EXPECT_TRUE(Read.Bevel);
    EXPECT_EQ(Read.FooterFont, "Courier");

    Options()->Form()->cbAutoSharpen->click();
    EXPECT_FALSE(F.tbSharpeningFactor->isEnabled());
    Options()->Form()->cbAutoSharpen->click();
    EXPECT_TRUE(F.tbSharpeningFactor->isEnabled());

    // The background dialog's choice goes into the edit; Cancel leaves it.
    QString Chosen = "/somewhere/paper.png";
    Options()->BrowseBackground = [&Chosen] { return Chosen; };
    Options()->Form()->btnBGImage->click();
    EXPECT_EQ(F.eBGImage->text(), "/somewhere/paper.png");
    Chosen.clear();
    Options()->Form()->btnBGImage->click();
    EXPECT_EQ(F.eBGImage->text(), "/somewhere/paper.png");
}

// The font combos start with a font that is installed, the stored one when it is, so their text shows
// glyphs and their lists open on it.
TEST_F(ThumbEditTest, TheFontCombosStartWithAnInstalledFontTheirListsOpenOn)
{
    const QStringList Families = QFontDatabase::families();
    const TThumbVaneSettings Defaults;
    const Ui::frmThumbVaneOptions &F = *Options()->Form();
    for (TmcFontCombo *Combo : {F.fcbTitle, F.fcbFooter}) {
        const QString Text = Combo->text();
        EXPECT_TRUE(Families.contains(Text)) << Text.toStdString();
        if (Families.contains(Defaults.TitleFont, Qt::CaseInsensitive))
            EXPECT_EQ(Text.compare(Defaults.TitleFont, Qt::CaseInsensitive), 0) << Text.toStdString();
        Combo->DropDown();
        ASSERT_NE(Combo->TreeView()->Selected(), nullptr) << Text.toStdString();
        EXPECT_EQ(Combo->TreeView()->Selected()->Text(), Text);
        Combo->CloseUp(false);
        EXPECT_EQ(Combo->text(), Text);
    }
}

TEST_F(ThumbEditTest, LeavingTheSizeEditChecksIt)
{
    Options()->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Options()));
    QLineEdit *Size = Options()->Form()->eSize;
    Size->setFocus();
    Size->selectAll();
    QTest::keyClicks(Size, "2x0");
    EXPECT_EQ(Size->text(), "20");
    Options()->Form()->eTitle->setFocus();
    QTRY_COMPARE(Messages, QStringList{"Invalid value. Enter a value between 30 and 900"});
    EXPECT_EQ(Size->text(), "96");
    EXPECT_TRUE(Size->hasFocus());

    // Going over to the creator's Generate with a bad size still in the edit: one box, from Generate.
    Messages.clear();
    Size->selectAll();
    QTest::keyClicks(Size, "20");
    SavePicture("a.png", {8, 8}, Qt::red);
    Drop({"a.png"});
    Creator()->show();
    Creator()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Creator()));
    Generate();
    QCoreApplication::processEvents();
    EXPECT_EQ(Messages, QStringList{"Invalid value. Enter a value between 30 and 900"});
    EXPECT_EQ(Size->text(), "96");
    EXPECT_TRUE(Creator()->PGImage1()->IsEmpty());
}

TEST_F(ThumbEditTest, DropsTakePictureFilesOnlyInListOrderAndAllowDuplicates)
{
    SavePicture("a.png", {8, 8}, Qt::red);
    SavePicture("B.JPG", {8, 8}, Qt::green);
    SavePicture("c.jpeg", {8, 8}, Qt::blue);
    WriteText("notes.txt");
    Drop({"a.png", "notes.txt", "B.JPG", "noext", "c.jpeg"});
    Drop({"a.png"});
    EXPECT_EQ(Listed(), (QStringList{Folder() + "/a.png", Folder() + "/B.JPG", Folder() + "/c.jpeg",
                                     Folder() + "/a.png"}));
    EXPECT_TRUE(Messages.isEmpty());
    // Only lists are taken.
    QWidget NotAList;
    EXPECT_FALSE(Creator()->ListBox1DragOver(&NotAList));
    // The main list's rows lie in the main tree's folder.
    QTemporaryDir Other;
    const QString OtherFolder = QDir(Other.path()).canonicalPath();
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    Form1->STV1()->SetSelection(OtherFolder);
    ASSERT_EQ(Form1->STV1()->Selection(), OtherFolder);
    SourceList.setProperty(kDragSourceTag, 1);
    Drop({"c.gif"});
    EXPECT_EQ(Listed().last(), OtherFolder + "/c.gif");
}

TEST_F(ThumbEditTest, PopupCommandsFollowTheSelection)
{
    const QString A = SavePicture("a.png", {40, 20}, Qt::red);
    SavePicture("b.png", {8, 8}, Qt::blue);
    Drop({"a.png", "b.png"});
    QListWidget *List = Creator()->ListBox1();
    auto Enabled = [&] {
        Creator()->PopupMenu1Popup();
        QStringList On;
        for (const char *Name : {"View1", "ImageProperties1", "Deletecurrentitem1", "ClearAllItems1"})
            if (Creator()->Action(Name)->isEnabled())
                On << Name;
        return On;
    };
    List->clearSelection();
    EXPECT_EQ(Enabled(), QStringList{"ClearAllItems1"});
    Creator()->Action("Deletecurrentitem1")->trigger();
    EXPECT_EQ(List->count(), 2);

    List->setCurrentRow(0);
    EXPECT_EQ(Enabled(), (QStringList{"View1", "ImageProperties1", "Deletecurrentitem1", "ClearAllItems1"}));

    // View: a picture window of the explorer's, captioned with the path.
    Creator()->Action("View1")->trigger();
    auto *Pop = frmThumbnails->findChild<TfrmThumbVane *>();
    ASSERT_NE(Pop, nullptr);
    EXPECT_EQ(Pop->windowTitle(), A);
    EXPECT_EQ(Pop->PGImage1()->GetPictureWidth(), 40);
    EXPECT_TRUE(Pop->isVisible());
    Pop->close();

    // Properties: the main window's dialog on the selected file, modally.
    QString Shown;
    Creator()->ExecDialog = [&Shown](QDialog *Dialog) {
        Shown = static_cast<TfrmFileProp *>(Dialog)->FileName;
        return int(QDialog::Accepted);
    };
    Creator()->Action("ImageProperties1")->trigger();
    EXPECT_EQ(Shown, A);

    Creator()->Action("Deletecurrentitem1")->trigger();
    EXPECT_EQ(Listed(), QStringList{Folder() + "/b.png"});
}

TEST_F(ThumbEditTest, GenerateRefusesAnEmptyListAndABadSize)
{
    Generate();
    EXPECT_EQ(Messages, QStringList{"You must drag some images into the listbox first!"});
    EXPECT_TRUE(Creator()->PGImage1()->IsEmpty());

    SavePicture("a.png", {8, 8}, Qt::red);
    Drop({"a.png"});
    // Typed but never left: Generate checks it itself.
    for (const char *Bad : {"20", "901", ""}) {
        SCOPED_TRACE(Bad);
        Messages.clear();
        Options()->Form()->eSize->setText(Bad);
        Generate();
        EXPECT_EQ(Messages, QStringList{"Invalid value. Enter a value between 30 and 900"});
        EXPECT_EQ(Options()->Form()->eSize->text(), "96");
        EXPECT_TRUE(Creator()->PGImage1()->IsEmpty());
    }
}

TEST_F(ThumbEditTest, GenerateShowsTheSheetNamesFilesItCouldNotLoadAndKeepsTheList)
{
    SavePicture("a.png", {200, 100}, Qt::blue);
    WriteText("broken.png");
    SavePicture("c.png", {50, 50}, Qt::green);
    Drop({"a.png", "broken.png", "c.png"});
    const QStringList Before = Listed();
    Generate();
    EXPECT_EQ(Messages, QStringList{"Error loading file " + Folder() + "/broken.png"});
    // Six columns of 96 with gaps of 20; one row.
    EXPECT_EQ(Sheet(), QSize(716, 156));
    EXPECT_EQ(Panel(0), "ThumbVane size : 716 X 156");
    // The run is over: no file is being processed.
    EXPECT_EQ(Panel(1), "");
    EXPECT_EQ(Creator()->HSpace(), 20);
    EXPECT_EQ(Creator()->VSpace(), 30);
    EXPECT_EQ(Listed(), Before);
    // The broken file's cell stays background; its neighbours hold their pictures.
    TPixelGraphic *Shown = Creator()->PGImage1()->GetPixelGraphic();
    const int Middle = 20 + 96 / 2;
    EXPECT_EQ(Shown->GetPixelColor(20 + 48, 20 + 96 - 10), RGB(0, 0, 255));
    EXPECT_EQ(Shown->GetPixelColor(20 + 116 + 48, 20 + 48), RGB(255, 255, 255));
    EXPECT_EQ(Shown->GetPixelColor(20 + 232 + 48, Middle), RGB(0, 255, 0));
    EXPECT_TRUE(Creator()->Form()->btnMakeThumbVane->isEnabled());

    // Clear All empties the list and clears the sheet to the background it was made on.
    Options()->Form()->cbtnBGColor->SetColor(RGB(0, 0, 0));
    Creator()->Action("ClearAllItems1")->trigger();
    EXPECT_EQ(Creator()->ListBox1()->count(), 0);
    ASSERT_EQ(Sheet(), QSize(716, 156));
    Shown = Creator()->PGImage1()->GetPixelGraphic();
    EXPECT_EQ(Shown->GetPixelColor(20 + 48, 20 + 48), RGB(255, 255, 255));

    // Stretch To Fit toggles the view's stretch.
    Creator()->Form()->sbKAR->click();
    EXPECT_EQ(Creator()->PGImage1()->Stretch(), sAlwaysKAR);
    Creator()->Form()->sbKAR->click();
    EXPECT_EQ(Creator()->PGImage1()->Stretch(), sNeverKAR);
}

// What a user sees first: the list and the sheet fill the window at any size, the size panel
// holds its whole text, and a sheet taller than the view shows its top.
TEST_F(ThumbEditTest, TheListAndSheetFillTheWindowAndANewSheetShowsItsTop)
{
    Creator()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Creator()));
    const QWidget *Panel1 = Creator()->findChild<QWidget *>("Panel1");
    const QWidget *Splitter1 = Creator()->findChild<QWidget *>("Splitter1");
    ASSERT_TRUE(Panel1 && Splitter1);
    for (const QSize Size : {Creator()->size(), QSize(760, 900), QSize(640, 380)}) {
        Creator()->resize(Size);
        QCoreApplication::processEvents();
        const int Client = Creator()->centralWidget()->height();
        EXPECT_EQ(Panel1->height(), Panel1->sizeHint().height()) << Size.height();
        EXPECT_GE(Splitter1->height(), Client - Panel1->height() - 12) << Size.height();
    }

    SavePicture("a.png", {40, 30}, Qt::blue);
    Drop(QStringList(9, "a.png"));
    Options()->Form()->eSize->setText("400");
    Options()->Form()->udCols->setValue(3);
    Generate();
    ASSERT_EQ(Sheet(), QSize(1280, 1320));
    const QString SizeText = "ThumbVane size : 1280 X 1320";
    EXPECT_EQ(Panel(0), SizeText);
    TmvStatusBar *Bar = Creator()->StatusBar1();
    EXPECT_GE(Bar->PanelRect(0).width() - 2, QFontMetrics(Bar->MeasureFont()).horizontalAdvance(SizeText));
    EXPECT_EQ(Panel(1), "");
    // The title band is at the sheet's top: the view starts there, at the left edge.
    TPGImage *View = Creator()->PGImage1();
    ASSERT_GT(View->verticalScrollBar()->maximum(), 0);
    ASSERT_GT(View->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(View->verticalScrollBar()->value(), 0);
    EXPECT_EQ(View->horizontalScrollBar()->value(), 0);
}

TEST_F(ThumbEditTest, SaveWritesTheSheetThroughTheDialog)
{
    SavePicture("a.png", {30, 60}, Qt::red);
    Drop({"a.png", "a.png"});
    Generate();
    ASSERT_EQ(Sheet(), QSize(716, 156));
    TPGSaveDialog *Dialog = Creator()->PGSaveDialog1();
    EXPECT_EQ(Dialog->Title(), "Save ThumbVane");
    for (const char *Name : {"sheet.png", "sheet.bmp"}) {
        SCOPED_TRACE(Name);
        const QString Path = Folder() + "/" + Name;
        QTimer::singleShot(0, Dialog, [Dialog, Path] {
            Dialog->Form()->selectFile(Path);
            static_cast<QDialog *>(Dialog->Form())->accept();
        });
        Creator()->Form()->SpeedButton1->click();
        TPixelGraphic Back;
        ASSERT_NO_THROW(Back.LoadFromFile(Path.toStdString()));
        EXPECT_EQ(QSize(Back.GetWidth(), Back.GetHeight()), QSize(716, 156));
        EXPECT_EQ(Back.GetPixelColor(0, 0), RGB(255, 255, 255));
    }
    EXPECT_TRUE(Messages.isEmpty());
}

// A sheet long enough to be still under way when the window goes.
TEST_F(ThumbEditTest, EscapeClosingAndFreeingStopAGenerationSafely)
{
    DropManyLargePictures(60);
    Creator()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Creator()));

    Creator()->GenerateThumbVane1Click();
    ASSERT_TRUE(Creator()->Generating());
    EXPECT_FALSE(Creator()->Form()->btnMakeThumbVane->isEnabled());
    // A second Generate meanwhile starts nothing.
    Creator()->GenerateThumbVane1Click();
    QTest::keyClick(Creator()->ListBox1(), Qt::Key_Escape);
    Creator()->WaitForGeneration();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Messages.isEmpty());
    // Stopped early, and what was composed is shown; the progress text goes with the run.
    EXPECT_EQ(Panel(1), "");
    EXPECT_FALSE(Creator()->PGImage1()->IsEmpty());
    EXPECT_TRUE(Creator()->Form()->btnMakeThumbVane->isEnabled());
    EXPECT_EQ(Listed().size(), 60);

    Creator()->GenerateThumbVane1Click();
    ASSERT_TRUE(Creator()->Generating());
    Creator()->close();
    Creator()->WaitForGeneration();
    EXPECT_FALSE(Creator()->isVisible());

    // The program ends with a sheet under way: the windows go at once, with no late event reaching them.
    Creator()->GenerateThumbVane1Click();
    ASSERT_TRUE(Creator()->Generating());
    Form1->close();
    DestroyLongLivedWindows();
    EXPECT_EQ(frmThumbEdit, nullptr);
    EXPECT_EQ(frmThumbVaneOptions, nullptr);
    QCoreApplication::processEvents();
}

// The creator goes (the program's windows freed) while one of its own boxes or dialogs runs, each
// the real one, not the test's.
TEST_F(ThumbEditTest, FreedWhileItsBoxOrADialogRuns)
{
    SavePicture("a.png", {8, 8}, Qt::red);
    const struct
    {
        const char *What;
        bool WithSheet;
        std::function<void()> Run;
    } Cases[] = {
        {"empty list box", false,
         [] {
             frmThumbEdit->ListBox1()->clear();
             frmThumbEdit->GenerateThumbVane1Click();
         }},
        {"size box from Generate", false,
         [] {
             frmThumbVaneOptions->Form()->eSize->setText("5");
             frmThumbEdit->GenerateThumbVane1Click();
         }},
        {"save dialog", true, [] { frmThumbEdit->SaveAs1Click(); }},
        {"background dialog", false, [] { frmThumbVaneOptions->btnBGImageClick(); }},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        DestroyThumbEditWindows();
        CreateThumbEditWindows(Form1);
        Drop({"a.png"});
        frmThumbEdit->show();
        if (Case.WithSheet) {
            Generate();
            ASSERT_FALSE(frmThumbEdit->PGImage1()->IsEmpty());
        }
        QPointer<TfrmThumbEdit> Window(frmThumbEdit);
        CloseSoon(frmThumbEdit);
        const TCancelModal Cancel([&Window] { return Window.isNull(); });
        Case.Run();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Window);
        EXPECT_EQ(frmThumbVaneOptions, nullptr);
    }
    CreateThumbEditWindows(Form1);
}

// The size box of Generate, the real one, stands over the window the user is in.
TEST_F(ThumbEditTest, TheSizeBoxOfGenerateStandsOverAShownWindow)
{
    SavePicture("a.png", {8, 8}, Qt::red);
    DestroyThumbEditWindows();
    CreateThumbEditWindows(Form1);
    Drop({"a.png"});
    frmThumbEdit->show();
    for (bool OptionsShown : {false, true}) {
        SCOPED_TRACE(OptionsShown);
        frmThumbVaneOptions->setVisible(OptionsShown);
        frmThumbVaneOptions->Form()->eSize->setText("5");
        QWidget *Over = nullptr;
        QTimer::singleShot(0, [&Over] {
            if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                Over = Box->parentWidget();
                Box->reject();
            }
        });
        frmThumbEdit->GenerateThumbVane1Click();
        EXPECT_EQ(Over, OptionsShown ? static_cast<QWidget *>(frmThumbVaneOptions) : frmThumbEdit);
    }
}

// Rows that are no picture files a list may still hold: a FIFO, a folder named like a picture, a name
// with a line break, a name leading out of its folder. They are listed, named and skipped; nothing
// hangs.
TEST_F(ThumbEditTest, HostileRowsAreNamedAndSkipped)
{
    SavePicture("good.png", {20, 10}, Qt::blue);
    ASSERT_EQ(::mkfifo((Folder() + "/pipe.jpg").toLocal8Bit().constData(), 0600), 0);
    QDir(Folder()).mkdir("dir.png");
    SavePicture("line\nbreak.png", {10, 10}, Qt::green);
    Drop({"pipe.jpg", "line\nbreak.png", "dir.png", "../x.png", "good.png"});
    EXPECT_EQ(Listed().size(), 5);
    Generate();
    EXPECT_FALSE(Creator()->PGImage1()->IsEmpty());
    ASSERT_EQ(Messages.size(), 1);
    for (const char *Name : {"pipe.jpg", "dir.png", "x.png"})
        EXPECT_TRUE(Messages[0].contains(Name)) << Messages[0].toStdString();
    EXPECT_FALSE(Messages[0].contains("good.png"));
}

// A save that fails writes nothing: not into a missing folder, not over an existing file.
TEST_F(ThumbEditTest, AFailedSaveIsShownAndKeepsTheOldFile)
{
    SavePicture("a.png", {30, 60}, Qt::red);
    Drop({"a.png"});
    Generate();
    TPGSaveDialog *Dialog = Creator()->PGSaveDialog1();
    // The overwrite prompt is answered Yes.
    QTimer Prompt;
    QObject::connect(&Prompt, &QTimer::timeout, [] {
        if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            Box->button(QMessageBox::Yes)->click();
    });
    Prompt.start(20);
    const QString Old = Folder() + "/old.xyz";
    {
        QFile F(Old);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("old contents");
    }
    for (const QString &Path : {Folder() + "/missing/sheet.png", Old}) {
        SCOPED_TRACE(Path.toStdString());
        Messages.clear();
        QTimer::singleShot(0, Dialog, [Dialog, Path] {
            Dialog->Form()->selectFile(Path);
            static_cast<QDialog *>(Dialog->Form())->accept();
        });
        Creator()->SaveAs1Click();
        EXPECT_EQ(Messages.size(), 1);
        EXPECT_EQ(QDir(QFileInfo(Path).path()).entryList(QDir::Files | QDir::Hidden).filter(".tmp"),
                  QStringList());
    }
    EXPECT_FALSE(QFile::exists(Folder() + "/missing/sheet.png"));
    QFile Again(Old);
    ASSERT_TRUE(Again.open(QIODevice::ReadOnly));
    EXPECT_EQ(Again.readAll(), "old contents");
}

// The list and the options changed while a sheet is under way: the sheet is that of the list and
// options at Generate, and Clear All Items ends the run, leaving the shown sheet cleared.
TEST_F(ThumbEditTest, ChangesDuringAGenerationDoNotReachIt)
{
    DropManyLargePictures(30);
    Creator()->show();
    Creator()->GenerateThumbVane1Click();
    ASSERT_TRUE(Creator()->Generating());
    Creator()->ListBox1()->setCurrentRow(3);
    Creator()->Deletecurrentitem1Click();
    Options()->Form()->udCols->setValue(2);
    Options()->Form()->cbtnBGColor->SetColor(RGB(0, 0, 0));
    Creator()->WaitForGeneration();
    QCoreApplication::processEvents();
    // Thirty files in six columns: five rows.
    EXPECT_EQ(Sheet(), QSize(716, 30 * 4 + 96 * 5 + 60));
    EXPECT_EQ(Creator()->ListBox1()->count(), 29);

    Creator()->GenerateThumbVane1Click();
    ASSERT_TRUE(Creator()->Generating());
    Creator()->ClearAllItems1Click();
    Creator()->WaitForGeneration();
    QCoreApplication::processEvents();
    EXPECT_EQ(Creator()->ListBox1()->count(), 0);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
    // The first sheet, cleared to the white it was made on; the black run never shows.
    ASSERT_EQ(Sheet(), QSize(716, 660));
    TPixelGraphic *Shown = Creator()->PGImage1()->GetPixelGraphic();
    EXPECT_EQ(Shown->GetPixelColor(20 + 48, 20 + 48), RGB(255, 255, 255));
    EXPECT_EQ(Shown->GetPixelColor(5, 5), RGB(255, 255, 255));
}

} // namespace
