// Real input, as a user gives it: keys, typed text, mouse moves and clicks through SendInput.
// Input goes to whichever window has the focus or lies under the pointer, like a user's; it
// arrives asynchronously, so a test waits for its visible effect (WaitUntil) afterwards.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace e2e {

enum class MouseButton { Left, Right, Middle };

// Makes the top-level window of `window` the foreground window (the one that gets keys) and
// waits up to `timeoutMs` for that to be so; raises TimeoutError if it does not happen, and
// DriverError if the window does not exist. It never waits for the window's thread, so a
// program that hangs cannot hold it.
void Activate(HWND window, std::uint32_t timeoutMs);

// Presses (KeyDown) or releases (KeyUp) the key `virtualKey`, with its scan code and the
// extended-key flag where the key has one. Everything in this unit raises DriverError if
// SendInput refuses the input.
void KeyDown(WORD virtualKey);
void KeyUp(WORD virtualKey);

// Presses and releases `virtualKey`.
void PressKey(WORD virtualKey);

// Presses the keys in order (e.g. {VK_CONTROL, 'C'}), then releases them in reverse order.
void PressKeys(std::initializer_list<WORD> virtualKeys);

// Types `text` (8-bit ANSI) key by key: each character the keyboard layout has (VkKeyScanA) is
// typed as its key with the Shift, Ctrl and Alt it needs, so the window sees WM_KEYDOWN, WM_CHAR
// and WM_KEYUP; any other character is sent as a Unicode character (VK_PACKET).
void TypeText(std::string_view text);

// How long MoveMouseTo waits for the pointer to arrive.
inline constexpr std::uint32_t kPointerArrivalMs = 1000;

// Moves the pointer to the screen pixel (x, y) of the primary screen, as an absolute move, and
// waits up to kPointerArrivalMs until the system reports it there.
void MoveMouseTo(int x, int y);

// Moves the pointer by (dx, dy) mickeys, as a relative move (the system's pointer speed and
// acceleration apply, as for a real mouse).
void MoveMouseBy(int dx, int dy);

// Where the pointer is, in screen coordinates. Raises DriverError if it cannot be read.
POINT CursorPosition();

// Presses or releases `button` where the pointer is.
void MouseDown(MouseButton button);
void MouseUp(MouseButton button);

// Presses and releases `button` where the pointer is.
void Click(MouseButton button);

// Turns the mouse wheel by `notches` where the pointer is: positive away from the user (up),
// negative towards the user (down).
void TurnWheel(int notches);

// Moves the pointer to the screen pixel (x, y) and clicks `button` there. The press and the
// release carry (x, y) themselves, so they land there even when the pointer has been set back
// meanwhile (under Wine, by another process's late handling of our earlier moves).
void ClickAt(int x, int y, MouseButton button);

// Clicks `button` at the client coordinates (x, y) of `window` (a top-level window or a control);
// raises DriverError if the window does not exist.
void ClickInWindow(HWND window, int x, int y, MouseButton button);

// Clicks `button` in the middle of `window`'s client area (a button, a check box).
void ClickCenter(HWND window, MouseButton button);

// Clicks the button captioned `button` in `window` (a dialog, a message box) and waits up to
// timeoutMs for the window to go; whether it went. A click that comes while a box is still being
// shown can be lost under Wine: it is given again, up to four times, while the window stays.
bool ClickUntilGone(HWND window, const std::string& button, std::uint32_t timeoutMs);

}  // namespace e2e
