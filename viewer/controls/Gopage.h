#pragma once
// "Go to Page Number": the page to show, from 1 to the document's last.

#include <QDialog>

#include <memory>

class QSpinBox;
namespace Ui {
class GoPageForm;
}

class TGoPageForm : public QDialog
{
    Q_OBJECT

public:
    explicit TGoPageForm(QWidget *Parent = nullptr);
    ~TGoPageForm() override;

    QSpinBox *PageNum() const;

private:
    std::unique_ptr<Ui::GoPageForm> ui;
};
