// kestrel.scr: reads the start-up mode, then runs the full-screen window, the
// settings dialog, the preview or the password change, and ends.
#include <windows.h>

#include "framework/Application.h"
#include "saver/SaverConf.h"
#include "saver/savInit.h"
#include "saver/savPreview.h"
#include "saver/savRun.h"

namespace {

void RunSettings() {
  Application->CreateForm<TSaverConfigForm>();
  Application->Run();
}

void RunFullScreen() {
  Application->CreateForm<TfrmFullScreen>();
  Application->Run();
  if (SavedForegroundWindow != nullptr) SetForegroundWindow(SavedForegroundWindow);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ParseSaverMode();
  try {
    Application->Initialize();
    switch (SaverMode) {
      case modeFullScreen:
        RunFullScreen();
        break;
      case modeSettings:
      case modeConfigure:
        RunSettings();
        break;
      case modePreview:
        if (ParentWindow != nullptr) RunPreview();
        break;
      case modeChangePassword:
        if (ParentWindow != nullptr) ChangePassword();
        break;
    }
  } catch (const Exception& e) {
    Application->ShowException(e);
    return 1;
  }
  return 0;
}
