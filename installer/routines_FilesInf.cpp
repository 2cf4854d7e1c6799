// The reading of "files.inf" and the names made from it.
#include "installer/routines_FilesInf.h"
#include "routines/routines_Strings.h"

#include "uninstaller/UninstallName.h"

namespace {

// Trims both ends with Trimmed and copies the result into an owned string.
std::string Trim(std::string_view text) { return std::string(Trimmed(text)); }

// Drops trailing blanks only and keeps leading ones; empty input gives an empty string.
std::string TrimRight(std::string_view text) {
  while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The line split after its last "\", "/" or ":".
TFilesInfFile FileOfLine(std::string_view line) {
  // The last separator of any of the three kinds wins: "C:\Windows\x.scr" gives the name "x.scr"
  // and the folder "C:\Windows\", while "C:x.scr" splits after the colon.
  const std::size_t last = line.find_last_of("\\/:");
  // With no separator, the whole line is the name and the folder is empty; a line that ends in a
  // separator gives an empty name.
  const std::size_t nameStart = last == std::string_view::npos ? 0 : last + 1;
  return TFilesInfFile{std::string(line.substr(nameStart)), std::string(line.substr(0, nameStart))};
}

}  // namespace

TFilesInfReading ReadFilesInf(const std::vector<std::string>& fileLines) {
  TFilesInf files;
  for (const std::string& line : fileLines) {
    // Lines are trimmed before they are kept, so blank lines between entries never count towards
    // the three.
    std::string trimmed = Trim(line);
    if (!trimmed.empty()) files.lines.push_back(std::move(trimmed));
  }
  // Fewer than three non-blank lines refuse before any line is split.
  if (files.lines.size() < 3) return {std::nullopt, NoFilesToInstallMessage};
  files.screenSaver = FileOfLine(files.lines[0]);
  files.secondFile = FileOfLine(files.lines[1]);
  files.uninstaller = FileOfLine(files.lines[2]);
  // The names are checked only after all three are split; any empty one refuses with the same
  // message as too few lines.
  for (const TFilesInfFile* file : {&files.screenSaver, &files.secondFile, &files.uninstaller}) {
    if (file->FileName.empty()) return {std::nullopt, NoFilesToInstallMessage};
  }
  // The product name comes from the screen saver's file name alone, so "Flowers.scr" gives
  // "Flowers".
  files.productName = ProductBaseName(files.screenSaver.FileName);
  if (!IsValidProductName(files.productName)) return {std::nullopt, NoProductNameMessage};
  // On success, refusal stays null; every refusal above returns with files empty.
  return {std::move(files), nullptr};
}

std::string ProductBaseName(std::string_view saverFileName) {
  // A name of exactly four characters, such as ".scr", also gives an empty string, which
  // ReadFilesInf then checks.
  if (saverFileName.size() <= 4) return std::string();
  return std::string(saverFileName.substr(0, saverFileName.size() - 4));
}

std::string MakeShortName(std::string_view base) {
  std::string name;
  for (char c : base) {
    // Blank and control characters are skipped and do not count towards the six.
    if (IsBlankChar(c)) continue;
    name += c;
    // The function returns as soon as the sixth kept character is appended, so "Flower", with
    // exactly six characters, also becomes "Flower~1".
    if (name.size() == 6) return name + "~1";
  }
  return name;
}

std::string ShortSaverName(std::string_view base) {
  return (TrimRight(MakeShortName(base)) + ".scr").substr(0, 12);
}

std::string InstalledSaverShortName(const std::optional<std::string>& installedShortPath,
                                    std::string_view made) {
  // A path whose name part is empty, because it ends in a separator, falls back to made just like
  // a missing path does.
  if (installedShortPath) {
    std::string name = FileOfLine(*installedShortPath).FileName;
    if (!name.empty()) return name;
  }
  return std::string(made);
}
