// Finding windows and reading their state from outside the program that owns them.
#include "tests/e2e/driver/Window.h"

#include <cstdio>

#include "tests/e2e/driver/Error.h"
#include "tests/e2e/driver/Wait.h"

namespace e2e {

namespace {

std::string HandleText(HWND window) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  return buffer;
}

void RequireWindow(HWND window) {
  if (!window || !IsWindow(window)) {
    throw DriverError("window " + HandleText(window) + " does not exist");
  }
}

// The text stored with a window, without sending it a message (so a hung program cannot stall a
// search). For windows of other processes this is what GetWindowTextA answers anyway.
std::string StoredText(HWND window) {
  char buffer[1024];
  int length = GetWindowTextA(window, buffer, sizeof buffer);
  return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string ClassText(HWND window) {
  char buffer[256];
  int length = GetClassNameA(window, buffer, sizeof buffer);
  return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

bool SameClass(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

std::string DescribeQuery(const WindowQuery& query) {
  std::string text = "a top-level window";
  if (query.caption) text += " captioned \"" + *query.caption + "\"";
  if (query.className) text += " of class \"" + *query.className + "\"";
  if (query.processId) text += " of process " + std::to_string(query.processId);
  if (query.visibleOnly) text += " (visible)";
  return text;
}

std::string DescribeQuery(HWND parent, const ChildQuery& query) {
  std::string text = "a child of " + Describe(parent);
  if (query.className) text += " of class \"" + *query.className + "\"";
  if (query.caption) text += " with text \"" + *query.caption + "\"";
  if (query.controlId) text += " with id " + std::to_string(*query.controlId);
  return text;
}

// A window that goes meanwhile does not match (asking it is no error here).
bool Matches(HWND window, const WindowQuery& query) {
  DWORD owner = 0;
  if (query.processId && (!GetWindowThreadProcessId(window, &owner) || owner != query.processId)) {
    return false;
  }
  if (query.visibleOnly && !IsWindowVisible(window)) return false;
  if (query.className && !SameClass(ClassText(window), *query.className)) return false;
  if (query.caption && StoredText(window) != *query.caption) return false;
  return true;
}

bool Matches(HWND window, const ChildQuery& query) {
  if (query.controlId && GetDlgCtrlID(window) != *query.controlId) return false;
  if (query.className && !SameClass(ClassText(window), *query.className)) return false;
  if (query.caption && StoredText(window) != *query.caption) return false;
  return true;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(std::uint32_t processId) {
  std::vector<HWND> all;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  if (processId == 0) return all;
  std::vector<HWND> mine;
  for (HWND window : all) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) mine.push_back(window);
  }
  return mine;
}

HWND FindTopLevel(const WindowQuery& query) {
  // Windows can vanish between the enumeration and the look at them; those simply do not match.
  for (HWND window : TopLevelWindows(0)) {
    if (IsWindow(window) && Matches(window, query)) return window;
  }
  return nullptr;
}

HWND WaitForTopLevel(const WindowQuery& query, std::uint32_t timeoutMs) {
  HWND found = nullptr;
  WaitOrThrow([&] { return (found = FindTopLevel(query)) != nullptr; }, timeoutMs,
              DescribeQuery(query));
  return found;
}

bool WaitUntilGone(HWND window, std::uint32_t timeoutMs) {
  return WaitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

std::vector<HWND> ChildWindows(HWND parent) {
  RequireWindow(parent);
  std::vector<HWND> children;
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&children));
  return children;
}

HWND FindChild(HWND parent, const ChildQuery& query) {
  for (HWND child : ChildWindows(parent)) {
    if (IsWindow(child) && Matches(child, query)) return child;
  }
  return nullptr;
}

HWND WaitForChild(HWND parent, const ChildQuery& query, std::uint32_t timeoutMs) {
  HWND found = nullptr;
  WaitOrThrow([&] { return (found = FindChild(parent, query)) != nullptr; }, timeoutMs,
              DescribeQuery(parent, query));
  return found;
}

std::string TextOf(HWND window) {
  RequireWindow(window);
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                           &length)) {
    throw DriverError("window " + HandleText(window) + " did not answer WM_GETTEXTLENGTH");
  }
  // The length may be an upper bound (and the text may grow in between): read with room to spare
  // and keep what was copied.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied)) {
    throw DriverError("window " + HandleText(window) + " did not answer WM_GETTEXT");
  }
  text.resize(copied < text.size() ? static_cast<std::size_t>(copied) : text.size() - 1);
  return text;
}

std::string ClassOf(HWND window) {
  RequireWindow(window);
  return ClassText(window);
}

RECT WindowRectOf(HWND window) {
  RequireWindow(window);
  RECT rect;
  if (!GetWindowRect(window, &rect)) ThrowLastError("GetWindowRect " + HandleText(window));
  return rect;
}

RECT ClientRectOnScreen(HWND window) {
  RequireWindow(window);
  RECT rect;
  if (!GetClientRect(window, &rect)) ThrowLastError("GetClientRect " + HandleText(window));
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  MapWindowPoints(window, HWND_DESKTOP, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

LONG_PTR StyleOf(HWND window) {
  RequireWindow(window);
  return GetWindowLongPtrA(window, GWL_STYLE);
}

LONG_PTR ExStyleOf(HWND window) {
  RequireWindow(window);
  return GetWindowLongPtrA(window, GWL_EXSTYLE);
}

bool IsTopmost(HWND window) { return (ExStyleOf(window) & WS_EX_TOPMOST) != 0; }

bool IsVisible(HWND window) {
  RequireWindow(window);
  return IsWindowVisible(window) != FALSE;
}

bool IsEnabled(HWND window) {
  RequireWindow(window);
  return IsWindowEnabled(window) != FALSE;
}

int CheckStateOf(HWND button) {
  RequireWindow(button);
  DWORD_PTR state = 0;
  if (!SendMessageTimeoutA(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                           &state)) {
    throw DriverError("window " + HandleText(button) + " did not answer BM_GETCHECK");
  }
  return static_cast<int>(state);
}

int ControlIdOf(HWND window) {
  RequireWindow(window);
  return GetDlgCtrlID(window);
}

std::uint32_t ProcessIdOf(HWND window) {
  DWORD owner = 0;
  if (!GetWindowThreadProcessId(window, &owner)) {
    throw DriverError("window " + HandleText(window) + " does not exist");
  }
  return owner;
}

std::string Describe(HWND window) {
  if (!window || !IsWindow(window)) return HandleText(window) + " (gone)";
  return HandleText(window) + " \"" + StoredText(window) + "\" [" + ClassText(window) + "]";
}

}  // namespace e2e
