// The two start-up modes that need no form: the live preview inside a window of the
// display settings, and the change of the screen-saver password.
#pragma once

#include <windows.h>

// Shows the slideshow in a child window of ParentWindow until that window closes or
// goes away. Ends at once, drawing nothing, when ParentWindow is no window, when the
// child window or its device context cannot be made, or when the package cannot be
// read.
void RunPreview();
// The preview window's procedure: a close or destroy ends the preview's message loop,
// a paint has the slideshow bring the whole area back.
LRESULT CALLBACK PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the system's password service to change the screen-saver password, owned by
// ParentWindow; returns when its dialog has closed, or at once when the service is
// not there. Nothing is shown when it is missing.
void ChangePassword();
