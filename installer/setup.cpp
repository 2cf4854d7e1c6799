// setup.exe: the installer. Streaming its window in creates every install component; the
// install object then reads the command line and runs the install on the window's first
// activation, and ends the program with the install's exit code.
#include <windows.h>

#include "framework/Application.h"
#include "installer/SetupMain.h"
#include "installer/dialogs/dlg_Startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    StartSetupDialogs();
    Application->Initialize();
    Application->CreateForm<TSetupMainForm>();
    Application->Run();
  } catch (const Exception& e) {
    // A failure while the window is made (the command line, most often): no message loop
    // runs yet, so nothing else would tell the user.
    Application->ShowException(e);
    return 1;
  }
  return Application->ExitCode();
}
