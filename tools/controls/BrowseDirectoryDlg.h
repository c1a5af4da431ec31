#pragma once
// The folder-browse dialog: a modal dialog over the shell namespace with a title line above the
// folder tree, an optional status line and edit box, and the chosen folder in Selection afterwards.
// Status text, OK button, selection and caption can be changed while the dialog is open. The
// status line's path shortening (MinimizePath and its kin) is usable on its own.

#include "platform/shell/ItemIDList.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QDialog;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TmvSystemTreeView;

enum class TRootID {
    idDesktop,
    idInternet,
    idPrograms,
    idControlPanel,
    idPrinters,
    idPersonal,
    idFavorites,
    idStartup,
    idRecent,
    idSendTo,
    idRecycleBin,
    idStartMenu,
    idDesktopDirectory,
    idDrives,
    idNetwork,
    idNetHood,
    idFonts,
    idTemplates,
    idCommonStartMenu,
    idCommonPrograms,
    idCommonStartup,
    idCommonDesktopDirectory,
    idAppData,
    idPrintHood,
    idDesktopExpanded,
};

// The browse flags; a set of them is an OR of these bits.
enum TBrowseFlag : std::uint32_t {
    bfDirectoriesOnly = 0x0001,
    bfDomainOnly = 0x0002,
    bfAncestors = 0x0008,
    bfComputers = 0x1000,
    bfPrinters = 0x2000,
    bfIncludeFiles = 0x4000,
    bfEditBox = 0x0010,
};
using TBrowseFlags = std::uint32_t;

// The dialog's own flags beyond the browse flags.
namespace BIF {
inline constexpr std::uint32_t STATUSTEXT = 0x0004;
inline constexpr std::uint32_t VALIDATE = 0x0020;
} // namespace BIF

// The selection's item-id list is opaque; declared so, a host can connect a function to SelChanged.
Q_DECLARE_OPAQUE_POINTER(const ItemIDList *)

// The special-folder number of a root.
int RootIDToCSIDL(TRootID Root);
// The dialog's flags for Options, with the status line when it has text or follows the selection.
std::uint32_t BrowseFlagsToBIF(TBrowseFlags Options, const QString &StatusText, bool ShowSelectionInStatus);
// The path the dialog is given to select: without one trailing "/", except "/" itself.
QString SelectionDialogPath(const QString &Path);
// Whether Path names an existing folder; a trailing "/" is ignored.
bool IsExistingFolder(const QString &Path);

// Path shortening for a line of Width pixels in Metrics' font: the leading folders give way to
// ".../" one by one, then the whole folder part, leaving the bare name:
// /home/ann/Photos/June/ -> /.../ann/Photos/June/ -> /.../Photos/June/ -> /.../June/ -> /.../ ->
// .../ -> the name.
QString MinimizePath(const QFontMetrics &Metrics, int Width, const QString &Path);
QString MinimizePath(const QWidget *Window, const QString &Path);
// One step of that: the first folder of a folder part gives way to ".../".
QString ShortenFolderPart(const QString &Folder);
// Text cut at its end, with "...", until it fits.
QString EllipsizeText(const QFontMetrics &Metrics, int Width, const QString &Text);
QString EllipsizeText(const QWidget *Window, const QString &Text);

class TmvBrowseDirectoryDlg : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ GetVersion WRITE SetVersion)
    Q_PROPERTY(QString Selection READ GetSelection WRITE SetSelection)
    Q_PROPERTY(QString Title READ GetTitle WRITE SetTitle)
    Q_PROPERTY(bool Center READ GetCenter WRITE SetCenter)
    Q_PROPERTY(QString StatusText READ GetStatusText WRITE SetStatusText)
    Q_PROPERTY(bool FitStatusText READ GetFitStatusText WRITE SetFitStatusText)
    Q_PROPERTY(bool EnableOKButton READ GetEnableOKButton WRITE SetEnableOKButton)
    Q_PROPERTY(int ImageIndex READ GetImageIndex)
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(bool ShowSelectionInStatus READ GetShowSelectionInStatus WRITE SetShowSelectionInStatus)

public:
    // The parent window is Owner when it is a widget, else the program's main window.
    explicit TmvBrowseDirectoryDlg(QObject *Owner = nullptr);
    ~TmvBrowseDirectoryDlg() override;

    QString GetVersion() const { return QStringLiteral("TmvBrowseDirectoryDlg v1.0"); }
    void SetVersion(const QString &) {}
    QString GetSelection() const { return FSelection; }
    void SetSelection(const QString &Value);
    QString GetTitle() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    TRootID GetRoot() const { return FRoot; }
    void SetRoot(TRootID Value) { FRoot = Value; }
    TBrowseFlags GetOptions() const { return FOptions; }
    void SetOptions(TBrowseFlags Value) { FOptions = Value; }
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value) { FCenter = Value; }
    QString GetStatusText() const { return FStatusText; }
    void SetStatusText(const QString &Value);
    bool GetFitStatusText() const { return FFitStatusText; }
    void SetFitStatusText(bool Value);
    bool GetEnableOKButton() const { return FEnableOKButton; }
    void SetEnableOKButton(bool Value);
    int GetImageIndex() const { return FImageIndex; }
    QString GetCaption() const { return FCaption; }
    void SetCaption(const QString &Value);
    bool GetShowSelectionInStatus() const { return FShowSelectionInStatus; }
    void SetShowSelectionInStatus(bool Value) { FShowSelectionInStatus = Value; }

    // The display name and item-id list of the chosen item after a successful Execute.
    QString DisplayName() const { return FDisplayName; }
    const ItemIDList *SelectionPIDL() const { return FSelectionPIDL.get(); }

    // Runs the modal dialog: true when the user chose an item with a path (with bfComputers: any
    // item). Selection then holds the path; on Cancel it is empty. False at once while this
    // component's dialog is open already, and false without touching anything when the component
    // went with its owner while the dialog ran.
    virtual bool Execute();

    // The open dialog and its parts, or nullptr when no dialog is open.
    QDialog *Window() const;
    TmvSystemTreeView *Tree() const;
    QLabel *StatusLabel() const;
    QLineEdit *EditBox() const;
    QPushButton *OKButton() const;
    // The status text as the open dialog shows it: shortened to the status line when FitStatusText.
    QString FittedStatusText() const;

signals:
    // OnSelChanged: the dialog's selection moved (Path is empty for an item without one).
    void SelChanged(const QString &Path, const ItemIDList *IDList);
    // OnCreate: the dialog was built and is about to show.
    void Create();
    // OnValidateFailed: the edit box names no item. Setting Cancel closes the dialog as cancelled;
    // otherwise it stays open.
    void ValidateFailed(const QString &Text, bool &Cancel);

protected:
    virtual void DoInitialized(QDialog *Window);
    virtual void DoSelChanged(QDialog *Window, const ItemIDList *IDList);
    virtual void DoValidateFailed(const QString &Text, bool &Cancel);

private:
    QWidget *ParentWindow() const;
    void BuildDialog(QWidget *Owner);
    void SyncSelection();
    void SendStatusText();
    void TreeSelectionChanged();
    void OKClicked();

    QString FSelection;
    QString FTitle;
    TRootID FRoot = TRootID::idDesktop;
    TBrowseFlags FOptions = 0;
    bool FCenter = true;
    QString FStatusText;
    bool FFitStatusText = true;
    bool FEnableOKButton = true;
    int FImageIndex = -1;
    QString FCaption;
    bool FShowSelectionInStatus = false;

    QString FDisplayName;
    ItemIDListPtr FSelectionPIDL;

    // The dialog runs the event loop, in which its parent window may close and take it along.
    QPointer<QDialog> Dialog;
    QPointer<TmvSystemTreeView> TreeView;
    QPointer<QLabel> TitleLine;
    QPointer<QLabel> StatusLine;
    QPointer<QLineEdit> Edit;
    QPointer<QPushButton> ButtonOK;
    ItemIDListPtr Chosen;
};
