// The product name on the uninstaller's command line.
#include "uninstaller/UninstallName.h"

#include <gtest/gtest.h>

TEST(UninstallName, FollowsTheProgramsFileName) {
  const struct {
    const char* commandLine;
    const char* name;
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\uninstall.exe Demo", "Demo"},
      {"C:\\WINDOWS\\SYSTEM\\uninstall.exe My Saver", "My Saver"},
      {"C:\\WINDOWS\\SYSTEM\\UNINSTALL.EXE Demo", "Demo"},
      {"C:\\WINDOWS\\SYSTEM\\Uninstall.Exe Demo", "Demo"},
      // A quoted program path leaves its closing quote behind.
      {"\"C:\\Program Files\\Kestrel\\uninstall.exe\" Demo", "Demo"},
      // Leading blanks and control characters go; trailing ones belong to the name.
      {"C:\\uninstall.exe \t\r\n  Demo ", "Demo "},
      {"C:\\uninstall.exeDemo", "Demo"},
      // The first occurrence counts.
      {"C:\\uninstall.exe Demo uninstall.exe", "Demo uninstall.exe"},
      {"C:\\uninstall.exe.d\\uninstall.exe Demo", ".d\\uninstall.exe Demo"},
      {"C:\\uninstall.exe", ""},
      {"C:\\uninstall.exe    ", ""},
      {"\"C:\\uninstall.exe\" \"\"", "\"\""},
      // Without the program's file name the whole command line is the name.
      {"C:\\remove.exe Demo", "C:\\remove.exe Demo"},
      {"uninstall.ex Demo", "uninstall.ex Demo"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(ProductNameFromCommandLine(c.commandLine), c.name);
  }
}

// A name that begins with a blank or a control character is refused too: read from the command
// line, the name begins after the blanks that follow the program's own, so its record could
// never be found again.
TEST(UninstallName, RefusesNamesThatReachOtherKeys) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"Demo", true},   {"My Saver", true}, {"Demo ", true},   {"x", true},
      {"", false},      {" ", false},       {"\t\r\n", false}, {"\\", false},
      {"A\\B", false},  {"Demo\\", false},  {"\"\"", false},   {"\"Demo\"", false},
      {"..\\X", false}, {" Demo", false},   {"\tDemo", false}, {"\001Demo", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.name + "'");
    EXPECT_EQ(IsValidProductName(c.name), c.valid);
  }
}

TEST(UninstallName, RecordLiesInTheUninstallList) {
  EXPECT_EQ(UninstallKeyPathOf("Demo"),
            "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo");
}
