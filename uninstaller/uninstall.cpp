// uninstall.exe: started with the name of an installed product, shows the window that removes
// it; without a usable name it says so and ends.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "framework/Application.h"
#include "uninstaller/UnInstallMain.h"
#include "uninstaller/UninstallMessages.h"
#include "uninstaller/UninstallName.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    Application->Initialize();
    if (__argc < 2) {
      ShowUninstallError(kRemoveFromControlPanel);
      return 0;
    }
    // An empty name would make the record's key the whole list of installed programs.
    const std::string name = ProductNameFromCommandLine(GetCommandLineA());
    if (!IsValidProductName(name)) {
      ShowUninstallError(Format(kInvalidProductName, {name}));
      return 0;
    }
    Application->CreateForm<TUnInstallMainForm>();
    Application->Run();
  } catch (const Exception& e) {
    Application->ShowException(e);
    return 1;
  }
  return 0;
}
