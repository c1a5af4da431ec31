#pragma once
// The colour buttons of the publishing wizard and the contact-sheet options all offer the same
// twenty colours, sixteen white custom colours and an "&Other" button.

class TmvColorButton;

void SetupToolColorButton(TmvColorButton &Button);
