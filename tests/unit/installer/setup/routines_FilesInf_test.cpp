// What the setup window takes from files.inf: the three entries and the product name, the
// refusals that leave everything unfilled, and the screen saver's short names.
#include "installer/routines_FilesInf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Blank and whitespace-only lines are skipped, and each kept line loses its leading and trailing
// blanks and control characters, such as the "\r" and tab here. Only the first three kept lines
// fill entries, but files.lines keeps every kept line: index 0 .scr, 1 .vpk, 2 uninstall.exe, 3
// extra.txt.
TEST(FilesInf, FillsTheThreeEntriesAndTheProductName) {
  const TFilesInfReading read = ReadFilesInf({
      "  C:\\Build\\Flowers.scr\r",
      "",
      "\t",
      "C:\\Build\\Flowers.vpk  ",
      "C:\\Build\\Tools\\uninstall.exe",
      "C:\\Build\\extra.txt",
  });
  // A good reading has a null refusal and a filled files; RefusesWithoutFillingAnything checks the
  // opposite pairing.
  ASSERT_EQ(read.refusal, nullptr);
  ASSERT_TRUE(read.files.has_value());
  const TFilesInf& files = *read.files;
  EXPECT_EQ(files.lines, (Lines{"C:\\Build\\Flowers.scr", "C:\\Build\\Flowers.vpk",
                                "C:\\Build\\Tools\\uninstall.exe", "C:\\Build\\extra.txt"}));
  EXPECT_EQ(files.screenSaver.FileName, "Flowers.scr");
  EXPECT_EQ(files.screenSaver.IncludeFromDir, "C:\\Build\\");
  EXPECT_EQ(files.secondFile.FileName, "Flowers.vpk");
  EXPECT_EQ(files.secondFile.IncludeFromDir, "C:\\Build\\");
  EXPECT_EQ(files.uninstaller.FileName, "uninstall.exe");
  EXPECT_EQ(files.uninstaller.IncludeFromDir, "C:\\Build\\Tools\\");
  // The product name is the first file's name without its ".scr": "Flowers.scr" gives "Flowers".
  EXPECT_EQ(files.productName, "Flowers");
}

// A forward slash counts as a separator, a "\\srv\kit\" prefix stays whole in the folder, and a
// line without any separator has an empty folder. Blanks inside a name are kept, so "My Waves.scr"
// names the product "My Waves".
TEST(FilesInf, ALineWithoutFolderOrWithBlanksInsideKeepsThem) {
  const TFilesInfReading read =
      ReadFilesInf({"My Waves.scr", "D:/Kit/My Waves.vpk", "\\\\srv\\kit\\uninstall.exe"});
  ASSERT_TRUE(read.files.has_value());
  EXPECT_EQ(read.files->screenSaver.FileName, "My Waves.scr");
  EXPECT_EQ(read.files->screenSaver.IncludeFromDir, "");
  EXPECT_EQ(read.files->secondFile.IncludeFromDir, "D:/Kit/");
  EXPECT_EQ(read.files->uninstaller.IncludeFromDir, "\\\\srv\\kit\\");
  EXPECT_EQ(read.files->productName, "My Waves");
}

// The first six cases refuse the set of lines: fewer than three non-blank lines, or a line with no
// file name after its folder or drive. The rest refuse the product name taken from the first line:
// empty, too short to hold ".scr", blank, starting with a blank or tab, or holding a quote.
TEST(FilesInf, RefusesWithoutFillingAnything) {
  const struct {
    const char* what;
    Lines lines;
    const char* message;
  } cases[] = {
      {"an empty file", {}, "There is no files to install"},
      {"blank lines only", {"", "  ", "\t\r"}, "There is no files to install"},
      {"two lines", {"C:\\a\\k.scr", "C:\\a\\k.vpk"}, "There is no files to install"},
      {"two lines and blank ones",
       {"C:\\a\\k.scr", " ", "C:\\a\\k.vpk", ""},
       "There is no files to install"},
      {"a line that names a folder only",
       {"C:\\a\\k.scr", "C:\\a\\", "C:\\a\\uninstall.exe"},
       "There is no files to install"},
      {"a line that names a drive only",
       {"C:\\a\\k.scr", "C:\\a\\k.vpk", "C:"},
       "There is no files to install"},
      {"a name of four characters",
       {"C:\\a\\.scr", "C:\\a\\k.vpk", "C:\\a\\uninstall.exe"},
       "The first file in files.inf does not give the product a name"},
      {"a name of three characters",
       {"C:\\a\\scr", "C:\\a\\k.vpk", "C:\\a\\uninstall.exe"},
       "The first file in files.inf does not give the product a name"},
      {"a blank name",
       {"C:\\a\\   .scr", "C:\\a\\k.vpk", "C:\\a\\uninstall.exe"},
       "The first file in files.inf does not give the product a name"},
      {"a name beginning with a blank",
       {"C:\\a\\ k.scr", "C:\\a\\k.vpk", "C:\\a\\uninstall.exe"},
       "The first file in files.inf does not give the product a name"},
      {"a name beginning with a tab",
       {"C:\\a\\\tk.scr", "C:\\a\\k.vpk", "C:\\a\\uninstall.exe"},
       "The first file in files.inf does not give the product a name"},
      {"a name with a quote",
       {"C:\\a\\k\"x.scr", "C:\\a\\k.vpk", "C:\\a\\uninstall.exe"},
       "The first file in files.inf does not give the product a name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TFilesInfReading read = ReadFilesInf(c.lines);
    // Refusal and files never come together: whenever a message is returned, the files optional
    // stays empty.
    EXPECT_FALSE(read.files.has_value());
    ASSERT_NE(read.refusal, nullptr);
    EXPECT_STREQ(read.refusal, c.message);
  }
  // ReadFilesInf is handed lines and cannot see a missing file itself, so this message is exported
  // for the code that opens files.inf.
  EXPECT_STREQ(FilesInfNotFoundMessage, "files.inf file not found");
}

// As the cases show, blanks and control characters are removed first. A remaining name of six
// characters or more keeps its first six and gets "~1", while "Waves" (five) stays whole. Example:
// "A very long screen saver name" becomes "Averylongscreensavername", then "Averyl~1".
// ShortSaverName appends ".scr", even to an empty name.
TEST(FilesInf, ShortNamesAsFirstMade) {
  const struct {
    const char* base;
    const char* shortName;
    const char* saverName;
  } cases[] = {
      {"Flowers", "Flower~1", "Flower~1.scr"},
      {"Waves", "Waves", "Waves.scr"},
      {"Planet", "Planet~1", "Planet~1.scr"},
      {"My Waves", "MyWave~1", "MyWave~1.scr"},
      {" a\tb\x01"
       "c d e f g",
       "abcdef~1", "abcdef~1.scr"},
      {"kestrel", "kestre~1", "kestre~1.scr"},
      {"A very long screen saver name", "Averyl~1", "Averyl~1.scr"},
      {"     ", "", ".scr"},
      {"", "", ".scr"},
      {"\xC4pfelbaum", "\xC4pfelb~1", "\xC4pfelb~1.scr"},  // codes above 127 are characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(MakeShortName(c.base), c.shortName);
    EXPECT_EQ(ShortSaverName(c.base), c.saverName);
  }
}

// The result is the part of the installed file's short path after its last backslash. With no
// path, or with a path ending in a separator, the made name passed in is returned instead.
TEST(FilesInf, AfterTheInstallTheInstalledFilesOwnShortNameStands) {
  EXPECT_EQ(InstalledSaverShortName("C:\\windows\\system32\\kestrel.scr", "kestre~1.scr"),
            "kestrel.scr");
  EXPECT_EQ(InstalledSaverShortName("C:\\WINDOWS\\SYSTEM\\MY_W~1YJ.SCR", "MyWave~1.scr"),
            "MY_W~1YJ.SCR");
  EXPECT_EQ(InstalledSaverShortName(std::nullopt, "MyWave~1.scr"), "MyWave~1.scr");
  EXPECT_EQ(InstalledSaverShortName("C:\\WINDOWS\\", "Waves.scr"), "Waves.scr");
  // An empty base from ".scr" is the case the reader refuses as a file that gives the product no
  // name.
  EXPECT_EQ(ProductBaseName("Flowers.scr"), "Flowers");
  EXPECT_EQ(ProductBaseName("a.scr"), "a");
  EXPECT_EQ(ProductBaseName(".scr"), "");
}

}  // namespace
