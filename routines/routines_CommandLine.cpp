// Command lines: splitting, setup's switches and the seam over the process's own line.
#include "routines/routines_CommandLine.h"

#include <algorithm>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Every byte up to and including the space separates, so tabs and control characters do too; the
// unsigned cast keeps bytes above 127 from counting.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

// One argument starting at pos (past any separators); pos ends after it.
std::string NextArgument(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && IsSeparator(line[pos])) ++pos;
  std::string argument;
  bool quoted = false;
  // Inside quotes separators belong to the argument, so '-s"C:\My Build"' gives '-sC:\My Build'; a
  // quote left open runs to the end of the line.
  while (pos < line.size() && (quoted || !IsSeparator(line[pos]))) {
    if (line[pos] == '"') {
      quoted = !quoted;
    } else {
      argument += line[pos];
    }
    ++pos;
  }
  return argument;
}

std::optional<TInstallSwitch> SwitchOfLetter(char letter) {
  switch (letter) {
    case 'b':
    case 'B':
      return swBuild;
    case 'f':
    case 'F':
      return swFloppies;
    case 'd':
    case 'D':
      return swDebug;
    case 'e':
    case 'E':
      return swSelfExtractor;
    case 'r':
    case 'R':
      return swAfterReboot;
    case 's':
    case 'S':
      return swSourceDir;
    case 'c':
    case 'C':
      return swCleanup;
    default:
      return std::nullopt;
  }
}

// The override in force, if any; only tests set it.
std::optional<std::string>& CommandLineOverride() {
  static std::optional<std::string> line;
  return line;
}

}  // namespace

std::vector<std::string> SplitArguments(std::string_view commandLine) {
  std::size_t pos = 0;
  // Skipped like any argument, so a quoted name such as '"C:\Set up\setup.exe" -b' is passed over
  // whole.
  NextArgument(commandLine, pos);  // the program's own name
  std::vector<std::string> arguments;
  for (;;) {
    while (pos < commandLine.size() && IsSeparator(commandLine[pos])) ++pos;
    // Skipping separators first keeps trailing blanks from adding an empty argument; an empty '""'
    // still yields one.
    if (pos >= commandLine.size()) break;
    arguments.push_back(NextArgument(commandLine, pos));
  }
  return arguments;
}

TSetupCommandLine ParseSetupCommandLine(std::string_view commandLine) {
  TSetupCommandLine result;
  for (std::string& argument : SplitArguments(commandLine)) {
    const std::optional<TInstallSwitch> which =
        argument.size() >= 2 && argument[0] == '-' ? SwitchOfLetter(argument[1]) : std::nullopt;
    if (!which) {
      // Cleared so that a refused line reports no switches, not those read before it.
      result.switches = TSetupSwitches{};
      result.invalidArgument = std::move(argument);
      return result;
    }
    result.switches.Switches.Include(*which);
    // Assigned, not appended, so a repeated switch keeps its last text; "-sC:\X" stores "C:\X".
    result.switches.SwitchValues[*which] = argument.substr(2);
  }
  return result;
}

bool LacksBuildDirectory(const TSetupSwitches& switches) {
  if (!switches.Has(swDebug)) return false;
  const std::string& folder = switches.Value(swSourceDir);
  // all_of is true on an empty string, so "-s" alone counts as blank.
  return !switches.Has(swSourceDir) || std::all_of(folder.begin(), folder.end(), IsSeparator);
}

std::string ProgramCommandLine() {
  if (const std::optional<std::string>& line = CommandLineOverride()) return *line;
#ifdef _WIN32
  const char* line = GetCommandLineA();
  return line ? std::string(line) : std::string();
#else
  return std::string();
#endif
}

TCommandLineOverride::TCommandLineOverride(std::string commandLine)
    : previous_(std::exchange(CommandLineOverride(), std::move(commandLine))) {}

TCommandLineOverride::~TCommandLineOverride() { CommandLineOverride() = std::move(previous_); }
