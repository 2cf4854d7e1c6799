// A stand-in for the Windows 95 password control panel, for tests only: answers
// VerifyScreenSavePwd as the test has told it through the registry, and counts
// the calls so the test can see that the check was made.
#include <windows.h>

namespace {

constexpr const char* kControlKey = "Software\\KestrelTests\\PasswordCpl";

DWORD ReadValue(HKEY key, const char* name, DWORD fallback) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    return fallback;
  }
  return value;
}

}  // namespace

// Answers the value "Answer" (1 accepts, 0 refuses; refuses when unset) and adds
// one to "Calls"; the owner window's handle is stored as "Owner".
extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND owner) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kControlKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  const DWORD answer = ReadValue(key, "Answer", 0);
  const DWORD calls = ReadValue(key, "Calls", 0) + 1;
  const DWORD ownerValue = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(owner));
  RegSetValueExA(key, "Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof calls);
  RegSetValueExA(key, "Owner", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ownerValue),
                 sizeof ownerValue);
  RegCloseKey(key);
  return answer != 0 ? TRUE : FALSE;
}
