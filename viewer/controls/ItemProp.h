#pragma once
// Runs the shell's commands for items: its context menu, the "properties" verb, the default verb
// or a named verb.

#include "platform/shell/ShellFolder.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <span>

class QAction;
class QMenu;
class QWidget;

enum class TShellCommandMode { ContextMenu = 0, Properties = 1, DefaultVerb = 2, NamedVerb = 3 };

// With IDLists (one-level lists of Folder) the command runs on those items; with an empty span
// FileName names the items (a path, whose name may be a mask of "*" and "?" unless an entry has
// exactly that name). A path that ends in "/", "." or "..", or passes through "." or "..", names
// what the system resolves it to; the command fails when that is nothing.
bool ShellItemCommand(const QString &FileName, ShellFolder *Folder,
                      std::span<const ItemIDList *const> IDLists, std::uint32_t Attributes,
                      TShellCommandMode Mode, const QString &Verb, QWidget *Owner, QPoint Point);

bool ShowShellContextMenu(ShellFolder *Folder, std::span<const ItemIDList *const> IDLists,
                          std::uint32_t Attributes, QWidget *Owner, QPoint Point);

// Shows a menu at a screen point and returns the chosen action; tests replace the modal
// QMenu::exec with a choice of their own. nullptr restores QMenu::exec.
using TMenuRunner = std::function<QAction *(QMenu &, QPoint)>;
void SetShellMenuRunner(TMenuRunner Runner);
