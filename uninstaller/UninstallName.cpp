// The product name on the uninstaller's command line, and which names may be removed.
#include "uninstaller/UninstallName.h"

#include <algorithm>

#include "routines/routines_Strings.h"

namespace {

const char kProgramFileName[] = "uninstall.exe";
const char kUninstallListKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the program's file name ends in commandLine, compared without regard to case; npos
// when it does not occur.
std::size_t EndOfProgramName(std::string_view commandLine) {
  const std::string_view wanted(kProgramFileName);
  const auto found = std::search(commandLine.begin(), commandLine.end(), wanted.begin(),
                                 wanted.end(), [](char a, char b) { return LowerAscii(a) == b; });
  if (found == commandLine.end()) return std::string_view::npos;
  return static_cast<std::size_t>(found - commandLine.begin()) + wanted.size();
}

}  // namespace

std::string ProductNameFromCommandLine(std::string_view commandLine) {
  std::size_t begin = EndOfProgramName(commandLine);
  if (begin == std::string_view::npos) return std::string(commandLine);
  // Windows quotes a program path that holds blanks; its closing quote is not the name's.
  if (begin < commandLine.size() && commandLine[begin] == '"') ++begin;
  while (begin < commandLine.size() && IsBlankChar(commandLine[begin])) ++begin;
  return std::string(commandLine.substr(begin));
}

bool IsValidProductName(std::string_view name) {
  return !name.empty() && !IsBlankChar(name.front()) &&
         name.find_first_of("\\\"") == std::string_view::npos;
}

std::string UninstallKeyPathOf(std::string_view name) {
  return std::string(kUninstallListKey) + std::string(name);
}
