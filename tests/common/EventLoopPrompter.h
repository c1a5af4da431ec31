#pragma once
// A prompter that behaves like a box on the screen: while it is "up" the event loop runs, so
// timers, watchers and finished threads deliver their events inside it. It answers once Until
// holds (or after a time limit), then runs WhileShown, as a host's handler might while the box is
// up; it records what it is asked. Installed as the library's prompter for its lifetime.

#include "common/RecordingPrompter.h"

#include <QTest>

#include <functional>

class TEventLoopPrompter : public TRecordingPrompter
{
public:
    TEventLoopPrompter(bool Answer, std::function<bool()> Until, std::function<void()> WhileShown = {})
        : TRecordingPrompter(Answer), FUntil(std::move(Until)), FWhileShown(std::move(WhileShown))
    {
        SetPGPrompter(this);
    }
    ~TEventLoopPrompter() override { SetPGPrompter(nullptr); }
    TEventLoopPrompter(const TEventLoopPrompter &) = delete;
    TEventLoopPrompter &operator=(const TEventLoopPrompter &) = delete;

    bool Warn(const std::string &Caption, const std::string &Text, TPromptButtons Buttons) override
    {
        UntilHeld = QTest::qWaitFor(FUntil, 10000);
        if (FWhileShown)
            FWhileShown();
        return TRecordingPrompter::Warn(Caption, Text, Buttons);
    }

    // Whether Until held before the answer: the event the test is about was delivered in the box.
    bool UntilHeld = false;

private:
    std::function<bool()> FUntil;
    std::function<void()> FWhileShown;
};
