// The start-up switches: which mode a command line chooses.
#include "saver/CommandLine.h"

#include <gtest/gtest.h>

#include "routines/routines_CommandLine.h"

namespace {

// The switch letter is read with "/", with "-" or bare, and in either case. No argument gives
// settings mode, and unknown letters fall back to full screen. "/p" and "/a" become preview and
// password change only when a handle follows, and only those read a parent window. A handle joined
// to "/c" by a colon does not.
TEST(SaverCommandLine, ChoosesTheModeOfEachSwitch) {
  struct Case {
    const char* commandLine;
    TSaverMode mode;
    bool readsParent;
  } cases[] = {
      {"kestrel.scr", modeSettings, false},
      {"kestrel.scr   ", modeSettings, false},
      {"kestrel.scr /s", modeFullScreen, false},
      {"kestrel.scr -S", modeFullScreen, false},
      {"kestrel.scr x", modeFullScreen, false},
      {"kestrel.scr s", modeFullScreen, false},
      {"kestrel.scr /x", modeFullScreen, false},
      {"kestrel.scr /c", modeConfigure, false},
      {"kestrel.scr /C", modeConfigure, false},
      {"kestrel.scr /c:1234", modeConfigure, false},
      {"kestrel.scr /C:1234", modeConfigure, false},
      {"kestrel.scr xc", modeConfigure, false},
      {"kestrel.scr /p", modeFullScreen, false},
      {"kestrel.scr /p 1234", modePreview, true},
      {"kestrel.scr /P abc", modePreview, true},
      {"kestrel.scr /a", modeFullScreen, false},
      {"kestrel.scr /a 1234", modeChangePassword, true},
      {"kestrel.scr -A 77", modeChangePassword, true},
      {"\"C:\\Program Files\\my saver.scr\" /p 99", modePreview, true},
  };
  // SplitArguments keeps a quoted program path with spaces as one argument, so "/p 99" still lines
  // up behind it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const TStartup startup = ChooseSaverMode(SplitArguments(c.commandLine));
    EXPECT_EQ(startup.mode, c.mode);
    EXPECT_EQ(startup.readsParentWindow, c.readsParent);
  }
}

// Anything other than plain decimal digits gives 0, including a sign, a hex prefix and empty text.
// So does any value above 4294967295, which makes 0 from "0" indistinguishable from a refusal.
TEST(SaverCommandLine, ReadsOnlyDecimalHandlesThatFit) {
  struct Case {
    const char* text;
    std::uint32_t handle;
  } cases[] = {
      {"1234", 1234},    {"0", 0},           {"4294967295", 4294967295u},
      {"4294967296", 0}, {"99999999999", 0}, {"abc", 0},
      {"12ab", 0},       {"-5", 0},          {"", 0},
      {"+7", 0},         {"0x10", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseWindowHandle(c.text), c.handle);
  }
}

}  // namespace
