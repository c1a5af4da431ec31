#pragma once
// The base of the shell folder tree: the read delay between a selection change and the
// notification of linked shell controls, small system icons, and the protocol that links a tree
// to a shell list and a shell combo box.

#include "PidlHelp.h"

#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

// What linked shell controls know of each other: the folder they start from, the selected item,
// and how to be told that a partner chose another folder.
class TmvShellControl
{
public:
    virtual ~TmvShellControl() = default;
    // The absolute list of the selected item (owned by the control), or nullptr.
    virtual const ItemIDList *GetSelectedIDList() = 0;
    virtual std::shared_ptr<ShellFolder> GetDesktopFolder() = 0;
    virtual void LinkedFolderChosen(ShellFolder *Folder, const ItemIDList *IDList, bool Rescan) = 0;
    // A partner changed its folder: take its desktop folder and selected list.
    virtual void LinkedControlChanged(TmvShellControl *Sender, bool Rescan);
};

// The partner bases; the program has no concrete list or combo, but a tree can be linked to any
// implementation of them.
class TmvCustomSystemListView : public TmvShellControl
{
};
class TmvCustomSystemComboBox : public TmvShellControl
{
};

class TmvCustomSystemTreeView : public QTreeWidget, public TmvShellControl
{
    Q_OBJECT

public:
    explicit TmvCustomSystemTreeView(QWidget *Parent = nullptr);
    ~TmvCustomSystemTreeView() override;

    int ReadDelay() const { return ReadDelayMs; }
    void SetReadDelay(int Value) { ReadDelayMs = std::max(0, Value); }
    // The linked partners; the tree only stores them, and whoever destroys one first clears it.
    TmvCustomSystemListView *ListView() const { return LinkedList; }
    void SetListView(TmvCustomSystemListView *Value) { LinkedList = Value; }
    TmvCustomSystemComboBox *ComboBox() const { return LinkedCombo; }
    void SetComboBox(TmvCustomSystemComboBox *Value) { LinkedCombo = Value; }

    // Whether the control is built (its "window" exists): it is built when first shown, or on
    // request, so that properties set while a form is being set up rebuild the tree only once.
    bool HandleAllocated() const { return WindowCreated; }
    void HandleNeeded();
    // Builds the control again, as a change of window style requires.
    void RecreateWnd();

    void LinkedControlChanged(TmvShellControl *Sender, bool Rescan) override;

    // Message boxes of the control go through here; tests record them instead.
    std::function<void(const QString &)> ErrorBox;

signals:
    // OnChange: at once on every selection change, before any read delay. It may delete nodes, clear
    // the tree or let its window close (a box): the tree goes once the change is over. It may not
    // delete the tree or its window itself (see HoldDeletion.h).
    void Change(QTreeWidgetItem *Node);

protected:
    virtual void CreateSystemImageList();
    virtual QWidget *GetOwnerWindow();
    virtual void Reset();
    virtual void NotifyLinkedControls(bool Rescan);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // The selection moved: notify partners now or after the read delay.
    virtual void SelectionChanged(QTreeWidgetItem *Node);
    // Runs when partners were notified of a selection change (at once or after the delay).
    virtual void ReadDelayElapsed() {}

    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;

    bool ReadNow = true;
    bool Destroying = false;
    QTimer *ReadTimer = nullptr;

private:
    void ReadTimerExpired();

    int ReadDelayMs = 500;
    bool WindowCreated = false;
    TmvCustomSystemListView *LinkedList = nullptr;
    TmvCustomSystemComboBox *LinkedCombo = nullptr;
};
