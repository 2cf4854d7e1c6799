// The process-wide application (main form, message loop, exception handler) and
// screen (size of the primary monitor, the forms that exist).
#include "framework/Application.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

#include "framework/Messages.h"
#include "framework/Properties.h"

IMPLEMENT_CLASS(TApplication)
IMPLEMENT_CLASS(TScreen)

namespace {

// The screen is made first, so it is freed after the application's forms.
TScreen theScreen(nullptr);
TApplication theApplication(nullptr);

std::string BaseNameWithoutExtension(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

TApplication* const Application = &theApplication;
TScreen* const Screen = &theScreen;

void HandleCallbackException(TObject* sender) noexcept { Application->HandleException(sender); }

// ---- TApplication

TApplication::TApplication(TComponent* owner)
    : TComponent(owner), mainThreadId_(GetCurrentThreadId()) {
  // Our class tables must outlive this object, which goes at exit.
  (void)StaticClassInfo();
  title_ = BaseNameWithoutExtension(ExeName());
}

TApplication::~TApplication() { ExitCleanup(); }

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

std::string TApplication::ExeName() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
}

// Forms are freed before static objects go: the forms' class tables (made on
// first use, possibly after this object) must still exist while they go. The
// handler runs before every static object made before it was registered.
void TApplication::RegisterExitCleanup() {
  static bool registered = false;
  if (!registered) registered = std::atexit(&TApplication::ExitCleanup) == 0;
}

void TApplication::ExitCleanup() {
  TApplication& app = theApplication;
  app.pendingFree_.clear();
  for (int i = app.ComponentCount() - 1; i >= 0; --i) {
    if (auto* form = dynamic_cast<TCustomForm*>(app.Components(i))) form->BeforeDestruction();
  }
  app.DestroyComponents();
  app.mainForm_ = nullptr;
}

void TApplication::Run() {
  RegisterExitCleanup();
  // A program whose work ended while its window was made shows no window: shown, it would be
  // activated and its handlers would run for nothing, their boxes closed at once by the quit.
  if (mainForm_ && showMainForm_ && !terminated_) {
    try {
      mainForm_->Show();
    } catch (...) {
      HandleException(this);
    }
  }
  while (!terminated_) {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
  // Terminate posted a quit message that the loop may not have reached; left in
  // the queue it would end the next message loop of this thread.
  MSG message;
  while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  FreePending();
}

bool TApplication::ProcessMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  if (!PreviewFormKey(message) && !DialogKeyMessage(message)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  FreePending();
  return true;
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
  FreePending();
}

void TApplication::HandleMessage() {
  if (!ProcessMessage()) Idle();
}

void TApplication::Idle() {
  FreePending();
  if (OnIdle) OnIdle(this);
  if (!terminated_) WaitMessage();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (GetCurrentThreadId() == mainThreadId_) {
    PostQuitMessage(exitCode_);
  } else {
    PostThreadMessageA(mainThreadId_, WM_QUIT, static_cast<WPARAM>(exitCode_.load()), 0);
  }
}

void TApplication::ScheduleFree(TCustomForm* form) {
  if (std::find(pendingFree_.begin(), pendingFree_.end(), form) == pendingFree_.end()) {
    pendingFree_.push_back(form);
  }
  // Wake a loop that waits, so the form goes without further input.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

// Only when none of our window procedures is running on this thread: the form
// being freed may be the one whose procedure is on the stack.
void TApplication::FreePending() {
  if (TCallbackScope::Depth() > 0) return;
  while (!pendingFree_.empty()) {
    TCustomForm* form = pendingFree_.back();
    pendingFree_.pop_back();
    try {
      FreeForm(form);
    } catch (...) {
      HandleException(form);
    }
  }
}

void TApplication::FormDestroyed(TCustomForm* form) {
  pendingFree_.erase(std::remove(pendingFree_.begin(), pendingFree_.end(), form),
                     pendingFree_.end());
  if (mainForm_ == form) {
    mainForm_ = nullptr;
    Terminate();
  }
}

void TApplication::HandleException(TObject* sender) noexcept {
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    ReportException(sender, e);
  } catch (const std::exception& e) {
    ReportException(sender, Exception(e.what()));
  } catch (...) {
    ReportException(sender, Exception("Unknown exception"));
  }
}

void TApplication::ReportException(TObject* sender, const Exception& e) noexcept {
  try {
    if (OnException) {
      try {
        OnException(sender, e);
        return;
      } catch (const EAbort&) {
        return;
      } catch (const Exception& inner) {
        ShowException(inner);  // the handler's own failure is the news now
        return;
      }
    }
    ShowException(e);
  } catch (...) {
    // Nothing more can be told; never let it out of a callback.
  }
}

void TApplication::ShowException(const Exception& e) {
  MessageBox(e.Message(), title_, MB_OK | MB_ICONERROR);
}

HWND TApplication::MessageBoxOwner() const {
  HWND owner = GetActiveWindow();
  if (owner == nullptr && mainForm_ && mainForm_->HandleAllocated() &&
      IsWindowVisible(mainForm_->Handle())) {
    owner = mainForm_->Handle();
  }
  return owner;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  const std::string& shown = caption.empty() ? title_ : caption;
  return MessageBoxA(MessageBoxOwner(), text.c_str(), shown.c_str(), flags);
}

// ---- TScreen

TScreen::TScreen(TComponent* owner) : TComponent(owner) { (void)StaticClassInfo(); }

std::int32_t TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }

std::int32_t TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::DesktopRect() const {
  return Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TRect TScreen::WorkAreaRect() const {
  RECT r{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return Rect(0, 0, Width(), Height());
  return Rect(r.left, r.top, r.right, r.bottom);
}

int TScreen::PixelsPerInch() const { return ScreenPixelsPerInch(); }

TCustomForm* TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount()) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return forms_[static_cast<std::size_t>(index)];
}

void TScreen::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  LPCSTR shape = IDC_ARROW;
  if (cursor == crHourGlass) shape = IDC_WAIT;
  ::SetCursor(LoadCursorA(nullptr, shape));
}

TCursorScope::TCursorScope(TCursor cursor) : saved_(Screen->Cursor()) { Screen->SetCursor(cursor); }

TCursorScope::~TCursorScope() { Screen->SetCursor(saved_); }

TCustomForm* TScreen::ActiveForm() const {
  return GetParentForm(TWinControl::FromHandle(GetActiveWindow()));
}
