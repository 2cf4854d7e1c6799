// A stand-in for the Windows 95 password control panel, for tests only: answers
// VerifyScreenSavePwd as the test has told it through the registry, and counts
// the calls so the test can see that the check was made. Told to, it handles the
// caller's messages for a while before it answers, as a password dialog does.
#include <windows.h>

#include <algorithm>

namespace {

constexpr const char* kControlKey = "Software\\KestrelTests\\PasswordCpl";

// The checks under way at this moment in this process.
DWORD checksUnderWay = 0;

DWORD ReadValue(HKEY key, const char* name, DWORD fallback) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    return fallback;
  }
  return value;
}

void WriteValue(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool IsUserInput(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      return true;
    default:
      return false;
  }
}

// Handles the calling thread's messages for ms, as a modal dialog's loop would; returns how many
// of them were keys, mouse buttons or mouse movements.
DWORD HandleMessagesFor(DWORD ms) {
  DWORD input = 0;
  const ULONGLONG deadline = GetTickCount64() + ms;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return input;
      }
      if (IsUserInput(message.message)) ++input;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return input;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
  }
}

}  // namespace

// Adds one to "Calls" and stores the owner window's handle as "Owner"; then, when
// "HandleMs" is set, handles the caller's messages for that many milliseconds, adding the
// input among them to "InputWhileAsking" and keeping in "MostAtOnce" the most checks that
// were under way at once. Answers the value "Answer" (1 accepts, 0 refuses; refuses when
// unset) and adds one to "Returned".
extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND owner) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kControlKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  ++checksUnderWay;
  WriteValue(key, "Calls", ReadValue(key, "Calls", 0) + 1);
  WriteValue(key, "Owner", static_cast<DWORD>(reinterpret_cast<UINT_PTR>(owner)));
  WriteValue(key, "MostAtOnce", std::max(ReadValue(key, "MostAtOnce", 0), checksUnderWay));
  if (const DWORD handleMs = ReadValue(key, "HandleMs", 0); handleMs != 0) {
    const DWORD input = HandleMessagesFor(handleMs);
    WriteValue(key, "InputWhileAsking", ReadValue(key, "InputWhileAsking", 0) + input);
  }
  const DWORD answer = ReadValue(key, "Answer", 0);
  WriteValue(key, "Returned", ReadValue(key, "Returned", 0) + 1);
  --checksUnderWay;
  RegCloseKey(key);
  return answer != 0 ? TRUE : FALSE;
}
