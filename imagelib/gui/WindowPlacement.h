#pragma once
// Where windows and boxes go. Several of the program's windows stay on top of the others, and a box
// that the window manager stacks under one of them takes the input while nobody can see it: every box
// and dialog is therefore a child of the window that asked for it, centred over it and, when that
// window stays on top, on top as well. Windows open on the main window's screen and never partly off
// it.

#include <QMessageBox>
#include <QRect>

class QDialog;
class QWidget;

// The program's main window: windows open on its screen, and boxes that nobody in particular asked
// for speak for it. Registering it also starts following which window is active.
void SetPlacementMainWindow(QWidget *Window);

// The window a box or dialog speaks for: Asker's window when it is shown, or the nearest shown
// window that owns it; else the modal dialog
// that runs, the active window, the window that was active last and is still shown (a closed open
// or save dialog leaves no active window behind), or the main window, in that order.
QWidget *BoxOwner(QWidget *Asker = nullptr);

// Makes Box, not shown yet, a child of the window it speaks for, and on top with it when that window
// stays on top; the dialog then opens centred over it.
void AttachBox(QWidget *Box, QWidget *Asker = nullptr);

// Runs a long-lived dialog modally for Asker (see BoxOwner): centred over the asking window and on
// top with it while it runs. Its parent stays as it is, so the dialog lives as long as it did.
int ExecDialogFor(QDialog *Dialog, QWidget *Asker = nullptr);

// A message box for Asker (see BoxOwner); the answer, or NoButton when the window went while the
// box was up. The box lives on the heap, so the owner's going takes the box with it.
QMessageBox::StandardButton ShowMessageBox(QWidget *Asker, QMessageBox::Icon Icon, const QString &Title,
                                           const QString &Text,
                                           QMessageBox::StandardButtons Buttons = QMessageBox::Ok,
                                           Qt::TextFormat Format = Qt::AutoText);

// The frame a window of Frame's size takes on Area: centred when asked, else where Frame is, moved
// (and shrunk when larger) so that no part lies outside Area.
QRect PlacedFrame(const QRect &Frame, const QRect &Area, bool Centre);

// The area windows open in: the available part of the main window's screen (the primary screen
// before there is one).
QRect PlacementArea();

// Places Window on PlacementArea (see PlacedFrame), before it is shown or while it is.
void PlaceWindow(QWidget *Window, bool Centre);

// Places Window at its first showing, centred or where it was put.
void PlaceOnFirstShowing(QWidget *Window, bool Centre);
// Centres every window of the program not placed yet at its first showing.
void CentreWindowsOnFirstShowing();
