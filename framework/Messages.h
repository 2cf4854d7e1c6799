// Window messages as records, hidden message windows for non-visual components,
// and the edge where an exception from a callback is handed to the application.
#pragma once

#include <windows.h>

#include <functional>

class TObject;

// One window message; a handler sets Result, which the window procedure returns.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// Hands the exception being handled to the application's handler (its OnException
// or the standard error box). Call it only inside a catch block, at the edge of a
// Windows callback; it never raises.
void HandleCallbackException(TObject* sender) noexcept;

// Counts the window procedures of ours that are running on this thread, so that
// freeing an object whose window procedure is still on the stack can be put off.
class TCallbackScope {
 public:
  TCallbackScope();
  ~TCallbackScope();
  TCallbackScope(const TCallbackScope&) = delete;
  TCallbackScope& operator=(const TCallbackScope&) = delete;
  // The number of our window procedures running on this thread.
  static int Depth();
};

// A hidden message-only window whose messages go to a handler on the thread that
// made it. The handler returns true when it handled the message (with Result
// set); others go to DefWindowProc. An exception from the handler is passed to
// HandleCallbackException with sender.
class TMessageWindow {
 public:
  using Handler = std::function<bool(TMessage&)>;
  // Raises EOutOfResources when the window cannot be made.
  TMessageWindow(Handler handler, TObject* sender);
  ~TMessageWindow();
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;

  HWND Handle() const { return handle_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  Handler handler_;
  TObject* sender_;
  HWND handle_ = nullptr;
};
