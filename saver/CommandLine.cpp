// The screen saver's command-line rules.
#include "saver/CommandLine.h"

#include <cctype>

namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

// One argument starting at pos (past any separators); pos ends after it.
std::string NextArgument(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && IsSeparator(line[pos])) ++pos;
  std::string argument;
  bool quoted = false;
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

}  // namespace

std::vector<std::string> SplitArguments(std::string_view commandLine) {
  std::size_t pos = 0;
  NextArgument(commandLine, pos);  // the program's own name
  std::vector<std::string> arguments;
  for (;;) {
    while (pos < commandLine.size() && IsSeparator(commandLine[pos])) ++pos;
    if (pos >= commandLine.size()) break;
    arguments.push_back(NextArgument(commandLine, pos));
  }
  return arguments;
}

TStartup ChooseSaverMode(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {modeSettings, false};
  const std::string& first = arguments[0];
  const char decisive = first.size() >= 2
                            ? static_cast<char>(std::toupper(static_cast<unsigned char>(first[1])))
                            : '\0';
  const bool hasSecond = arguments.size() >= 2;
  switch (decisive) {
    case 'C':
      return {modeConfigure, false};
    case 'A':
      if (hasSecond) return {modeChangePassword, true};
      break;
    case 'P':
      if (hasSecond) return {modePreview, true};
      break;
    default:
      break;
  }
  return {modeFullScreen, false};
}

std::uint32_t ParseWindowHandle(std::string_view text) {
  if (text.empty() || text.size() > 10) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}
