// The preview and the password change.
#include "saver/savPreview.h"

#include <windows.h>

#include <string>

#include "routines/routines_API.h"
#include "routines/routines_Strings.h"
#include "saver/savInit.h"

namespace {

// The Windows 95 password service's entry: provider, owner window, two reserved values.
using TPwdChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);

}  // namespace

void ChangePassword() {
  // Loaded by its full path in the system directory, never through the search path.
  const std::string path = AddTrailingBackslash(GetSystemDir()) + "MPR.DLL";
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) return;
  auto change = reinterpret_cast<TPwdChangePassword>(
      reinterpret_cast<void*>(GetProcAddress(library, "PwdChangePasswordA")));
  if (change != nullptr) change("SCRSAVE", ParentWindow, 0, 0);
  FreeLibrary(library);
}
