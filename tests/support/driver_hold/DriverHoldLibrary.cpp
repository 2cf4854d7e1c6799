// The hold as a library that a test loads into a program under test: loading it installs the
// hold in that program, for the rest of its life.
#include <windows.h>

#include "tests/support/driver_hold/DriverHold.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return driverhold::Install() ? TRUE : FALSE;
  return TRUE;
}
