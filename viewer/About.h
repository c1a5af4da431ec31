#pragma once
// The about box: the product's name and version, a small two-frame animation and the credits
// scrolling up in a black box. The version comes from the build (MorvaneVersion.h, made by CMake
// from the project's version), which stands for the program's version resource.

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QTimer;
namespace Ui {
class fAbout;
}

// The hidden version line: "Version " + the file version when there is one, else the product name.
QString AboutVersionLine(const QString &FileVersion);

class TfAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfAbout(QWidget *Parent = nullptr);
    ~TfAbout() override;

    QStringList MemoLines() const { return FMemoLines; }
    QLabel *Label(const char *Name) const;
    QTimer *Timer1() const { return FTimer1; }

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;

private slots:
    void Timer1Timer();

private:
    void FormCreate();
    void FormShow();
    void FormClose();

    std::unique_ptr<Ui::fAbout> ui;
    QTimer *FTimer1 = nullptr;
    QStringList FMemoLines;
};

extern TfAbout *fAbout;
