/*
 * Checks that library warnings reach the user as message boxes and that the answer gets back to
 * the caller, also when the warning is raised on a worker thread. A timer stands in for the user:
 * it must be started before the warning, then finds the open box, records it in a TSeenBox and
 * presses a button. For worker warnings the test's own thread has to keep processing events
 * meanwhile, since the box is shown there.
 */
#include "imagelib/gui/Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct TSeenBox
{
    QString Title, Text;
    QMessageBox::StandardButtons Buttons;
    bool OnUserInterfaceThread = false;
};

// Answers the next warning box by pressing Answer, as a user would, and notes what it showed.
void AnswerNextBox(QMessageBox::StandardButton Answer, TSeenBox &Seen)
{
    // The timer fires from whichever event loop is running, including the one a modal box runs
    // while it blocks its caller. Seen is held by reference and must outlive the answer.
    auto *Poll = new QTimer(qApp);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Answer, &Seen] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!Box || !Box->isVisible())
            return;
        // Recorded before the click, because the click closes the box and lets its owner go on.
        Seen = {Box->windowTitle(), Box->text(), Box->standardButtons(),
                QThread::currentThread() == qApp->thread()};
        Box->button(Answer)->click();
        Poll->deleteLater();
        // deleteLater takes effect once control is back in an event loop, so Poll is still valid
        // here.
        Poll->stop();
    });
    Poll->start(5);
}

// Runs Ask on a worker thread while the user-interface thread turns its event loop.
bool AskFromWorker(const std::function<bool()> &Ask)
{
    std::atomic<bool> Done = false;
    // Needs no atomic: the worker writes it before finishing, and it is read after join.
    bool Result = false;
    std::thread Worker([&] {
        Result = Ask();
        Done = true;
    });
    QElapsedTimer Clock;
    Clock.start();
    while (!Done && Clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Worker.join();
    return Result;
}

// The constructor registers the prompter and the destructor clears it, leaving a null pointer.
TEST(PrompterTest, InstallsItselfForItsLifetime)
{
    {
        TQtPGPrompter Prompter;
        EXPECT_EQ(GetPGPrompter(), &Prompter);
    }
    EXPECT_EQ(GetPGPrompter(), nullptr);
}

TEST(PrompterTest, WorkerWarningIsAskedOnTheUserInterfaceThread)
{
    TQtPGPrompter Prompter;
    struct TCase
    {
        TPGWarningAction Action;
        QMessageBox::StandardButton Answer;
        QMessageBox::StandardButtons Shown;
        bool Accepted;
    } const Cases[] = {
        {pgwaOKCancelBox, QMessageBox::Cancel, QMessageBox::Ok | QMessageBox::Cancel, false},
        {pgwaOKCancelBox, QMessageBox::Ok, QMessageBox::Ok | QMessageBox::Cancel, true},
        {pgwaOKBox, QMessageBox::Ok, QMessageBox::Ok, true},
    };
    for (const TCase &Case : Cases) {
        // Labels a failure with the action times ten, plus 1 when the answer is OK.
        SCOPED_TRACE(int(Case.Action) * 10 + int(Case.Answer == QMessageBox::Ok));
        TSeenBox Seen;
        AnswerNextBox(Case.Answer, Seen);
        const bool Accepted =
            AskFromWorker([&] { return PGWarningAccepted(Case.Action, "BMP Warning", "Invalid palette"); });
        EXPECT_EQ(Accepted, Case.Accepted);
        EXPECT_TRUE(Seen.OnUserInterfaceThread);
        EXPECT_EQ(Seen.Title, "BMP Warning");
        EXPECT_EQ(Seen.Text, "Invalid palette");
        EXPECT_EQ(Seen.Buttons, Case.Shown);
    }
}

// Warn blocks this thread until the box is answered, so the timer has to be running beforehand.
TEST(PrompterTest, UserInterfaceThreadAsksDirectly)
{
    TQtPGPrompter Prompter;
    TSeenBox Seen;
    AnswerNextBox(QMessageBox::Cancel, Seen);
    EXPECT_FALSE(Prompter.Warn("PNG Warning", "Bad chunk", TPromptButtons::OKCancel));
    EXPECT_EQ(Seen.Title, "PNG Warning");
}

} // namespace
