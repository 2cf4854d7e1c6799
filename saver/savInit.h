// Start-up of the screen saver: the mode chosen by the command line, known before
// any window exists.
#pragma once

#include <windows.h>

#include "saver/CommandLine.h"

extern TSaverMode SaverMode;
// The window handle given as second argument in preview and password-change mode;
// 0 when absent or not a number.
extern HWND ParentWindow;
// The window that had the foreground when a full-screen run started; 0 otherwise.
extern HWND SavedForegroundWindow;

// Sets SaverMode, ParentWindow and SavedForegroundWindow from the raw command line.
void ParseSaverMode();
// ParentWindow := the second argument as a decimal number, or 0.
void ReadParentWindow();
