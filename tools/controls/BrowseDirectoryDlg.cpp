#include "BrowseDirectoryDlg.h"

#include "viewer/controls/SystemTreeView.h"

#include <QDialog>

int RootIDToCSIDL(TRootID) { return 0; }
std::uint32_t BrowseFlagsToBIF(TBrowseFlags Options, const QString &, bool) { return Options; }
QString SelectionDialogPath(const QString &Path) { return Path; }
bool IsExistingFolder(const QString &) { return false; }
QString MinimizePath(const QFontMetrics &, int, const QString &Path) { return Path; }
QString MinimizePath(const QWidget *, const QString &Path) { return Path; }
QString ShortenFolderPart(const QString &Folder) { return Folder; }
QString EllipsizeText(const QFontMetrics &, int, const QString &Text) { return Text; }
QString EllipsizeText(const QWidget *, const QString &Text) { return Text; }

TmvBrowseDirectoryDlg::TmvBrowseDirectoryDlg(QObject *Owner) : QObject(Owner) {}
TmvBrowseDirectoryDlg::~TmvBrowseDirectoryDlg() = default;
void TmvBrowseDirectoryDlg::SetSelection(const QString &Value) { FSelection = Value; }
void TmvBrowseDirectoryDlg::SetStatusText(const QString &Value) { FStatusText = Value; }
void TmvBrowseDirectoryDlg::SetFitStatusText(bool Value) { FFitStatusText = Value; }
void TmvBrowseDirectoryDlg::SetEnableOKButton(bool Value) { FEnableOKButton = Value; }
void TmvBrowseDirectoryDlg::SetCaption(const QString &Value) { FCaption = Value; }
bool TmvBrowseDirectoryDlg::Execute() { return false; }
QString TmvBrowseDirectoryDlg::FittedStatusText() const { return FStatusText; }
void TmvBrowseDirectoryDlg::DoInitialized(QDialog *) {}
void TmvBrowseDirectoryDlg::DoSelChanged(QDialog *, const ItemIDList *) {}
void TmvBrowseDirectoryDlg::DoValidateFailed(const QString &, bool &) {}
QWidget *TmvBrowseDirectoryDlg::ParentWindow() const { return nullptr; }
void TmvBrowseDirectoryDlg::BuildDialog(QWidget *) {}
void TmvBrowseDirectoryDlg::SyncSelection() {}
void TmvBrowseDirectoryDlg::SendStatusText() {}
void TmvBrowseDirectoryDlg::TreeSelectionChanged() {}
void TmvBrowseDirectoryDlg::OKClicked() {}
