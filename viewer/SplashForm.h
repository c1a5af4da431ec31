#pragma once
// The splash window: the product's name on a borderless, stay-on-top window centred on the screen,
// which closes and frees itself 2000 ms after it was shown, once the message loop runs.

#include <QWidget>

class QTimer;

class TfrmSplashForm : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSplashForm(QWidget *Parent = nullptr);
    QTimer *Timer1() const { return FTimer; }

protected:
    void showEvent(QShowEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private slots:
    void Timer1Timer();

private:
    QTimer *FTimer;
};

extern TfrmSplashForm *frmSplashForm;
