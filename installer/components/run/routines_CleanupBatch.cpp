// The clean-up batch's text.
#include "installer/components/run/routines_CleanupBatch.h"

#include <optional>

namespace {

const char kLineEnd[] = "\r\n";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the file name of path begins: after its last "\", "/" or ":".
std::size_t FileNameStart(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/:");
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string WithExtension(std::string_view path, std::string_view extension) {
  const std::size_t nameStart = FileNameStart(path);
  const std::size_t dot = path.rfind('.');
  const std::size_t end = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
  return std::string(path.substr(0, end)) + std::string(extension);
}

// The folder of path without its trailing separator ("C:\x\setup.exe" gives "C:\x").
std::string FolderOf(std::string_view path) {
  std::string_view folder = path.substr(0, FileNameStart(path));
  while (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
  return std::string(folder);
}

// No Windows file name holds these, so a path with one is no path we may hand to a command.
bool CanBeWritten(std::string_view path) {
  if (path.empty()) return false;
  for (char c : path) {
    if (static_cast<unsigned char>(c) < ' ') return false;
    switch (c) {
      case '"':
      case '*':
      case '?':
      case '<':
      case '>':
      case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

// The path in double quotes, each "%" doubled so that the batch does not expand it.
std::string Quoted(std::string_view path) {
  std::string text = "\"";
  for (char c : path) {
    text += c;
    if (c == '%') text += '%';
  }
  return text + "\"";
}

// The folder in one spelling: "\" separators, no trailing one, ASCII letters upper-cased and
// every character beyond ASCII made one and the same (their case is the code page's business).
// Nothing for a folder that is no full path ("X:\..." or "\\server\share...") or that holds a
// "." or ".." or an empty part, since two spellings of it could then name one folder.
struct TCanonicalFolder {
  std::string text;
  bool isRoot;  // a drive's root ("C:") or a share's ("\\SERVER\SHARE")
};

std::optional<TCanonicalFolder> Canonical(std::string_view path) {
  std::string text;
  for (char c : path) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (static_cast<unsigned char>(c) >= 0x80) c = '\x80';
    text += c;
  }
  while (!text.empty() && text.back() == '\\') text.pop_back();

  // Below the root, the path is a run of "\part".
  std::string_view parts;
  std::size_t rootParts;
  if (text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':') {
    parts = std::string_view(text).substr(2);
    rootParts = 0;
  } else if (text.size() > 2 && text[0] == '\\' && text[1] == '\\') {
    parts = std::string_view(text).substr(1);  // "\\server\share": the server is the first part
    rootParts = 2;
  } else {
    return std::nullopt;
  }
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < parts.size()) {
    if (parts[pos] != '\\') return std::nullopt;  // "C:x" is relative to the drive's folder
    std::size_t end = parts.find('\\', pos + 1);
    if (end == std::string_view::npos) end = parts.size();
    const std::string_view part = parts.substr(pos + 1, end - pos - 1);
    // "?" only begins the "\\?\" spelling of a path, which compares unlike the plain one.
    if (part.empty() || part == "." || part == ".." || part.find('?') != std::string_view::npos) {
      return std::nullopt;
    }
    ++count;
    pos = end;
  }
  return TCanonicalFolder{text, count <= rootParts};
}

// Whether removing folder would remove inner (the same folder or one below it).
bool Holds(const std::string& folder, const std::string& inner) {
  return inner == folder ||
         (inner.size() > folder.size() && inner.compare(0, folder.size(), folder) == 0 &&
          inner[folder.size()] == '\\');
}

const char* FolderRemovalCommand(TWindowsPlatform platform) {
  switch (platform) {
    case wpWinNT:
    case wpWinNT35:
      return "RMDIR /S /Q ";
    case wpWin95:
      return "DELTREE /Y ";
    default:
      return nullptr;  // no command we know to work there
  }
}

// The folder line's folder, when the rules let the batch remove it.
std::optional<std::string> FolderToRemove(const TCleanupBatchInput& input) {
  const std::string folder = FolderOf(input.programPath);
  if (!CanBeWritten(folder)) return std::nullopt;
  const std::optional<TCanonicalFolder> canonical = Canonical(folder);
  if (!canonical || canonical->isRoot) return std::nullopt;

  std::vector<std::string_view> kept = {input.sourceDir, input.windowsDir, input.systemDir};
  const std::string batchFolder = FolderOf(input.batchPath);
  kept.push_back(batchFolder);
  for (const std::string& installed : input.installedFileFolders) kept.push_back(installed);
  for (std::string_view keep : kept) {
    if (keep.empty()) continue;
    const std::optional<TCanonicalFolder> protectedFolder = Canonical(keep);
    if (!protectedFolder || Holds(canonical->text, protectedFolder->text)) return std::nullopt;
  }
  return folder;
}

}  // namespace

std::string CleanupBatchText(const TCleanupBatchInput& input) {
  std::string text;
  auto addLine = [&text](std::string_view command, std::string_view path) {
    if (!CanBeWritten(path)) return;
    text += command;
    text += Quoted(path);
    text += kLineEnd;
  };
  addLine("ERASE ", input.programPath);
  if (const char* removal = FolderRemovalCommand(input.platform)) {
    if (const std::optional<std::string> folder = FolderToRemove(input)) addLine(removal, *folder);
  }
  if (!input.batchPath.empty()) addLine("ERASE ", WithExtension(input.batchPath, ".PIF"));
  addLine("ERASE ", input.batchPath);
  return text;
}

std::string CleanupBatchCommand(std::string_view batchPath) {
  return "\"" + std::string(batchPath) + "\"";
}
