// A stand-in for the Windows 95 password service, for tests only: records each
// PwdChangePasswordA call in the registry so the test can see who asked for what.
#include <windows.h>

namespace {

constexpr const char* kControlKey = "Software\\KestrelTests\\Mpr";

}  // namespace

// Adds one to "Calls" and stores the provider as "Provider", the owner window's
// handle as "Owner" and the two reserved values as "Reserved1" and "Reserved2".
extern "C" __declspec(dllexport) DWORD WINAPI
    PwdChangePasswordA(LPCSTR provider, HWND owner, DWORD reserved1, DWORD reserved2) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kControlKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return ERROR_ACCESS_DENIED;
  }
  DWORD calls = 0, size = sizeof calls, type = 0;
  if (RegQueryValueExA(key, "Calls", nullptr, &type, reinterpret_cast<BYTE*>(&calls), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    calls = 0;
  }
  ++calls;
  const DWORD ownerValue = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(owner));
  const char* text = provider != nullptr ? provider : "";
  RegSetValueExA(key, "Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof calls);
  RegSetValueExA(key, "Owner", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ownerValue),
                 sizeof ownerValue);
  RegSetValueExA(key, "Reserved1", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&reserved1),
                 sizeof reserved1);
  RegSetValueExA(key, "Reserved2", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&reserved2),
                 sizeof reserved2);
  RegSetValueExA(key, "Provider", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>(lstrlenA(text) + 1));
  RegCloseKey(key);
  return ERROR_SUCCESS;
}
