// The screen saver's command-line rules.
#include "saver/CommandLine.h"

#include <cctype>

TStartup ChooseSaverMode(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {modeSettings, false};
  const std::string& first = arguments[0];
  // The first character is skipped whatever it is, so "/p" and "-p" choose alike; a one-character
  // argument gives '\0' and so full screen.
  const char decisive = first.size() >= 2
                            ? static_cast<char>(std::toupper(static_cast<unsigned char>(first[1])))
                            : '\0';
  const bool hasSecond = arguments.size() >= 2;
  switch (decisive) {
    case 'C':
      return {modeConfigure, false};
    case 'A':
      // Without the window-handle argument, "/a" and "/p" fall through to full screen, as any
      // other letter does.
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
  // Up to ten digits cannot overflow the 64-bit accumulator; "4294967296" still passes this test
  // and is refused by the range check below.
  if (text.empty() || text.size() > 10) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}
