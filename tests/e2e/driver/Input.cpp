// Real input through SendInput, the way Wine passes it to its windows like hardware input.
#include "tests/e2e/driver/Input.h"

#include <string>
#include <vector>

#include "tests/e2e/driver/Error.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/driver/Window.h"

namespace e2e {

namespace {

// Keys whose scan codes carry the E0 prefix: without the extended flag an arrow key arrives as
// the number pad's.
bool IsExtendedKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_SNAPSHOT:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

void Send(std::vector<INPUT>& inputs) {
  if (inputs.empty()) return;
  UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent != inputs.size()) ThrowLastError("SendInput");
}

INPUT KeyInput(WORD virtualKey, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags =
      (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(virtualKey) ? KEYEVENTF_EXTENDEDKEY : 0);
  return input;
}

INPUT UnicodeInput(wchar_t character, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = static_cast<WORD>(character);
  input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  return input;
}

INPUT MouseInput(DWORD flags, LONG dx = 0, LONG dy = 0) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.dwFlags = flags;
  return input;
}

DWORD ButtonFlag(MouseButton button, bool up) {
  switch (button) {
    case MouseButton::Left:
      return up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    case MouseButton::Right:
      return up ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_RIGHTDOWN;
    case MouseButton::Middle:
      return up ? MOUSEEVENTF_MIDDLEUP : MOUSEEVENTF_MIDDLEDOWN;
  }
  throw DriverError("unknown mouse button");
}

// The absolute-move coordinate (0..65535 over the primary screen) that lands on `pixel`: the
// system maps n to floor(n * size / 65536), so round up.
LONG Normalized(int pixel, int size) {
  if (size <= 0) throw DriverError("the screen has no size");
  long long n = (static_cast<long long>(pixel) * 65536 + size - 1) / size;
  if (n < 0) n = 0;
  if (n > 65535) n = 65535;
  return static_cast<LONG>(n);
}

}  // namespace

void Activate(HWND window, std::uint32_t timeoutMs) {
  if (!window || !IsWindow(window)) throw DriverError("cannot activate " + Describe(window));
  HWND root = GetAncestor(window, GA_ROOT);
  auto isForeground = [&] { return GetForegroundWindow() == root; };
  if (isForeground()) return;
  // Windows lets only the foreground thread hand the foreground on; sharing its input state for
  // the call makes the request ours. Wine grants it anyway.
  HWND current = GetForegroundWindow();
  DWORD currentThread = current ? GetWindowThreadProcessId(current, nullptr) : 0;
  DWORD ownThread = GetCurrentThreadId();
  bool attached = currentThread && currentThread != ownThread &&
                  AttachThreadInput(ownThread, currentThread, TRUE);
  SetForegroundWindow(root);
  // Raised without waiting for the window's thread (as BringWindowToTop would, for ever when
  // that thread hangs): a hung program fails the wait below instead of holding the test.
  SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
  if (attached) AttachThreadInput(ownThread, currentThread, FALSE);
  WaitOrThrow(
      [&] {
        if (isForeground()) return true;
        SetForegroundWindow(root);
        return isForeground();
      },
      timeoutMs, Describe(root) + " to become the foreground window");
}

void KeyDown(WORD virtualKey) {
  std::vector<INPUT> inputs{KeyInput(virtualKey, false)};
  Send(inputs);
}

void KeyUp(WORD virtualKey) {
  std::vector<INPUT> inputs{KeyInput(virtualKey, true)};
  Send(inputs);
}

void PressKey(WORD virtualKey) {
  std::vector<INPUT> inputs{KeyInput(virtualKey, false), KeyInput(virtualKey, true)};
  Send(inputs);
}

void PressKeys(std::initializer_list<WORD> virtualKeys) {
  std::vector<INPUT> inputs;
  for (WORD key : virtualKeys) inputs.push_back(KeyInput(key, false));
  for (auto it = virtualKeys.end(); it != virtualKeys.begin();)
    inputs.push_back(KeyInput(*--it, true));
  Send(inputs);
}

void TypeText(std::string_view text) {
  std::vector<INPUT> inputs;
  for (char c : text) {
    SHORT scan = VkKeyScanA(c);
    if (scan != -1) {
      WORD key = LOBYTE(scan);
      BYTE shifts = HIBYTE(scan);
      std::vector<WORD> modifiers;
      if (shifts & 1) modifiers.push_back(VK_SHIFT);
      if (shifts & 2) modifiers.push_back(VK_CONTROL);
      if (shifts & 4) modifiers.push_back(VK_MENU);
      for (WORD m : modifiers) inputs.push_back(KeyInput(m, false));
      inputs.push_back(KeyInput(key, false));
      inputs.push_back(KeyInput(key, true));
      for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        inputs.push_back(KeyInput(*it, true));
      }
    } else {
      wchar_t wide = 0;
      if (MultiByteToWideChar(CP_ACP, 0, &c, 1, &wide, 1) != 1) {
        throw DriverError("cannot type character " + std::to_string(static_cast<unsigned char>(c)));
      }
      inputs.push_back(UnicodeInput(wide, false));
      inputs.push_back(UnicodeInput(wide, true));
    }
  }
  Send(inputs);
}

void MoveMouseTo(int x, int y) {
  std::vector<INPUT> inputs{MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                                       Normalized(x, GetSystemMetrics(SM_CXSCREEN)),
                                       Normalized(y, GetSystemMetrics(SM_CYSCREEN)))};
  Send(inputs);
  // A press sent before the pointer has arrived lands where it was: wait for it.
  WaitUntil(
      [&] {
        const POINT at = CursorPosition();
        return at.x == x && at.y == y;
      },
      kPointerArrivalMs);
}

void MoveMouseBy(int dx, int dy) {
  std::vector<INPUT> inputs{MouseInput(MOUSEEVENTF_MOVE, dx, dy)};
  Send(inputs);
}

POINT CursorPosition() {
  POINT point;
  if (!GetCursorPos(&point)) ThrowLastError("GetCursorPos");
  return point;
}

void MouseDown(MouseButton button) {
  std::vector<INPUT> inputs{MouseInput(ButtonFlag(button, false))};
  Send(inputs);
}

void MouseUp(MouseButton button) {
  std::vector<INPUT> inputs{MouseInput(ButtonFlag(button, true))};
  Send(inputs);
}

void Click(MouseButton button) {
  std::vector<INPUT> inputs{MouseInput(ButtonFlag(button, false)),
                            MouseInput(ButtonFlag(button, true))};
  Send(inputs);
}

void TurnWheel(int notches) {
  INPUT input = MouseInput(MOUSEEVENTF_WHEEL);
  input.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
  std::vector<INPUT> inputs{input};
  Send(inputs);
}

void ClickAt(int x, int y, MouseButton button) {
  MoveMouseTo(x, y);
  // The press and the release carry the position too. Under Wine the process that owns the
  // window below the pointer handles the pointer's X crossing and motion events of our earlier
  // moves late (those from before its window was shown, too), and each sets the pointer back to
  // where that event saw it: a click sent after the pointer arrived could still land there. A
  // button event with a position is queued at that position, and adds no move where the
  // pointer already is.
  const LONG nx = Normalized(x, GetSystemMetrics(SM_CXSCREEN));
  const LONG ny = Normalized(y, GetSystemMetrics(SM_CYSCREEN));
  const DWORD at = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  std::vector<INPUT> inputs{MouseInput(at | ButtonFlag(button, false), nx, ny),
                            MouseInput(at | ButtonFlag(button, true), nx, ny)};
  Send(inputs);
}

void ClickInWindow(HWND window, int x, int y, MouseButton button) {
  RECT client = ClientRectOnScreen(window);
  ClickAt(client.left + x, client.top + y, button);
}

void ClickCenter(HWND window, MouseButton button) {
  RECT client = ClientRectOnScreen(window);
  ClickAt((client.left + client.right) / 2, (client.top + client.bottom) / 2, button);
}

bool ClickUntilGone(HWND window, const std::string& button, std::uint32_t timeoutMs) {
  HWND control = WaitForChild(window, {.caption = button}, timeoutMs);
  for (int click = 0; click < 4; ++click) {
    if (!IsWindowVisible(window)) return WaitUntilGone(window, timeoutMs);
    Activate(window, timeoutMs);
    ClickCenter(control, MouseButton::Left);
    if (WaitUntilGone(window, timeoutMs / 4)) return true;
  }
  return false;
}

}  // namespace e2e
