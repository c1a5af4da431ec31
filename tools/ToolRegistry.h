#pragma once
// Hands the image tools' windows to the viewer's program body (viewer/ToolWindows.h): the program
// calls this once before it makes its windows.

void RegisterImageTools();
