// The process-wide application (main form, message loop, exception handler) and
// screen (size of the primary monitor, the forms that exist).
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "framework/Component.h"
#include "framework/Exception.h"
#include "framework/Forms.h"
#include "framework/Geometry.h"

// windows.h maps MessageBox to MessageBoxA; the application's method keeps the
// plain name and our code calls the A function by its own name.
#ifdef MessageBox
#undef MessageBox
#endif

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

class TApplication : public TComponent {
  DECLARE_CLASS(TApplication, TComponent)

  explicit TApplication(TComponent* owner);
  // Forms still alive are freed (both steps), last made first.
  ~TApplication() override;

  // Prepares the common controls; call once before the first form.
  void Initialize();

  // Makes a form of class T owned by the application (see NewForm); the first
  // form made this way becomes the main form.
  template <class T>
  T* CreateForm() {
    T* form = NewForm<T>(*this);
    if (mainForm_ == nullptr) mainForm_ = form;
    RegisterExitCleanup();
    return form;
  }
  TCustomForm* MainForm() const { return mainForm_; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool show) { showMainForm_ = show; }

  // Shows the main form (when ShowMainForm), then handles messages until
  // Terminate is called or the main form is closed or freed. An exception that
  // reaches the loop goes to HandleException and the loop goes on.
  void Run();
  // Handles every message waiting, then returns.
  void ProcessMessages();
  // Handles one message, or waits for one when none is waiting.
  void HandleMessage();
  // Ends Run (from any thread): its loop stops after the message in hand.
  void Terminate();
  // What the program ends with: set it before Terminate, and return it from the
  // program's entry point. 0 unless set.
  int ExitCode() const { return exitCode_; }
  void SetExitCode(int code) { exitCode_ = code; }
  bool Terminated() const { return terminated_; }
  // Lets Run be called again after Terminate (programs with more than one loop,
  // and tests).
  void ResetTerminated() { terminated_ = false; }

  // The caption of error boxes; the program's file name without extension by default.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  // The program's full path.
  static std::string ExeName();

  // Call inside a catch block: EAbort is dropped silently; any other exception
  // goes to OnException when assigned, otherwise to ShowException. Never raises.
  void HandleException(TObject* sender) noexcept;
  // The standard error box: the message, the title as caption, OK, error icon.
  void ShowException(const Exception& e);
  // A system message box (flags MB_...) over the active window, or the main
  // form while it is shown; an empty caption gives the title. Answers IDOK ...
  int MessageBox(const std::string& text, const std::string& caption, UINT flags);

  TExceptionEvent OnException;
  TNotifyEvent OnIdle;

 private:
  friend class TCustomForm;
  bool ProcessMessage();
  void Idle();
  void ScheduleFree(TCustomForm* form);
  void FreePending();
  void FormDestroyed(TCustomForm* form);
  void ReportException(TObject* sender, const Exception& e) noexcept;
  HWND MessageBoxOwner() const;
  static void RegisterExitCleanup();
  static void ExitCleanup();

  TCustomForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  std::atomic<bool> terminated_{false};
  std::atomic<int> exitCode_{0};
  DWORD mainThreadId_;
  std::string title_;
  std::vector<TCustomForm*> pendingFree_;
};

// Mouse cursors by the classic numbers: crDefault leaves each window its own cursor.
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crHourGlass = -11;

class TScreen : public TComponent {
  DECLARE_CLASS(TScreen, TComponent)

  explicit TScreen(TComponent* owner);

  // The primary monitor in pixels.
  std::int32_t Width() const;
  std::int32_t Height() const;
  // All monitors together, and the primary monitor without the task bar.
  TRect DesktopRect() const;
  TRect WorkAreaRect() const;
  int PixelsPerInch() const;

  // The forms that exist, in the order they were made.
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int index) const;  // raises EListError for a bad index
  // The form whose window is active on this thread; null when none.
  TCustomForm* ActiveForm() const;

  // The cursor shown over the program's windows while a long step runs; crDefault normally.
  // Setting it shows the system's cursor of that kind at once (the arrow for crDefault).
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

 private:
  friend class TCustomForm;
  std::vector<TCustomForm*> forms_;
  TCursor cursor_ = crDefault;
};

// Shows a cursor (the hourglass by default) for a scope and puts the one it found back on
// every path, exceptions included.
class TCursorScope {
 public:
  explicit TCursorScope(TCursor cursor = crHourGlass);
  ~TCursorScope();
  TCursorScope(const TCursorScope&) = delete;
  TCursorScope& operator=(const TCursorScope&) = delete;

 private:
  TCursor saved_;
};

// Made before main and freed after it; forms left at exit are freed before any
// other static object goes.
extern TApplication* const Application;
extern TScreen* const Screen;
