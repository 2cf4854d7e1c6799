// Command lines: the splitting the programs share, setup's switches with their refusals, and
// the seam that hands tests a command line of their own.
#include "routines/routines_CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "framework/Exception.h"

namespace {

using Args = std::vector<std::string>;

// The first token, the program name, is always dropped. Tabs, CR, LF and other control characters
// separate arguments just as blanks do. Quotes are removed and only protect blanks, so a"b c"d
// becomes "ab cd". A backslash before a quote escapes nothing. An unclosed quote runs to the end
// of the line, and "" yields an empty argument.
TEST(RoutinesCommandLine, SplitsOnBlanksAndControlCharactersKeepingQuotedBlanks) {
  const struct {
    const char* commandLine;
    Args arguments;
  } cases[] = {
      {"", {}},
      {"prog", {}},
      {"prog /p\t1234", {"/p", "1234"}},
      {"\"C:\\a b\\prog.scr\"   /s  ", {"/s"}},
      {"prog -s\"C:\\Temp\\\" -c", {"-sC:\\Temp\\", "-c"}},
      {"prog \"two words\"", {"two words"}},
      {"prog -d \"-sC:\\My Build\"", {"-d", "-sC:\\My Build"}},
      {"prog a\"b c\"d e", {"ab cd", "e"}},
      {"prog \"open quote runs to the end", {"open quote runs to the end"}},
      {"prog \"\" x", {"", "x"}},
      {"prog\r\n-c\x01-s", {"-c", "-s"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(SplitArguments(c.commandLine), c.arguments);
  }
}

// The value slots follow the order build, floppies, debug, self-extractor, after reboot, source
// folder, cleanup: -eKit.exe fills slot 3 and -sC:\src fills slot 5. Switch letters match in
// either case. In "-sC:\first -s" the bare last -s leaves the source value empty.
TEST(RoutinesCommandLine, ReadsEverySetupSwitchWithTheRestOfItsArgumentAsValue) {
  using V = TParameterContentArray;
  const struct {
    const char* commandLine;
    TInstallSwitches switches;
    V values;
  } cases[] = {
      {"setup.exe", {}, V{}},
      {"\"C:\\Temp dir\\setup.exe\"   ", {}, V{}},
      {"setup.exe -s\"C:\\My Build\" -c",
       {swSourceDir, swCleanup},
       V{"", "", "", "", "", "C:\\My Build", ""}},
      {"setup.exe -d \"-sC:\\My Build\"",
       {swDebug, swSourceDir},
       V{"", "", "", "", "", "C:\\My Build", ""}},
      {"setup.exe -b -f -d -eKit.exe -r -sC:\\src -c",
       {swBuild, swFloppies, swDebug, swSelfExtractor, swAfterReboot, swSourceDir, swCleanup},
       V{"", "", "", "Kit.exe", "", "C:\\src", ""}},
      {"setup.exe -B -F -D -EKit.exe -R -SC:\\src -C",
       {swBuild, swFloppies, swDebug, swSelfExtractor, swAfterReboot, swSourceDir, swCleanup},
       V{"", "", "", "Kit.exe", "", "C:\\src", ""}},
      // Values that the switch ignores are kept all the same; a repeated switch keeps the last.
      {"setup.exe -bBUILD.INF -cyes",
       {swBuild, swCleanup},
       V{"BUILD.INF", "", "", "", "", "", "yes"}},
      {"setup.exe -sC:\\first -sC:\\second",
       {swSourceDir},
       V{"", "", "", "", "", "C:\\second", ""}},
      {"setup.exe -sC:\\first -s", {swSourceDir}, V{}},
      {"setup.exe -s\"C:\\a;b %TEMP%\\\"",
       {swSourceDir},
       V{"", "", "", "", "", "C:\\a;b %TEMP%\\", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const TSetupCommandLine parsed = ParseSetupCommandLine(c.commandLine);
    EXPECT_FALSE(parsed.invalidArgument.has_value());
    // The parsed set and the expected set are compared through their bit patterns.
    EXPECT_EQ(parsed.switches.Switches.Bits(), c.switches.Bits());
    EXPECT_EQ(parsed.switches.SwitchValues, c.values);
  }
}

// An argument is refused unless it is "-" followed by a known letter. That refuses "s", "/s", a
// lone "-", "--s" and an empty quoted argument. Parsing stops at the first refusal, and its text
// is reported.
TEST(RoutinesCommandLine, RefusesTheWholeLineAtTheFirstArgumentThatIsNoSwitch) {
  const struct {
    const char* commandLine;
    const char* refused;
  } cases[] = {
      {"setup.exe -x", "-x"},
      {"setup.exe -sC:\\src -x -c", "-x"},
      {"setup.exe s", "s"},
      {"setup.exe /s", "/s"},
      {"setup.exe -", "-"},
      {"setup.exe \"\"", ""},
      {"setup.exe -c \"-x y\" -q", "-x y"},
      {"setup.exe --s", "--s"},
      {"setup.exe -sC:\\src c:\\other", "c:\\other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const TSetupCommandLine parsed = ParseSetupCommandLine(c.commandLine);
    ASSERT_TRUE(parsed.invalidArgument.has_value());
    EXPECT_EQ(*parsed.invalidArgument, c.refused);
    // Nothing of the refused line is taken.
    EXPECT_TRUE(parsed.switches.Switches.Empty());
    EXPECT_EQ(parsed.switches.SwitchValues, TParameterContentArray{});
  }
}

TEST(RoutinesCommandLine, RefusalMessagesAreWordForWord) {
  // The "%s" inside the argument must come through Format as literal text and must not be treated
  // as a placeholder.
  const TSetupCommandLine parsed = ParseSetupCommandLine("setup.exe -c -x%s");
  ASSERT_TRUE(parsed.invalidArgument.has_value());
  EXPECT_EQ(Format(InvalidParameterFormat, {*parsed.invalidArgument}),
            "Invalid parameter <-x%s>. Valid command line parameters are: -b (Build), -d (Debug), "
            "-f (Transfer to floppies), -e (Called by self-extractor), -r (After reboot)");
  EXPECT_STREQ(MissingBuildDirectoryMessage,
               "You forgot to pass in the build directory. In Run | Parameters, follow this "
               "format: -d \"-sC:\\My Build\"");
}

// The result is true only when debug is set and the source value is empty or holds only blanks and
// tabs. The order of -s and -d does not matter, and -s without -d never lacks.
TEST(RoutinesCommandLine, ADebugStartNeedsANonBlankSourceFolder) {
  const struct {
    const char* commandLine;
    bool lacks;
  } cases[] = {
      {"setup.exe -d", true},
      {"setup.exe -d -s", true},
      {"setup.exe -d \"-s  \t\"", true},
      {"setup.exe -s -d", true},
      {"setup.exe -d \"-sC:\\My Build\"", false},
      {"setup.exe -D -Sx", false},
      {"setup.exe -s", false},
      {"setup.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(LacksBuildDirectory(ParseSetupCommandLine(c.commandLine).switches), c.lacks);
  }
}

// Overrides nest: when the inner one ends, the outer text is back. When the outer one ends, the
// process's own line returns, which is empty off Windows.
TEST(RoutinesCommandLine, AnOverrideStandsInForTheProcessCommandLineWhileItLives) {
  const std::string own = ProgramCommandLine();
#ifdef _WIN32
  EXPECT_EQ(own, GetCommandLineA());
#else
  EXPECT_EQ(own, "");
#endif
  {
    TCommandLineOverride outer("setup.exe -sC:\\outer");
    EXPECT_EQ(ProgramCommandLine(), "setup.exe -sC:\\outer");
    {
      TCommandLineOverride inner("");
      EXPECT_EQ(ProgramCommandLine(), "");
    }
    // Parsing the override after the inner scope has closed shows that the outer line was restored
    // whole.
    const TSetupCommandLine parsed = ParseSetupCommandLine(ProgramCommandLine());
    EXPECT_EQ(parsed.switches.Value(swSourceDir), "C:\\outer");
  }
  EXPECT_EQ(ProgramCommandLine(), own);
}

}  // namespace
