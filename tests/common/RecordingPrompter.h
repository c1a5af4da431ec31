#pragma once
// A prompter for tests that records what it is asked and gives a fixed answer.

#include "imagelib/core/Prompter.h"

#include <string>
#include <vector>

class TRecordingPrompter : public TPGPrompter
{
public:
    explicit TRecordingPrompter(bool Answer) : FAnswer(Answer) {}
    bool Warn(const std::string &Caption, const std::string &Text, TPromptButtons Buttons) override
    {
        Captions.push_back(Caption);
        Texts.push_back(Text);
        LastButtons = Buttons;
        return FAnswer;
    }
    std::vector<std::string> Captions, Texts;
    TPromptButtons LastButtons = TPromptButtons::OK;

private:
    bool FAnswer;
};
