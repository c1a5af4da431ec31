#pragma once
// TfAPrefs: the album's Frame Setup dialog. Rows and columns per page, the border round each
// picture, frames, the caption under each picture and the printing quality, kept in the program's
// settings: read at each showing, written at each closing.

#include <QDialog>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QSpinBox;

class TfAPrefs : public QDialog
{
    Q_OBJECT

public:
    explicit TfAPrefs(QWidget *Parent = nullptr);

    // Reads the six PA* settings into the controls. A value that is not a number stops the reading
    // with a message; the controls set before it keep their new values.
    void LoadSettings();
    void WriteSettings() const;

    int Rows() const;
    int Cols() const;
    int Border() const;
    bool PrintFrames() const;
    int CaptionOption() const;
    int Quality() const;
    void SetRows(int Value);
    void SetCols(int Value);
    void SetBorder(int Value);
    void SetPrintFrames(bool Value);
    void SetCaptionOption(int Value);
    void SetQuality(int Value);

    QSpinBox *RowsEdit() const { return FRows; }
    QSpinBox *ColsEdit() const { return FCols; }
    QSpinBox *BorderEdit() const { return FBorder; }
    QCheckBox *cbPrintFrames() const { return FPrintFrames; }
    QButtonGroup *rgCaption() const { return FCaption; }
    QButtonGroup *rgQuality() const { return FQuality; }

    // The window's message box; tests record it instead.
    std::function<void(const QString &)> MessageBox;

protected:
    void showEvent(QShowEvent *Event) override;

public slots:
    void done(int Result) override;

private:
    QSpinBox *FRows;
    QSpinBox *FCols;
    QSpinBox *FBorder;
    QCheckBox *FPrintFrames;
    QButtonGroup *FCaption;
    QButtonGroup *FQuality;
};

extern TfAPrefs *fAPrefs;
