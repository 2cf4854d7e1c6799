// Window messages as records, hidden message windows for non-visual components,
// and the edge where an exception from a callback is handed to the application.
#include "framework/Messages.h"

#include "framework/Exception.h"
#include "framework/SysError.h"

namespace {

// One counter per thread, raised and lowered only by TCallbackScope.
thread_local int callbackDepth = 0;

constexpr char kMessageWindowClass[] = "TMessageWindow";

HINSTANCE ModuleInstance() { return GetModuleHandleA(nullptr); }

void RegisterMessageWindowClass() {
  // The static runs the registration once per process; a failure stays cached, so every later
  // window creation raises too. A class already registered counts as success.
  static const bool registered = [] {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = ModuleInstance();
    windowClass.lpszClassName = kMessageWindowClass;
    return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) throw EOutOfResources("Cannot register the message window class");
}

}  // namespace

TCallbackScope::TCallbackScope() { ++callbackDepth; }
TCallbackScope::~TCallbackScope() { --callbackDepth; }
int TCallbackScope::Depth() { return callbackDepth; }

TMessageWindow::TMessageWindow(Handler handler, TObject* sender)
    : handler_(std::move(handler)), sender_(sender) {
  RegisterMessageWindowClass();
  handle_ = CreateWindowExA(0, kMessageWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            ModuleInstance(), nullptr);
  if (handle_ == nullptr) {
    throw EOutOfResources("Cannot create a message window. " + SysErrorMessage(GetLastError()));
  }
  // Messages reach us only after this point; none are needed during creation.
  SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The user data is set before the procedure is replaced, so WindowProc never sees this window
  // without its object.
  SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
}

TMessageWindow::~TMessageWindow() {
  // Cleared before destruction, so messages sent while the window is destroyed go to DefWindowProc
  // and not to the handler of an object being torn down.
  SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
  DestroyWindow(handle_);
}

LRESULT CALLBACK TMessageWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* self = reinterpret_cast<TMessageWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // With no object (before the pointer is set, or after the destructor cleared it) or an empty
  // handler, the message gets default handling.
  if (self == nullptr || !self->handler_) return DefWindowProcA(window, message, wParam, lParam);
  TCallbackScope scope;
  TMessage record{message, wParam, lParam, 0};
  // No exception may go back into Windows: any is handed to the application, and the message
  // answers 0.
  try {
    if (self->handler_(record)) return record.Result;
  } catch (...) {
    HandleCallbackException(self->sender_);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
