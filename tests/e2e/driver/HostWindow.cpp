// A plain window of the test's own, for programs that take a parent window.
#include "tests/e2e/driver/HostWindow.h"

#include <cstdint>

#include "tests/e2e/driver/Error.h"

namespace e2e {

namespace {

constexpr const char* kClassName = "KestrelE2EHost";

// Paints with the brush kept in the window's user data; nothing here can raise.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // wParam carries the device context to erase, and returning 1 reports the background as erased.
  // The brush comes from the user data, which holds nothing until the constructor stores it after
  // CreateWindowExA returns.
  if (message == WM_ERASEBKGND) {
    RECT client;
    GetClientRect(window, &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client,
             reinterpret_cast<HBRUSH>(GetWindowLongPtrA(window, GWLP_USERDATA)));
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A class that is already registered is accepted, so every HostWindow of the process shares one
// class.
void RegisterHostClass() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    ThrowLastError("cannot register the host window class");
  }
}

}  // namespace

HostWindow::HostWindow(const std::string& caption, int x, int y, int clientWidth, int clientHeight,
                       COLORREF background) {
  RegisterHostClass();
  brush_ = CreateSolidBrush(background);
  if (!brush_) ThrowLastError("cannot make the host window's brush");
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_VISIBLE;
  // AdjustWindowRect grows the rectangle by this style's caption and borders, so the client area
  // comes out exactly clientWidth by clientHeight.
  RECT frame = {0, 0, clientWidth, clientHeight};
  AdjustWindowRect(&frame, style, FALSE);
  window_ = CreateWindowExA(0, kClassName, caption.c_str(), style, x, y, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
  if (!window_) {
    // The error is saved before DeleteObject, which may overwrite the last error.
    DWORD error = GetLastError();
    DeleteObject(brush_);
    ThrowError("cannot create the host window \"" + caption + "\"", error);
  }
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(brush_));
  // Repaints now with the stored brush, since any erase during creation ran before the brush was
  // in the user data.
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
}

HostWindow::~HostWindow() {
  // The window goes before its brush, because its painting uses the brush.
  Destroy();
  DeleteObject(brush_);
}

void HostWindow::Destroy() noexcept {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
}

std::string HostWindow::HandleText() const {
  return std::to_string(reinterpret_cast<std::uintptr_t>(window_));
}

}  // namespace e2e
