#pragma once
// The library's warning boxes in Qt: a reader's recoverable problem or a colour resolution that a
// writer cannot store is shown in a message box on the user-interface thread, also when a worker
// thread is loading; the worker waits for the answer.

#include "imagelib/core/Prompter.h"

#include <QObject>

// The warning box the Qt prompter shows, for a caller on the user-interface thread that must ask
// even when no prompter is installed; True for OK.
bool WarnInMessageBox(const std::string &Caption, const std::string &Text, TPromptButtons Buttons);

class TQtPGPrompter : public QObject, public TPGPrompter
{
public:
    // Create on the user-interface thread; it installs itself as the library's prompter for its
    // lifetime.
    explicit TQtPGPrompter(QObject *Parent = nullptr);
    ~TQtPGPrompter() override;

    // A warning box with the caption and text and an OK or OK and Cancel button; True for OK. A
    // worker thread blocks until the user has answered, so the user-interface thread must not be
    // waiting for that worker meanwhile.
    bool Warn(const std::string &Caption, const std::string &Text, TPromptButtons Buttons) override;

private:
    bool Ask(const std::string &Caption, const std::string &Text, TPromptButtons Buttons);
};
