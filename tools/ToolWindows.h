#pragma once
// The tools' long-lived windows, made hidden after the viewer's own and freed before them.

// Creates them and registers them with the main window's hand-offs.
void CreateToolWindows();
// Frees them, last created first.
void DestroyToolWindows();
