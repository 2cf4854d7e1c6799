// Windows that are not ours hosting our controls.
#include "framework/ForeignParent.h"

#include <algorithm>
#include <map>
#include <vector>

#include "framework/Controls.h"
#include "framework/Messages.h"

namespace {

struct THost {
  WNDPROC original = nullptr;
  bool unicode = false;
  std::vector<TWinControl*> controls;
};

// The hosts by window. Windows belong to the thread that made them, and so do our
// controls: one thread at a time uses this.
std::map<HWND, THost>& Hosts() {
  static std::map<HWND, THost> hosts;
  return hosts;
}

bool IsReflected(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
      return true;
    default:
      return false;
  }
}

void Restore(HWND window, const THost& host) {
  if (host.unicode) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(host.original));
  } else {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(host.original));
  }
}

}  // namespace

LRESULT CALLBACK TForeignParent::HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = Hosts().find(window);
  if (found == Hosts().end()) return DefWindowProcA(window, message, wParam, lParam);
  // Kept apart: a control's handler may end the hosting meanwhile.
  const WNDPROC original = found->second.original;
  const bool unicode = found->second.unicode;
  if (IsReflected(message)) {
    TMessage record{message, wParam, lParam, 0};
    if (TWinControl* control = TWinControl::NotifyingControl(record)) {
      // The host's own procedure never sees what belongs to our controls.
      TCallbackScope scope;
      try {
        record.Result = control->Perform(CN_BASE + message, wParam, lParam);
      } catch (...) {
        HandleCallbackException(control);
        record.Result = 0;
      }
      return record.Result;
    }
  }
  if (message == WM_NCDESTROY) {
    // Our controls' windows went with their host's.
    for (TWinControl* control : found->second.controls) control->parentWindow_ = nullptr;
    Restore(window, found->second);
    Hosts().erase(found);
  }
  return unicode ? CallWindowProcW(original, window, message, wParam, lParam)
                 : CallWindowProcA(original, window, message, wParam, lParam);
}

void TForeignParent::Attach(HWND window, TWinControl& control) {
  DWORD process = 0;
  if (!IsWindow(window) ||
      (GetWindowThreadProcessId(window, &process), process) != GetCurrentProcessId()) {
    throw EInvalidOperation("Controls can only be placed in a window of this program");
  }
  if (TWinControl::FromHandle(window)) {
    throw EInvalidOperation("A window of our own takes controls as its children");
  }
  auto& hosts = Hosts();
  auto found = hosts.find(window);
  if (found == hosts.end()) {
    THost host;
    host.unicode = IsWindowUnicode(window) != FALSE;
    auto proc = reinterpret_cast<LONG_PTR>(&HostProc);
    host.original =
        reinterpret_cast<WNDPROC>(host.unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, proc)
                                               : SetWindowLongPtrA(window, GWLP_WNDPROC, proc));
    if (host.original == nullptr) {
      throw EInvalidOperation("The window does not let its procedure be replaced");
    }
    found = hosts.emplace(window, host).first;
  }
  auto& controls = found->second.controls;
  if (std::find(controls.begin(), controls.end(), &control) == controls.end()) {
    controls.push_back(&control);
  }
}

void TForeignParent::Detach(HWND window, TWinControl& control) {
  auto& hosts = Hosts();
  auto found = hosts.find(window);
  if (found == hosts.end()) return;
  auto& controls = found->second.controls;
  controls.erase(std::remove(controls.begin(), controls.end(), &control), controls.end());
  if (!controls.empty()) return;
  // Someone may have subclassed the window after us: then our procedure stays in its
  // chain, passing everything on, until the window goes.
  auto current =
      reinterpret_cast<WNDPROC>(found->second.unicode ? GetWindowLongPtrW(window, GWLP_WNDPROC)
                                                      : GetWindowLongPtrA(window, GWLP_WNDPROC));
  if (current != &HostProc) return;
  Restore(window, found->second);
  hosts.erase(found);
}

bool TForeignParent::IsHosting(HWND window) { return Hosts().count(window) != 0; }
