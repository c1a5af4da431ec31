/*
 * Holds the installed prompter in one atomic pointer shared by all threads, and turns a warning
 * action into go on or raise.
 */
#include "Prompter.h"

#include <atomic>

namespace {
std::atomic<TPGPrompter *> CurrentPrompter{nullptr};
}

void SetPGPrompter(TPGPrompter *Prompter)
{
    CurrentPrompter.store(Prompter);
}

TPGPrompter *GetPGPrompter()
{
    return CurrentPrompter.load();
}

bool PGWarningAccepted(TPGWarningAction Action, const std::string &Caption, const std::string &Text)
{
    // Loaded once, so the null test and the call see the same pointer.
    TPGPrompter *Prompter = GetPGPrompter();
    switch (Action) {
    case pgwaIgnore:
        return true;
    case pgwaOKBox:
        if (Prompter)
            Prompter->Warn(Caption, Text, TPromptButtons::OK);
        return true;
    case pgwaOKCancelBox:
        return !Prompter || Prompter->Warn(Caption, Text, TPromptButtons::OKCancel);
    case pgwaRaise:
        return false;
    }
    return false;
}
