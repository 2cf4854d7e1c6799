// Replaces a destination that it holds open itself, as an install does when another program
// has the file in use: prints the name the new file was written under, whether a restart is
// wanted and the WININIT.INI line for the file, then lets the file go. The argument is the
// folder to work in.
#include <windows.h>

#include <cstdio>
#include <string>

#include "framework/Application.h"
#include "framework/FormLoader.h"
#include "routines/routines_API.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), file);
  return std::fclose(file) == 0;
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = SplitArguments(GetCommandLineA());
  if (arguments.empty()) return 2;
  const std::string folder = arguments[0];
  CreateDirectoryA(folder.c_str(), nullptr);
  RegisterEngineTestClasses();
  Application->Initialize();
  TForm* main = Application->CreateForm<TForm>();
  LoadFormDescription(*main,
                      "object Main: TForm\n"
                      "object Install: TInstall end\n"
                      "object App: TInstallFile Container = Install FileName = 'app.exe' end\n"
                      "end\n",
                      "Main");
  TrackingKeyPath = GlobalInstall->FindOrRegisterInstallKey(true);
  auto* file = static_cast<TCustomInstallFile*>(main->FindComponent("App"));
  file->SetDestDirType(nullptr);
  file->SetDestDir(folder);
  const std::string old = folder + "\\app.exe";
  if (!WriteText(old, "old bytes")) return 3;
  HANDLE held = CreateFileA(old.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 4;
  try {
    file->ReplaceLockedFile();
    std::printf("name %s\n", file->DestName().c_str());
    if (!WriteText(file->GetDestinationPath(), "new bytes")) return 5;
    file->AfterExtract();
  } catch (const Exception& e) {
    std::printf("failed %s\n", e.Message().c_str());
    return 6;
  }
  CloseHandle(held);
  char line[MAX_PATH * 2] = {};
  const std::string wininit = GetWindowsDir() + "\\WININIT.INI";
  GetPrivateProfileStringA("Rename", GetShortPath(old).c_str(), "", line, sizeof line,
                           wininit.c_str());
  std::printf("reboot %d\nafter %s\nwininit %s\n", GlobalInstall->Reboot ? 1 : 0,
              file->DestName().c_str(), line);
  return 0;
}
