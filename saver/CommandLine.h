// The screen saver's command line: the start-up mode its arguments choose (split by
// SplitArguments, routines_CommandLine). Portable, so the rules are tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Start-up modes, numbered as the program has always numbered them.
enum TSaverMode : std::uint8_t {
  modeSettings = 1,   // started without arguments
  modeConfigure = 2,  // the settings switch
  modeFullScreen = 3,
  modePreview = 4,
  modeChangePassword = 5,
};

// What the arguments choose: the first argument, upper-cased, loses its first
// character whatever it is; the next character decides ("C" settings switch, "A"
// password change and "P" preview when a second argument follows, anything else
// full screen). No argument at all opens the settings.
struct TStartup {
  TSaverMode mode;
  bool readsParentWindow;  // preview and password change take a window handle
};
TStartup ChooseSaverMode(const std::vector<std::string>& arguments);

// A window handle written as a decimal number ("1234"), as Windows passes it;
// 0 when the text is not such a number or does not fit a handle's 32 bits.
std::uint32_t ParseWindowHandle(std::string_view text);
