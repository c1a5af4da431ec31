#include "Prompter.h"
#include "WindowPlacement.h"

#include <QThread>

TQtPGPrompter::TQtPGPrompter(QObject *Parent) : QObject(Parent)
{
    SetPGPrompter(this);
}

TQtPGPrompter::~TQtPGPrompter()
{
    if (GetPGPrompter() == this)
        SetPGPrompter(nullptr);
}

bool TQtPGPrompter::Warn(const std::string &Caption, const std::string &Text, TPromptButtons Buttons)
{
    if (QThread::currentThread() == thread())
        return Ask(Caption, Text, Buttons);
    // Widgets live on the user-interface thread only. When the question cannot be delivered there
    // (the application is shutting down) the answer is Cancel, so the reader stops.
    bool Accepted = false;
    QMetaObject::invokeMethod(
        this, [&] { Accepted = Ask(Caption, Text, Buttons); }, Qt::BlockingQueuedConnection);
    return Accepted;
}

bool TQtPGPrompter::Ask(const std::string &Caption, const std::string &Text, TPromptButtons Buttons)
{
    return WarnInMessageBox(Caption, Text, Buttons);
}

bool WarnInMessageBox(const std::string &Caption, const std::string &Text, TPromptButtons Buttons)
{
    const QMessageBox::StandardButtons Choice =
        Buttons == TPromptButtons::OKCancel ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok;
    return ShowMessageBox(nullptr, QMessageBox::Warning, QString::fromStdString(Caption),
                          QString::fromStdString(Text), Choice) == QMessageBox::Ok;
}
