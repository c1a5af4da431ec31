#pragma once
// The program's hint machinery: one hint manager for the whole process that shows a control's hint
// in a hint window of the class it is set to, after its pause, and the tool tip the font combo shows
// its preview in: a hint window that writes its text in the shared HintFont.

#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// A window showing a hint text near the pointer, in the palette's tool-tip colours; it takes no focus.
class THintWindow : public QWidget
{
    Q_OBJECT
public:
    THintWindow();
    // The window's size for Text, at most MaxWidth wide.
    virtual QRect CalcHintRect(int MaxWidth, const QString &Text);
    void ActivateHint(const QRect &Rect, const QString &Text);
    const QString &Text() const { return FText; }

protected:
    // The font the next measuring or painting uses.
    virtual void PrepareFont() {}
    void paintEvent(QPaintEvent *Event) override;

private:
    QString FText;
};

// Makes a hint window; two classes are the same when their makers are.
using THintWindowClass = THintWindow *(*)();
THintWindow *CreatePlainHintWindow();

// The font the tool tip writes in. One for the process, as every font combo shares it.
QFont &HintFont();

class TmcToolTip : public THintWindow
{
    Q_OBJECT
public:
    static THintWindow *Create();

protected:
    void PrepareFont() override;
};

// The application's hint class, hint pause and the one hint window shown.
class THintManager : public QObject
{
    Q_OBJECT
public:
    static THintManager &Instance();

    THintWindowClass HintWindowClass() const { return FClass; }
    // The window now shown, if any, is closed: the next hint uses the new class. Null is ignored.
    void SetHintWindowClass(THintWindowClass Value);
    int HintPause() const { return FPause; }
    void SetHintPause(int Value) { FPause = Value; }

    // Shows Hint for Control below the pointer at Global once the pause has passed (at once with
    // pause 0); an empty hint shows nothing. The hint closes when Control is destroyed.
    void ActivateHint(QWidget *Control, const QString &Hint, const QPoint &Global);
    void CancelHint();
    THintWindow *HintWindow() const { return FWindow; }
    QWidget *HintControl() const { return FControl; }

private:
    THintManager();
    void ShowHint();

    THintWindowClass FClass = &CreatePlainHintWindow;
    int FPause = 500;
    QTimer FTimer;
    QPointer<QWidget> FControl;
    QMetaObject::Connection FControlGone;
    QString FHint;
    QPoint FPos;
    QPointer<THintWindow> FWindow;
};
