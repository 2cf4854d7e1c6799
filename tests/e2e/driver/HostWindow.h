// A window of the test's own that hosts windows of a program under test (a preview's parent, a
// dialog's owner), handed to the program by its handle.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// A visible top-level window of this thread, its client area filled with one colour. A program
// that creates its windows inside it talks to this thread, so its messages are handled while
// the test waits through the driver (WaitUntil, Pause, every Wait... function); a test must not
// block in other ways (Sleep, WaitForSingleObject) while the host has a child of another
// process. Destroyed with the object; neither copied nor moved.
class HostWindow {
 public:
  // Creates the window at screen position (x, y) with a client area of the given size; raises
  // DriverError if it cannot be made.
  HostWindow(const std::string& caption, int x, int y, int clientWidth, int clientHeight,
             COLORREF background);
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  ~HostWindow();

  HWND Handle() const noexcept { return window_; }

  // The handle in decimal, the way programs take a window on their command line ("/p 1234").
  std::string HandleText() const;

  // Destroys the window now (its children of other programs with it); nothing if it is gone.
  void Destroy() noexcept;

 private:
  HWND window_ = nullptr;
  HBRUSH brush_ = nullptr;
};

}  // namespace e2e
