// The install benchmark's floor: the least a program can do that shows a window while it
// installs. It shows one full-screen window, extracts every entry of an archive with the bare
// zlib loop into a folder and ends; exit code 0 when all went well, 1 otherwise.
//   install_floor ARCHIVE FOLDER
#include <windows.h>

#include <exception>
#include <string>

#include "bench/BareInflate.h"

namespace {

LRESULT CALLBACK FloorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Handles what the window was sent, so that it is painted and answers while the files come.
void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc != 3) return 1;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = FloorWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_DESKTOP + 1);
  windowClass.lpszClassName = "InstallFloor";
  if (RegisterClassA(&windowClass) == 0) return 1;
  HWND window = CreateWindowExA(0, "InstallFloor", "Floor", WS_POPUP | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  UpdateWindow(window);
  PumpMessages();
  int code = 0;
  try {
    InflateArchiveEntries(__argv[1], __argv[2]);
  } catch (const std::exception&) {
    code = 1;
  }
  DestroyWindow(window);
  return code;
}
