// Command lines as our programs read them: the raw line split into arguments (shared by the
// screen saver and setup), setup's switches, and the raw line itself behind a seam so that
// tests running in-process read a line of their own instead of the test runner's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Types.h"

// The arguments after the program's name in a raw command line: separated by blanks and
// control characters; double quotes group blanks into an argument and are removed
// ('-s"C:\Temp\" -c' gives '-sC:\Temp\' and '-c').
std::vector<std::string> SplitArguments(std::string_view commandLine);

// ---- setup's switches

// In this order; SwitchValues is indexed by the same order.
enum TInstallSwitch : std::uint8_t {
  swBuild,          // -b: build from BUILD.INF
  swFloppies,       // -f: transfer the install onto floppy disks
  swDebug,          // -d: started from a development environment
  swSelfExtractor,  // -e<file>: the archive lies inside that self-extracting program
  swAfterReboot,    // -r: finish an install after a restart
  swSourceDir,      // -s<folder>: the source folder
  swCleanup,        // -c: remove the unpacked setup files at the end
};
inline constexpr std::size_t InstallSwitchCount = 7;

using TInstallSwitches = TSet<TInstallSwitch>;
using TParameterContentArray = std::array<std::string, InstallSwitchCount>;

// The switches given and the text that followed each switch's letter.
struct TSetupSwitches {
  TInstallSwitches Switches;
  TParameterContentArray SwitchValues;

  bool Has(TInstallSwitch which) const { return Switches.Contains(which); }
  const std::string& Value(TInstallSwitch which) const { return SwitchValues[which]; }
};

// What setup's command line holds: the switches, or the first argument that is none.
struct TSetupCommandLine {
  TSetupSwitches switches;  // nothing given and every value empty when an argument is refused
  std::optional<std::string> invalidArgument;
};

// Raised (as the install engine's translated exception) with the refused argument.
inline constexpr char InvalidParameterFormat[] =
    "Invalid parameter <%s>. Valid command line parameters are: -b (Build), -d (Debug), -f "
    "(Transfer to floppies), -e (Called by self-extractor), -r (After reboot)";
// Raised when a debug start names no build folder (LacksBuildDirectory).
inline constexpr char MissingBuildDirectoryMessage[] =
    "You forgot to pass in the build directory. In Run | Parameters, follow this format: -d "
    "\"-sC:\\My Build\"";

// Reads setup's raw command line. Every argument must be "-" followed by one of the letters
// b f d e r s c in either case; the rest of the argument is that switch's value (a repeated
// switch keeps its last value). The first argument that is not such a switch (a lone "-", a
// missing "-", an unknown letter, an empty quoted argument) refuses the whole line.
TSetupCommandLine ParseSetupCommandLine(std::string_view commandLine);

// A debug start (-d) whose source folder (-s) is missing or blank.
bool LacksBuildDirectory(const TSetupSwitches& switches);

// ---- the program's own command line

// The raw command line of this process (GetCommandLineA on Windows; empty elsewhere), or the
// line a TCommandLineOverride holds while one exists.
std::string ProgramCommandLine();

// While it lives, ProgramCommandLine answers commandLine; the previous answer comes back when
// it goes. For tests: create and destroy on one thread, innermost first.
class TCommandLineOverride {
 public:
  explicit TCommandLineOverride(std::string commandLine);
  ~TCommandLineOverride();
  TCommandLineOverride(const TCommandLineOverride&) = delete;
  TCommandLineOverride& operator=(const TCommandLineOverride&) = delete;

 private:
  std::optional<std::string> previous_;
};
