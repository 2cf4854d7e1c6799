// Start-up of the screen saver: reads the raw command line into the start-up mode.
#include "saver/savInit.h"

#include <string>
#include <vector>

#include "routines/routines_CommandLine.h"

TSaverMode SaverMode = modeSettings;
HWND ParentWindow = nullptr;
HWND SavedForegroundWindow = nullptr;

namespace {

std::vector<std::string> ProgramArguments() { return SplitArguments(ProgramCommandLine()); }

}  // namespace

void ReadParentWindow() {
  const std::vector<std::string> arguments = ProgramArguments();
  // With fewer than two arguments the handle stays 0, so ParentWindow ends up null.
  const std::uint32_t handle = arguments.size() >= 2 ? ParseWindowHandle(arguments[1]) : 0;
  // Widened through uintptr_t so the 32-bit value fills a pointer-sized handle.
  ParentWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

void ParseSaverMode() {
  // Both handles are cleared first, so a second call leaves no handle from an earlier one.
  SavedForegroundWindow = nullptr;
  ParentWindow = nullptr;
  const TStartup startup = ChooseSaverMode(ProgramArguments());
  SaverMode = startup.mode;
  if (startup.readsParentWindow) ReadParentWindow();
  // Taken before any window exists, so the full-screen run can give the foreground back when it
  // ends.
  if (SaverMode == modeFullScreen) SavedForegroundWindow = GetForegroundWindow();
}
