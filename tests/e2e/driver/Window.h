// Windows on the screen: finding them (waiting if need be) and reading what a user would see.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// How long a read that sends a message to another program's window (its text, a check state)
// waits for that program to answer before it counts as hung.
inline constexpr std::uint32_t kMessageTimeoutMs = 2000;

// Which top-level window to look for; a field left empty matches any window. An empty caption
// (a given "") matches only windows without a caption. Captions are compared with the text
// stored with the window, so a hung program cannot stall the search.
struct WindowQuery {
  std::optional<std::string> caption = std::nullopt;    // exact, case-sensitive
  std::optional<std::string> className = std::nullopt;  // exact, case-insensitive
  std::uint32_t processId = 0;                          // 0: any process
  bool visibleOnly = false;                             // skip hidden windows
};

// Which child control to look for at any depth below a parent; empty fields match any. Captions
// are compared with the text stored with the window (a button's or label's text), never asked
// of the program, so a search cannot hang on it; for what an edit control holds use TextOf.
struct ChildQuery {
  std::optional<std::string> className = std::nullopt;  // exact, case-insensitive
  std::optional<std::string> caption = std::nullopt;    // exact window text, case-sensitive
  std::optional<int> controlId = std::nullopt;          // the control id (GetDlgCtrlID)
};

// The first top-level window (in Z order) that matches, or nullptr. Never waits.
HWND FindTopLevel(const WindowQuery& query);

// Waits up to `timeoutMs` for a matching top-level window and returns it; raises TimeoutError
// (naming the query) if none appears.
HWND WaitForTopLevel(const WindowQuery& query, std::uint32_t timeoutMs);

// The top-level windows of process `processId` (all processes for 0), visible or not, in Z order.
std::vector<HWND> TopLevelWindows(std::uint32_t processId);

// Waits up to `timeoutMs` until `window` no longer exists; returns whether it is gone.
bool WaitUntilGone(HWND window, std::uint32_t timeoutMs);

// The first descendant of `parent` that matches, or nullptr. Never waits. Raises DriverError if
// `parent` does not exist.
HWND FindChild(HWND parent, const ChildQuery& query);

// Waits up to `timeoutMs` for a matching descendant of `parent`; raises TimeoutError.
HWND WaitForChild(HWND parent, const ChildQuery& query, std::uint32_t timeoutMs);

// The direct and indirect children of `parent`, in the order EnumChildWindows gives them.
std::vector<HWND> ChildWindows(HWND parent);

// Everything below raises DriverError if `window` does not exist (any more).

// The window's text as the window itself answers WM_GETTEXT (an edit control's contents, a
// caption), asked with a timeout of kMessageTimeoutMs; raises DriverError if it does not answer.
std::string TextOf(HWND window);
// The window's class name.
std::string ClassOf(HWND window);
// The window's rectangle in screen coordinates, frame included.
RECT WindowRectOf(HWND window);
// The client area's rectangle in screen coordinates.
RECT ClientRectOnScreen(HWND window);
// GWL_STYLE and GWL_EXSTYLE.
LONG_PTR StyleOf(HWND window);
LONG_PTR ExStyleOf(HWND window);
// Whether WS_EX_TOPMOST is set.
bool IsTopmost(HWND window);
// Whether the window and all its parents are visible (IsWindowVisible).
bool IsVisible(HWND window);
// Whether the window accepts input (IsWindowEnabled).
bool IsEnabled(HWND window);
// A button's BM_GETCHECK answer: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
int CheckStateOf(HWND button);
// The control id of a child window.
int ControlIdOf(HWND window);
// The id of the process that owns the window.
std::uint32_t ProcessIdOf(HWND window);

// "0x<handle> \"<caption>\" [<class>]" or "0x<handle> (gone)", for failure messages. Never raises.
std::string Describe(HWND window);

}  // namespace e2e
