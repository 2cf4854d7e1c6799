// What setup's window takes from "files.inf" (the three files of the product, one full path a
// line, in the Windows system directory): the three install-file entries, the product's name,
// and the screen saver's short name for SYSTEM.INI. Pure, so the rules are tested natively.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One file that "files.inf" names, as its install-file entry takes it.
struct TFilesInfFile {
  std::string FileName;        // the line's file name, also the entry's DestName
  std::string IncludeFromDir;  // the line's folder with its trailing "\"
};

struct TFilesInf {
  std::vector<std::string> lines;  // the lines read (trimmed, without blank ones)
  TFilesInfFile screenSaver;       // line 1
  TFilesInfFile secondFile;        // line 2: the screen saver's package
  TFilesInfFile uninstaller;       // line 3
  std::string productName;         // ProductBaseName of line 1's file name
};

// The outcome of reading: the files, or the message that refuses the install (and then
// nothing is to be filled in).
struct TFilesInfReading {
  std::optional<TFilesInf> files;
  const char* refusal = nullptr;
};

inline constexpr char FilesInfNotFoundMessage[] = "files.inf file not found";
inline constexpr char NoFilesToInstallMessage[] = "There is no files to install";
inline constexpr char NoProductNameMessage[] =
    "The first file in files.inf does not give the product a name";

// Reads the lines of "files.inf": each is trimmed of blanks and control characters and blank
// ones are dropped; fewer than three lines, or one of the first three without a file name after
// its folder, refuse with NoFilesToInstallMessage; a product name that is blank (a file name of
// four characters or fewer) or that could not name an uninstall record (IsValidProductName: one
// beginning with a blank, too) refuses with NoProductNameMessage. Lines after the third are
// kept in lines and otherwise not used.
TFilesInfReading ReadFilesInf(const std::vector<std::string>& fileLines);

// The screen saver's file name without its last four characters (its extension); empty when
// the name has no more than four.
std::string ProductBaseName(std::string_view saverFileName);

// The 8.3-style name part made from a base name: its characters in order, leaving out every
// blank and control character (codes 32 and below); as soon as the sixth is taken, "~1" is
// added and the rest left out. Fewer than six characters are taken as they are.
std::string MakeShortName(std::string_view base);

// The screen saver's short file name as first made: MakeShortName(base) without trailing
// blanks, ".scr", at most 12 characters ("Flowers" gives "Flower~1.scr", "Waves" "Waves.scr").
std::string ShortSaverName(std::string_view base);

// The name that SYSTEM.INI and the Display Properties are given after a good install: the name
// part of the installed screen saver's own short path when that file exists (a name of six to
// eight characters has no "~1" alias), else made one (ShortSaverName).
std::string InstalledSaverShortName(const std::optional<std::string>& installedShortPath,
                                    std::string_view made);
