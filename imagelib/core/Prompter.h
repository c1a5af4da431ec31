#pragma once
// How the library asks the user about a recoverable problem (a reader's warning, a colour
// resolution that a writer cannot store). The core shows nothing itself: the program installs a
// prompter (the Qt one asks on the user-interface thread, also for loads on a worker thread);
// without one every question is answered OK, which is what command-line tools want.

#include "Types.h"

#include <string>

enum class TPromptButtons { OK, OKCancel };

class TPGPrompter
{
public:
    virtual ~TPGPrompter() = default;
    // Shows a warning and returns True when the user chose OK.
    virtual bool Warn(const std::string &Caption, const std::string &Text, TPromptButtons Buttons) = 0;
};

// The prompter in use (nullptr: answer OK). The caller keeps ownership.
void SetPGPrompter(TPGPrompter *Prompter);
TPGPrompter *GetPGPrompter();

// Applies a warning action to a problem: True to go on, False when the caller must raise its
// exception (pgwaRaise, or an OK/Cancel box answered with anything but OK).
bool PGWarningAccepted(TPGWarningAction Action, const std::string &Caption, const std::string &Text);
