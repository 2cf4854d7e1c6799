// The preview and the password change.
#include "saver/savPreview.h"

#include <string>

#include "framework/DeviceContext.h"
#include "framework/Exception.h"
#include "framework/Graphics.h"
#include "routines/routines_API.h"
#include "routines/routines_Strings.h"
#include "saver/savInit.h"
#include "saver/savThr.h"

namespace {

constexpr const char* kPreviewClass = "ScreenSaverPreview";

// The preview's area, (0, 0, width, height) of the parent's client area, and its
// slideshow; both belong to RunPreview while it runs.
TRect PreviewRect{};
TSaverThread* PreviewThread = nullptr;

// The Windows 95 password service's entry: provider, owner window, two reserved values.
using TPwdChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);

bool RegisterPreviewClass() {
  WNDCLASSA windowClass{};
  windowClass.style = CS_PARENTDC;
  windowClass.lpfnWndProc = PreviewWndProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kPreviewClass;
  return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Runs the slideshow on dc until the window's message loop ends; returns at once when
// the slideshow cannot start (no readable package).
void ShowSlideshowUntilQuit(HDC dc) {
  TCanvas canvas(dc, false);
  TThreadPtr<TSaverThread> thread;
  try {
    thread = TThread::Run<TSaverThread>(&canvas, PreviewRect);
  } catch (const Exception&) {
    return;
  }
  PreviewThread = thread.get();
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  PreviewThread = nullptr;
  thread.reset();  // stops the thread and waits for its end before the canvas goes
}

}  // namespace

void RunPreview() {
  // The parent belongs to another program and may already be gone.
  RECT client{};
  if (!IsWindow(ParentWindow) || !GetClientRect(ParentWindow, &client)) return;
  if (!RegisterPreviewClass()) return;
  PreviewRect = Rect(0, 0, client.right - client.left, client.bottom - client.top);

  HWND window = CreateWindowExA(
      0, kPreviewClass, "MarlowSaver", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, PreviewRect.Right,
      PreviewRect.Bottom, ParentWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) return;
  {
    const TWindowDC dc(window);
    if (dc.Handle()) ShowSlideshowUntilQuit(dc.Handle());
  }
  if (IsWindow(window)) DestroyWindow(window);
}

LRESULT CALLBACK PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
    case WM_CLOSE:
      PostQuitMessage(0);
      break;
    case WM_PAINT:
      if (PreviewThread != nullptr) PreviewThread->IncludeRect(PreviewRect);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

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
