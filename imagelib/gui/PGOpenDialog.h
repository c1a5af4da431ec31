#pragma once
// The picture file dialogs. TPGOpenDialog and TPGSaveDialog are non-visual components that a form
// holds; each Execute is one modal run of a Qt file dialog in its own (non-native) form, since a
// native dialog hosts no panel of ours. The form is widened on its right by a preview of the selected
// picture, loaded, scaled down and reduced to the screen's colours by a thread
// (PGOpenDialogPreview.h) 150 ms after the last selection change, and an information text below it.
// The filter lists are built from the registered readers (open) and writers (save) at each run.
// User-interface thread only.
//
// Execute runs the event loop (the form is modal): a dialog destroyed meanwhile takes its form and
// the form's preview thread with it; Execute then answers false and touches nothing.

#include "PGFileFilter.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/PixelGraphic.h"

#include <QColor>
#include <QFileDialog>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCreateOpenSaveDialogPaintPGThread;
class TPGOpenDialogForm;

enum class TOpenOption : unsigned {
    ofOverwritePrompt = 1,
    ofHideReadOnly = 2,
    ofAllowMultiSelect = 4,
    ofFileMustExist = 8,
    ofShareAware = 16,
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

class TPGOpenDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(bool UseDefaultFilter READ UseDefaultFilter WRITE SetUseDefaultFilter)
    Q_PROPERTY(bool ShowInfo READ ShowInfo WRITE SetShowInfo)
    Q_PROPERTY(bool ProgressClockVisible READ ProgressClockVisible WRITE SetProgressClockVisible)
    Q_PROPERTY(QColor ProgressClockBkColor READ ProgressClockBkColor WRITE SetProgressClockBkColor)
    Q_PROPERTY(QColor ProgressClockLineColor READ ProgressClockLineColor WRITE SetProgressClockLineColor)
public:
    explicit TPGOpenDialog(QObject *Owner = nullptr);
    ~TPGOpenDialog() override;

    // Shows the dialog; true when the user pressed OK. FileName, Files and FilterIndex then hold the choice.
    virtual bool Execute();
    // The form while Execute runs, else none.
    TPGOpenDialogForm *Form() const { return FForm; }

    // The formats offered: the registered readers, for the save dialog the writers.
    virtual TFormatList FormatList() const;
    // The filter built from FormatList (see PGFileFilter.h).
    std::string BuildFilter() const;
    // The lower-case extension of filter entry FilterIndex (from 1; the open dialog's entry 1 is
    // "Image files"); empty for other entries and without UseDefaultFilter.
    std::string GetFilterExtension(int FilterIndex) const;
    // The number of formats offered; 0 without UseDefaultFilter.
    int FilterEntryCount() const;
    bool IsSave() const { return FSave; }
    // Name with the extension of filter entry Index when it has none: an empty name stays empty (it
    // would become a bare ".bmp"), and an entry with no extension of ours leaves the name as it is.
    QString WithFilterExtension(const QString &Name, int Index) const;

    // The chosen file (the first with several), as a full path after a run.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }
    QStringList Files() const { return FFiles; }
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &Value) { FFilter = Value; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString &Value) { FInitialDir = Value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    TOpenOptions Options() const { return FOptions; }
    // Options always include ofShareAware; options without it are stored with it, after a message.
    void SetOptions(TOpenOptions Value);

    bool UseDefaultFilter() const { return FUseDefaultFilter; }
    void SetUseDefaultFilter(bool Value) { FUseDefaultFilter = Value; }
    TStretchMode StretchMode() const { return FStretchMode; }
    void SetStretchMode(TStretchMode Value) { FStretchMode = Value; }
    bool ShowInfo() const { return FShowInfo; }
    void SetShowInfo(bool Value) { FShowInfo = Value; }
    bool ProgressClockVisible() const { return FProgressClockVisible; }
    void SetProgressClockVisible(bool Value) { FProgressClockVisible = Value; }
    // An invalid colour (the default) is the style's button face, or its shadow for the lines.
    QColor ProgressClockBkColor() const { return FProgressClockBkColor; }
    void SetProgressClockBkColor(const QColor &Value) { FProgressClockBkColor = Value; }
    QColor ProgressClockLineColor() const { return FProgressClockLineColor; }
    void SetProgressClockLineColor(const QColor &Value) { FProgressClockLineColor = Value; }
    TPaletteIdent Palette8BitSys24BitGraphic() const { return FPalette8BitSys24BitGraphic; }
    void SetPalette8BitSys24BitGraphic(TPaletteIdent Value) { FPalette8BitSys24BitGraphic = Value; }
    TPaletteIdent Palette8BitSys8BitGraphic() const { return FPalette8BitSys8BitGraphic; }
    void SetPalette8BitSys8BitGraphic(TPaletteIdent Value) { FPalette8BitSys8BitGraphic = Value; }

protected:
    TPGOpenDialog(bool Save, QObject *Owner);
    // One modal run of the form; reads the choice back after OK.
    bool Run();

private:
    const bool FSave;
    QPointer<TPGOpenDialogForm> FForm;
    QString FFileName;
    QStringList FFiles;
    QString FFilter;
    int FFilterIndex = 1;
    QString FInitialDir;
    QString FTitle;
    TOpenOptions FOptions = TOpenOption::ofHideReadOnly | TOpenOption::ofShareAware;
    bool FUseDefaultFilter = true;
    TStretchMode FStretchMode = smPrecise;
    bool FShowInfo = true;
    bool FProgressClockVisible = true;
    QColor FProgressClockBkColor;
    QColor FProgressClockLineColor;
    TPaletteIdent FPalette8BitSys24BitGraphic = pOptimized252Sys16;
    TPaletteIdent FPalette8BitSys8BitGraphic = pOptimized252Sys16;
};

class TPGSaveDialog : public TPGOpenDialog
{
    Q_OBJECT
public:
    explicit TPGSaveDialog(QObject *Owner = nullptr);

    // Preselects the filter entry of FileName's extension; a name without an extension gets that of
    // the chosen entry, on OK before the question about replacing a file, and also after Cancel.
    bool Execute() override;
    TFormatList FormatList() const override;
};

// The form of one run: Qt's file dialog with the preview and information panels in its layout.
// Its panels and state are public for the dialog and for tests that drive it.
class TPGOpenDialogForm : public QFileDialog
{
    Q_OBJECT
public:
    TPGOpenDialogForm(TPGOpenDialog &Dialog, QWidget *Parent);
    // Stops the preview thread and waits for it.
    ~TPGOpenDialogForm() override;

    QWidget *PreviewPanel = nullptr;
    QWidget *InfoPanel = nullptr;

    // The selection changed: drop the preview, and start a new one 150 ms after the last change.
    void SelectionChanged(const QString &Path);
    // Loads the selected file's information and starts its preview.
    void StartPreview();
    // The save dialog's name box follows the extension of the type chosen.
    void TypeChanged(const QString &NameFilter);

    const TPixelGraphic *PreviewPicture() const { return FPreview.get(); }
    bool InfoValid() const { return FInfoValid; }
    const TGraphicInfo &Info() const { return FInfo; }
    const QTimer &SelectionTimer() const { return FTimer; }
    // The preview under way: advanced at every selection change and every preview started.
    std::uint64_t Generation() const { return FGeneration; }
    // How many preview threads this form has started, and how many pictures it took.
    int PreviewsStarted() const { return FPreviewsStarted; }
    int PreviewsShown() const { return FPreviewsShown; }
    // The filter entry chosen, from 1.
    int CurrentFilterIndex() const;

    // The save dialog's name typed without an extension gets the chosen type's before Qt checks it.
    void accept() override;

protected:
    void customEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void BuildPanels();
    void StopPreview();
    QString SelectedPath() const;
    void PaintPreview(QPainter &Painter) const;
    void PaintInfo(QPainter &Painter) const;

    TPGOpenDialog &FDialog;
    QTimer FTimer;
    QString FCurrentPath;
    std::uint64_t FGeneration = 0;
    std::unique_ptr<TCreateOpenSaveDialogPaintPGThread> FThread;
    std::unique_ptr<TPixelGraphic> FPreview;
    bool FInfoValid = false;
    TGraphicInfo FInfo;
    int FClockStage = 0; // 0: no clock shown
    int FClockPercent = 0;
    bool FPlaced = false;
    int FPreviewsStarted = 0;
    int FPreviewsShown = 0;
};
