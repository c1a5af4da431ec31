// The picture file dialogs' filters: the exact stored texts built from the readers and writers,
// the entries' extensions, Qt's name filters made from them, and how the save dialog's name follows
// the type chosen, before the run, in it and after it.
#include "common/RecordingPrompter.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGFileFilter.h"
#include "imagelib/gui/PGMeta.h"
#include "imagelib/gui/PGOpenDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>

namespace {

const char *const kOpenFilter =
    "Image files|*.bmp; *.dib; *.jif; *.jpeg; *.jpg; *.pbm; *.pcx; *.pgm; *.png; *.ppm; *.rle; *.tga; "
    "*.tif; *.tiff|BMP - Bitmap|*.bmp|DIB - Bitmap|*.dib|JIF - JPEG (JFIF compliant)|*.jif|JPEG - JPEG "
    "(JFIF compliant)|*.jpeg|JPG - JPEG (JFIF compliant)|*.jpg|PBM - Portable Bitmap|*.pbm|PCX - "
    "Paintbrush|*.pcx|PGM - Portable Graymap|*.pgm|PNG - Portable Network Graphics|*.png|PPM - Portable "
    "Pixelmap|*.ppm|RLE - Bitmap|*.rle|TGA - Truevision Targa|*.tga|TIF - Tagged Image File "
    "Format|*.tif|TIFF - Tagged Image File Format|*.tiff|All files|*.*";

const char *const kSaveFilter =
    "BMP - Bitmap|*.bmp|JPG - JPEG (JFIF compliant)|*.jpg|PBM - Portable Bitmap|*.pbm|PGM - Portable "
    "Graymap|*.pgm|PNG - Portable Network Graphics|*.png|PPM - Portable Pixelmap|*.ppm|TGA - Truevision "
    "Targa|*.tga|TIF - Tagged Image File Format|*.tif|";

// The registry's own reader objects of the fourteen built-in reader extensions, in the registry's
// order; readers registered later (metafiles, GIF, ICO) are left out.
TFormatList BuiltInReaders()
{
    RegisterStandardFileFormats();
    const std::set<std::string> BuiltIn = {"bmp", "dib", "rle", "jpg", "jpeg", "jif", "png",
                                           "pcx", "pbm", "pgm", "ppm", "tga",  "tif", "tiff"};
    TFormatList List;
    for (const auto &Reader : FileFormatReaders())
        if (BuiltIn.count(Reader->Extension))
            List.push_back(Reader.get());
    return List;
}

TEST(PGFileFilter, BuiltInReadersAndWritersGiveTheExactFilters)
{
    const TFormatList Readers = BuiltInReaders();
    ASSERT_EQ(Readers.size(), 14u);
    EXPECT_EQ(BuildPGFilter(Readers, false), kOpenFilter);
    // Given in another order, the list is sorted by extension first.
    EXPECT_EQ(BuildPGFilter(TFormatList(Readers.rbegin(), Readers.rend()), false), kOpenFilter);
    EXPECT_EQ(BuildPGFilter(MakeFormatList(FileFormatWriters()), true), kSaveFilter);
    EXPECT_EQ(TPGSaveDialog().Filter().toStdString(), kSaveFilter);
    // No shown format: the open filter still offers all files, the save filter is empty.
    EXPECT_EQ(BuildPGFilter({}, false), "All files|*.*");
    EXPECT_EQ(BuildPGFilter({}, true), "");
}

TEST(PGFileFilter, ReadersRegisteredLaterAreOfferedInTheirPlace)
{
    RegisterStandardFileFormats();
    RegisterMetafileFormats();
    const std::string Filter = TPGOpenDialog().BuildFilter();
    EXPECT_EQ(Filter.rfind("Image files|*.bmp; *.dib; *.emf; *.gif; *.ico; *.jif;", 0), 0u) << Filter;
    EXPECT_NE(Filter.find("|DIB - Bitmap|*.dib|EMF - Enhanced Metafile|*.emf|GIF - GIF|*.gif|ICO - Windows "
                          "Icon|*.ico|JIF - "),
              std::string::npos)
        << Filter;
    EXPECT_NE(
        Filter.find("|TIFF - Tagged Image File Format|*.tiff|WMF - Windows Metafile|*.wmf|All files|*.*"),
        std::string::npos)
        << Filter;
}

TEST(PGFileFilter, EntryExtensionsAndCounts)
{
    const TFormatList Readers = BuiltInReaders();
    const TFormatList Writers = MakeFormatList(FileFormatWriters());
    struct TCase
    {
        const char *What;
        bool Save;
        int Index;
        const char *Ext;
    } const Cases[] = {
        {"open: Image files has none", false, 1, ""},
        {"open: entry 2 is the first reader", false, 2, "bmp"},
        {"open: last reader", false, 15, "tiff"},
        {"open: All files has none", false, 16, ""},
        {"open: index 0", false, 0, ""},
        {"save: entry 1 is the first writer", true, 1, "bmp"},
        {"save: JPG", true, 2, "jpg"},
        {"save: last writer", true, 8, "tif"},
        {"save: past the end", true, 9, ""},
        {"save: negative", true, -1, ""},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(PGFilterExtension(Case.Save ? Writers : Readers, Case.Save, Case.Index), Case.Ext)
            << Case.What;

    TPGSaveDialog Save;
    EXPECT_EQ(Save.FilterEntryCount(), 8);
    EXPECT_EQ(Save.GetFilterExtension(5), "png");
    TPGOpenDialog Open;
    EXPECT_EQ(Open.FilterEntryCount(), int(ShownFormats(MakeFormatList(FileFormatReaders())).size()));
    EXPECT_EQ(Open.GetFilterExtension(2), "bmp");
    Save.SetUseDefaultFilter(false);
    EXPECT_EQ(Save.FilterEntryCount(), 0);
    EXPECT_EQ(Save.GetFilterExtension(1), "");
}

TEST(PGFileFilter, StoredFiltersBecomeQtNameFilters)
{
    const QStringList Open = PGNameFilters(kOpenFilter);
    ASSERT_EQ(Open.size(), 16);
    EXPECT_EQ(Open.first(), "Image files (*.bmp *.dib *.jif *.jpeg *.jpg *.pbm *.pcx *.pgm *.png *.ppm *.rle "
                            "*.tga *.tif *.tiff)");
    EXPECT_EQ(Open[1], "BMP - Bitmap (*.bmp)");
    EXPECT_EQ(Open[3], "JIF - JPEG (JFIF compliant) (*.jif)");
    // "*.*" means every file, also one without a dot in its name.
    EXPECT_EQ(Open.last(), "All files (*)");

    const QStringList Save = PGNameFilters(kSaveFilter);
    ASSERT_EQ(Save.size(), 8); // the closing "|" adds no entry
    EXPECT_EQ(Save[7], "TIF - Tagged Image File Format (*.tif)");

    EXPECT_EQ(PGNameFilters("Text|*.txt;*.TXT|Lonely description"), QStringList{"Text (*.txt *.TXT)"});
    EXPECT_TRUE(PGNameFilters("").isEmpty());
    EXPECT_TRUE(PGNameFilters("No patterns| ; |").isEmpty());
}

TEST(PGFileFilter, NameFollowsTheTypeChosen)
{
    struct TCase
    {
        const char *Name;
        const char *Folder;
        const char *Ext;
        const char *Expected;
    } const Cases[] = {
        {"a.bmp", "/home/u/pics", "jpg", "a.jpg"},
        {"", "/home/u/pics", "jpg", ".jpg"},
        {"a", "/home/u/pics", "tga", "a.tga"},
        {"a.b.bmp", "/home/u/pics", "png", "a.b.png"},
        {"sub/a.bmp", "/home/u/pics", "jpg", "/home/u/pics/sub/a.jpg"},
        {"/other/a.bmp", "/home/u/pics", "jpg", "/other/a.jpg"},
        {"/home/u/pics/a.bmp", "/home/u/pics", "jpg", "a.jpg"},
        {"a.d/b", "/home/u/pics", "png", "/home/u/pics/a.d/b.png"},
        {"a.bmp", "/", "jpg", "a.jpg"},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(TypeChangedFileName(Case.Name, Case.Folder, Case.Ext), Case.Expected)
            << Case.Name << " in " << Case.Folder;
}

// Runs Dialog with Body acting on its form once the run is up.
bool RunDialog(TPGOpenDialog &Dialog, const std::function<void(TPGOpenDialogForm &)> &Body)
{
    QTimer::singleShot(0, &Dialog, [&Dialog, Body] {
        ASSERT_NE(Dialog.Form(), nullptr);
        Body(*Dialog.Form());
        if (Dialog.Form() && Dialog.Form()->isVisible())
            Dialog.Form()->reject();
    });
    return Dialog.Execute();
}

QLineEdit *NameBox(TPGOpenDialogForm &Form)
{
    return Form.findChild<QLineEdit *>("fileNameEdit");
}

// Typing before the folder is listed makes Qt select the folder itself instead of the typed name.
void WaitForListing(TPGOpenDialogForm &Form)
{
    auto *Model = Form.findChild<QFileSystemModel *>();
    ASSERT_NE(Model, nullptr);
    QSignalSpy Loaded(Model, &QFileSystemModel::directoryLoaded);
    if (Loaded.isEmpty())
        Loaded.wait(1000); // it may have been listed already
}

// Chooses a filter entry as a user does, with the keyboard on the type box.
void ChooseType(TPGOpenDialogForm &Form, int Index)
{
    auto *Types = Form.findChild<QComboBox *>("fileTypeCombo");
    ASSERT_NE(Types, nullptr);
    while (Types->currentIndex() < Index - 1)
        QTest::keyClick(Types, Qt::Key_Down);
    while (Types->currentIndex() > Index - 1)
        QTest::keyClick(Types, Qt::Key_Up);
}

TEST(PGSaveDialog, PreselectsTheTypeOfTheNameAndAddsTheChosenExtension)
{
    RegisterStandardFileFormats();
    QTemporaryDir Folder;
    TPGSaveDialog Dialog;
    Dialog.SetInitialDir(Folder.path());
    Dialog.SetFileName("photo.PNG");
    QString Shown;
    EXPECT_FALSE(RunDialog(Dialog, [&Shown](TPGOpenDialogForm &Form) { Shown = Form.selectedNameFilter(); }));
    EXPECT_EQ(Shown, "PNG - Portable Network Graphics (*.png)");
    EXPECT_EQ(Dialog.FilterIndex(), 5);
    EXPECT_EQ(Dialog.FileName(), "photo.PNG");

    // Cancelled with a name without extension and the TGA entry chosen before.
    Dialog.SetFileName("picture");
    Dialog.SetFilterIndex(7);
    EXPECT_FALSE(RunDialog(Dialog, [](TPGOpenDialogForm &) {}));
    EXPECT_EQ(Dialog.FileName(), "picture.tga");

    // Accepted: a name typed without extension, the TGA type chosen in the run.
    Dialog.SetFileName("");
    Dialog.SetFilterIndex(1);
    EXPECT_TRUE(RunDialog(Dialog, [](TPGOpenDialogForm &Form) {
        ChooseType(Form, 7);
        QLineEdit *Name = NameBox(Form);
        ASSERT_NE(Name, nullptr);
        WaitForListing(Form);
        Name->clear();
        QTest::keyClicks(Name, "shot");
        QMetaObject::invokeMethod(&Form, "accept");
    }));
    EXPECT_EQ(Dialog.FilterIndex(), 7);
    EXPECT_EQ(Dialog.FileName(), Folder.path() + "/shot.tga");
}

// The question before replacing a file is about the file that will be written: a name typed without
// its extension gets it before Qt looks for the file, which once found no "cw" and replaced "cw.bmp".
TEST(PGSaveDialog, AsksBeforeReplacingAFileNamedWithOrWithoutItsExtension)
{
    RegisterStandardFileFormats();
    QTemporaryDir Folder;
    const QString Existing = Folder.path() + "/cw.bmp";
    for (const char *Typed : {"cw", "cw.bmp"}) {
        SCOPED_TRACE(Typed);
        TPGSaveDialog Dialog;
        Dialog.SetOptions(Dialog.Options() | TOpenOption::ofOverwritePrompt);
        Dialog.SetInitialDir(Folder.path());
        Dialog.SetFilterIndex(1); // BMP
        QFile(Existing).remove();
        ASSERT_TRUE(QFile(Existing).open(QIODevice::WriteOnly));
        QString Question;
        QTimer Answer;
        QObject::connect(&Answer, &QTimer::timeout, [&] {
            for (QWidget *Window : QApplication::topLevelWidgets())
                if (auto *Box = qobject_cast<QMessageBox *>(Window); Box && Box->isVisible()) {
                    Question = Box->text();
                    Box->button(QMessageBox::Yes)->click();
                    Answer.stop();
                }
        });
        const bool Accepted = RunDialog(Dialog, [&](TPGOpenDialogForm &Form) {
            WaitForListing(Form);
            NameBox(Form)->clear();
            QTest::keyClicks(NameBox(Form), Typed);
            Answer.start(10);
            QMetaObject::invokeMethod(&Form, "accept");
        });
        EXPECT_TRUE(Question.contains("cw.bmp")) << Question.toStdString();
        EXPECT_TRUE(Accepted);
        EXPECT_EQ(Dialog.FileName(), Existing);
    }
}

TEST(PGSaveDialog, NameBoxFollowsTheTypeChosenInTheRun)
{
    RegisterStandardFileFormats();
    QTemporaryDir Folder;
    struct TCase
    {
        const char *Typed;
        const char *Expected;
    } const Cases[] = {
        {"a.bmp", "a.jpg"},
        {"", ".jpg"},
    };
    for (const TCase &Case : Cases) {
        TPGSaveDialog Dialog;
        Dialog.SetInitialDir(Folder.path());
        QString Result;
        RunDialog(Dialog, [&](TPGOpenDialogForm &Form) {
            NameBox(Form)->setText(Case.Typed);
            ChooseType(Form, 2); // JPG
            Result = NameBox(Form)->text();
        });
        EXPECT_EQ(Result, Case.Expected) << Case.Typed;
    }

    // Several files chosen, or an open dialog: the name box is the user's.
    TPGOpenDialog Open;
    Open.SetInitialDir(Folder.path());
    QString Result;
    RunDialog(Open, [&](TPGOpenDialogForm &Form) {
        NameBox(Form)->setText("a.bmp");
        ChooseType(Form, 3);
        Result = NameBox(Form)->text();
    });
    EXPECT_EQ(Result, "a.bmp");
}

TEST(PGOpenDialog, OptionsAlwaysKeepShareAware)
{
    TRecordingPrompter Prompter(true);
    SetPGPrompter(&Prompter);
    TPGOpenDialog Dialog;
    EXPECT_TRUE(Dialog.Options().testFlag(TOpenOption::ofShareAware));
    Dialog.SetOptions(TOpenOption::ofAllowMultiSelect);
    SetPGPrompter(nullptr);
    EXPECT_EQ(Dialog.Options(), TOpenOption::ofAllowMultiSelect | TOpenOption::ofShareAware);
    ASSERT_EQ(Prompter.Texts.size(), 1u);
    EXPECT_EQ(Prompter.Texts[0],
              "TPGOpenDialog.Options and TPGSaveDialog.Options must include ofShareAware!");
}

} // namespace
