#pragma once
// The library settings that are facts of the screen the program runs on.

// Sets ScreenGamma from the installed screen. Called once at start, after the application object
// exists and before any picture is loaded; the save options may change the gamma afterwards.
void TakeScreenSettings();
