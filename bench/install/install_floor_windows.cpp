// The install benchmark's floor with setup's windows: the least a program can do that shows
// the windows setup shows until its last file is in place, made with plain Win32 calls and none
// of setup's own code. A full-screen backdrop painted in 256 bands with a shadowed banner; a
// status window of four windows; a copy window of 21 windows (seven panels, ten labels, two
// progress bars and a button) whose bars and file name follow the bare inflate of every entry
// of the archive, repainted at most every 25 ms with messages handled every 20 ms, as setup
// does. Ends with 0 when all went well, 1 otherwise.
//   install_floor_windows ARCHIVE FOLDER
#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <string>

#include "bench/BareInflate.h"

namespace {

constexpr DWORD kRepaintInterval = 25;  // ms, as setup's copy window
constexpr DWORD kPumpInterval = 20;     // ms, as setup's extraction

HFONT g_bannerFont;
HFONT g_dialogFont;

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void PaintBackdrop(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  for (int band = 0; band < 256; ++band) {
    const RECT r = {0, client.bottom * band / 256, client.right, client.bottom * (band + 1) / 256};
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255 - band));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, g_bannerFont);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutA(dc, 23, 17, "BENCH", 5);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutA(dc, 20, 14, "BENCH", 5);
  SelectObject(dc, old);
  EndPaint(window, &paint);
}

LRESULT CALLBACK BackdropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintBackdrop(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND Child(HWND parent, const char* windowClass, const char* text, DWORD style, int x, int y,
           int width, int height) {
  HWND child = CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                               height, parent, nullptr, nullptr, nullptr);
  SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(g_dialogFont), FALSE);
  return child;
}

HWND ShowStatusWindow(HWND owner, int screenWidth, int screenHeight) {
  HWND status = CreateWindowExA(0, "FloorDialog", "InstallStatusForm", WS_POPUP | WS_BORDER,
                                (screenWidth - 430) / 2, (screenHeight - 60) / 2, 430, 60, owner,
                                nullptr, nullptr, nullptr);
  HWND back = Child(status, "STATIC", "", SS_SUNKEN, 0, 0, 428, 58);
  HWND message = Child(back, "STATIC", "", 0, 50, 1, 377, 56);
  Child(message, "STATIC", "Reading the installation files", 0, 5, 5, 367, 46);
  ShowWindow(status, SW_SHOW);
  RedrawWindow(status, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpMessages();
  return status;
}

struct TCopyWindow {
  HWND Window, FileName, FileBar, TotalBar;
};

TCopyWindow ShowCopyWindow(HWND owner) {
  TCopyWindow copy{};
  copy.Window = CreateWindowExA(WS_EX_DLGMODALFRAME, "FloorDialog", "Copying installation files",
                                WS_POPUP | WS_CAPTION | WS_DLGFRAME, 275, 405, 472, 145, owner,
                                nullptr, nullptr, nullptr);
  HWND all = Child(copy.Window, "STATIC", "", SS_SUNKEN, 0, 0, 466, 119);
  Child(all, "STATIC", "", 0, 1, 1, 56, 117);
  HWND buttons = Child(all, "STATIC", "", 0, 368, 1, 97, 117);
  Child(buttons, "BUTTON", "Cancel", BS_PUSHBUTTON, 4, 24, 89, 25);
  HWND body = Child(all, "STATIC", "", 0, 57, 1, 311, 117);
  Child(body, "STATIC", "Processing", 0, 5, 5, 301, 14);
  Child(body, "STATIC", "", 0, 5, 19, 301, 3);
  HWND file = Child(body, "STATIC", "", SS_SUNKEN, 5, 22, 301, 25);
  Child(file, "STATIC", "", 0, 4, 4, 10, 17);
  Child(file, "STATIC", "", 0, 287, 4, 10, 17);
  copy.FileName = Child(file, "STATIC", "---", 0, 14, 4, 273, 17);
  Child(body, "STATIC", "", 0, 5, 47, 301, 3);
  const char* captions[] = {"File progress", "Total progress"};
  HWND* bars[] = {&copy.FileBar, &copy.TotalBar};
  for (int row = 0; row < 2; ++row) {
    HWND panel = Child(body, "STATIC", "", 0, 5, 50 + 32 * row, 301, 32);
    *bars[row] = Child(panel, PROGRESS_CLASSA, "", 0, 120, 5, 176, 22);
    Child(panel, "STATIC", "", 0, 110, 5, 10, 22);
    Child(panel, "STATIC", captions[row], SS_RIGHT, 5, 5, 105, 22);
  }
  ShowWindow(copy.Window, SW_SHOW);
  UpdateWindow(copy.Window);
  return copy;
}

// Shows each block's progress in the copy window and handles messages, each at most as often
// as setup does; a new file and a file's last block are always shown.
class TCopyProgress {
 public:
  explicit TCopyProgress(const TCopyWindow& copy) : copy_(copy) {}

  void operator()(const TInflateProgress& progress) {
    const DWORD now = GetTickCount();
    const bool newFile = progress.FileName != fileName_;
    if (newFile || progress.FilePercent == 100 ||
        (progress.TotalPercent != shownTotal_ && now - shownAt_ >= kRepaintInterval)) {
      if (newFile) SetWindowTextA(copy_.FileName, progress.FileName.c_str());
      SendMessageA(copy_.FileBar, PBM_SETPOS, progress.FilePercent, 0);
      SendMessageA(copy_.TotalBar, PBM_SETPOS, progress.TotalPercent, 0);
      fileName_ = progress.FileName;
      shownTotal_ = progress.TotalPercent;
      shownAt_ = now;
    }
    if (now - pumpedAt_ >= kPumpInterval) {
      pumpedAt_ = now;
      PumpMessages();
    }
  }

 private:
  TCopyWindow copy_;
  std::string fileName_;
  int shownTotal_ = -1;
  DWORD shownAt_ = 0, pumpedAt_ = 0;
};

bool RegisterClasses(HINSTANCE instance) {
  WNDCLASSA backdrop = {};
  backdrop.lpfnWndProc = BackdropProc;
  backdrop.hInstance = instance;
  backdrop.hCursor = LoadCursor(nullptr, IDC_ARROW);
  backdrop.lpszClassName = "FloorBackdrop";
  WNDCLASSA dialog = backdrop;
  dialog.lpfnWndProc = DefWindowProcA;
  dialog.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  dialog.lpszClassName = "FloorDialog";
  return RegisterClassA(&backdrop) != 0 && RegisterClassA(&dialog) != 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc != 3) return 1;
  const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  if (!InitCommonControlsEx(&controls) || !RegisterClasses(instance)) return 1;
  g_bannerFont =
      CreateFontA(-28, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  g_dialogFont = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                             0, "Arial");
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  HWND backdrop = CreateWindowExA(0, "FloorBackdrop", "Setup", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                  height, nullptr, nullptr, instance, nullptr);
  if (backdrop == nullptr) return 1;
  UpdateWindow(backdrop);
  PumpMessages();
  HWND status = ShowStatusWindow(backdrop, width, height);
  const TCopyWindow copy = ShowCopyWindow(backdrop);
  DestroyWindow(status);
  PumpMessages();
  int code = 0;
  try {
    InflateArchiveEntries(__argv[1], __argv[2], TCopyProgress(copy));
  } catch (const std::exception&) {
    code = 1;
  }
  DestroyWindow(copy.Window);
  DestroyWindow(backdrop);
  return code;
}
