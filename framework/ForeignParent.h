// Windows that are not ours hosting our controls (a dialog the shell made): the host is
// subclassed while our controls live in it, so that the notifications their windows send
// their parent (clicks, changes, colours) reach the controls.
#pragma once

#include <windows.h>

class TWinControl;

class TForeignParent {
 public:
  // Subclasses window (a window of this program that is not one of our controls) for as
  // long as controls are attached. Raises EInvalidOperation for a window that does not
  // exist or belongs to another program.
  static void Attach(HWND window, TWinControl& control);
  // Takes control off; the last one leaves the window with its own procedure again.
  static void Detach(HWND window, TWinControl& control);
  // Whether window is subclassed for our controls now.
  static bool IsHosting(HWND window);

 private:
  static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
