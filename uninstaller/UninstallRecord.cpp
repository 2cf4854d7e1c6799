// The removal of an installed product from its uninstall record under HKEY_LOCAL_MACHINE.
#include "uninstaller/UninstallRecord.h"

#include <windows.h>

#include <cstdint>
#include <optional>

#include "framework/Registry.h"
#include "routines/routines_API.h"
#include "routines/routines_Registry.h"

const char kSharedFileCountsKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

namespace {

const char kNotAFileName[] = "The entry %s under %s of the uninstall record is not a file name";
const char kCountNotLowered[] = "The shared-file count of %s could not be lowered";
const char kNotDeleted[] = "%s could not be deleted";
const char kProblemsHeading[] = "Uninstall could not remove everything:";
const char kMoreProblems[] = "... and %d more";
constexpr std::size_t kMaxProblemLines = 15;

// What the count read answers when a file has no count.
constexpr std::int32_t kNoCount = -2147483647;

// The decoder library the screen saver writes and the uninstaller itself stay.
const char* const kSparedNames[] = {"MPEGDLL.DLL", "UNINSTALL.EXE"};

std::string FilesKeyName(std::uint64_t index) {
  return index == 0 ? std::string("Files") : "Files" + std::to_string(index);
}

bool KeyExists(const std::string& key) {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  return registry.KeyExists(key);
}

// done / (count - 1) as a percentage, rounded to the nearest with halves to even; 0 for a
// single file.
int ProgressPercent(std::size_t done, std::size_t count) {
  if (count < 2) return 0;
  const std::uint64_t numerator = 100 * static_cast<std::uint64_t>(done);
  const std::uint64_t denominator = count - 1;
  std::uint64_t percent = numerator / denominator;
  const std::uint64_t twiceRest = 2 * (numerator % denominator);
  if (twiceRest > denominator || (twiceRest == denominator && percent % 2 == 1)) ++percent;
  return static_cast<int>(percent);
}

// A drive's path ("C:\...") or a network path ("\\server\..."): anything else would be found
// relative to wherever the uninstaller happens to stand.
bool IsAbsolutePath(const std::string& path) {
  const bool drive = path.size() >= 3 &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && path[2] == '\\';
  const bool network = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
  return drive || network;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsExistingFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Windows ignores dots and blanks at the end of a name ("uninstall.exe." is the same file).
bool IsSparedName(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\:") + 1);
  name.erase(name.find_last_not_of(". ") + 1);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const char* spared : kSparedNames) {
    if (name == spared) return true;
  }
  return false;
}

// The file's long path, so that a short alias ("UNINST~1.EXE") is known by its name; the path
// itself when the system gives none.
std::string LongPathOf(const std::string& path) {
  std::vector<char> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length =
        GetLongPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) break;
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.assign(static_cast<std::size_t>(length) + 1, '\0');
  }
  return path;
}

bool IsSparedFile(const std::string& path) {
  return IsSparedName(path) || IsSparedName(LongPathOf(path));
}

// A file's shared-file count and the value name it is kept under.
struct TSharedCount {
  std::string name;
  std::int32_t count;
};

TSharedCount FindSharedCount(const std::string& countsKey, const std::string& path) {
  // GetShortPath answers the path itself when there is no short form.
  const std::string shortPath = GetShortPath(path);
  if (shortPath != path) {
    const std::int32_t count = ReadRegistryInteger(rrLocalMachine, countsKey, shortPath, kNoCount);
    if (count != kNoCount) return {shortPath, count};
  }
  return {path, ReadRegistryInteger(rrLocalMachine, countsKey, path, kNoCount)};
}

class TFileRemoval {
 public:
  TFileRemoval(TRemovalPrompts& prompts, const std::string& countsKey,
               std::vector<std::string>& problems)
      : prompts_(prompts), countsKey_(countsKey), problems_(problems) {}

  // Walks one files key; false when it cannot be opened.
  bool RemoveFilesOf(const std::string& key, const std::string& keyName) {
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> paths;
    {
      TRegistry registry;
      registry.SetRootKey(HKEY_LOCAL_MACHINE);
      registry.SetLazyWrite(false);
      if (!registry.OpenKey(key, false)) return false;
      registry.DeleteValue("Entries");  // a count of lines, no file
      names = registry.GetValueNames();
      for (const std::string& name : names) paths.push_back(ReadPath(registry, name));
    }
    for (std::size_t j = 0; j < names.size(); ++j) {
      prompts_.ShowProgress(ProgressPercent(j, names.size()));
      if (paths[j]) {
        RemoveFile(*paths[j]);
      } else {
        problems_.push_back(Format(kNotAFileName, {names[j], keyName}));
      }
    }
    return true;
  }

 private:
  static std::optional<std::string> ReadPath(TRegistry& registry, const std::string& name) {
    try {
      return registry.ReadString(name);
    } catch (const ERegistryException&) {
      return std::nullopt;
    }
  }

  void RemoveFile(const std::string& recordedPath) {
    if (!IsAbsolutePath(recordedPath) || IsFolder(recordedPath)) return;
    const TSharedCount shared = FindSharedCount(countsKey_, recordedPath);
    if (shared.count == kNoCount) {
      DeleteRecordedFile(shared.name, recordedPath);
    } else if (shared.count > 1) {
      try {
        WriteRegistryInteger(rrLocalMachine, countsKey_, shared.name, shared.count - 1);
      } catch (const EIRCannotWriteValue&) {
        problems_.push_back(Format(kCountNotLowered, {recordedPath}));
      }
    } else if (prompts_.ConfirmSharedFileDelete(shared.name)) {
      DeleteRegistryValue(rrLocalMachine, countsKey_, shared.name);
      DeleteRecordedFile(shared.name, recordedPath);
    }
  }

  // path is the name the count was found under; recordedPath names the file in reports.
  void DeleteRecordedFile(const std::string& path, const std::string& recordedPath) {
    if (!IsExistingFile(path)) return;
    if (!IsSparedFile(path) && !DeleteFileA(path.c_str())) {
      problems_.push_back(Format(kNotDeleted, {recordedPath}));
    }
    prompts_.PauseAfterFile();
  }

  TRemovalPrompts& prompts_;
  const std::string& countsKey_;
  std::vector<std::string>& problems_;
};

// One entry of the "RegistryKeys" section: the key to clean and the values to delete there.
struct TListedKey {
  TRegistryRoot root;
  std::string key;
  std::vector<std::string> valueNames;
};

std::optional<TListedKey> ReadListedKey(const std::string& entryKey) {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly(entryKey)) return std::nullopt;
  std::string key;
  std::int32_t root = 0;
  try {
    key = registry.ReadString("Key");
    root = registry.ReadInteger("Root");
  } catch (const ERegistryException&) {
    return std::nullopt;
  }
  // A relative key would be found below whatever key is open; a root would be emptied whole.
  if (root < rrClassesRoot || root > rrUsers) return std::nullopt;
  if (key.empty() || key.front() != '\\' || NamesRegistryRoot(key)) return std::nullopt;
  const std::string entries = entryKey + "\\Entries";
  if (registry.KeyExists(entries) && !registry.OpenKeyReadOnly(entries)) return std::nullopt;
  return TListedKey{static_cast<TRegistryRoot>(root), key, registry.GetValueNames()};
}

void RemoveListedValues(const TListedKey& listed) {
  TRegistry registry;
  SetRegistryRoot(registry, listed.root);
  if (!registry.OpenKey(listed.key, false)) return;
  for (const std::string& name : listed.valueNames) registry.DeleteValue(name);
  TRegKeyInfo info;
  if (registry.GetKeyInfo(info) && info.NumValues == 0 && info.NumSubKeys == 0) {
    registry.CloseKey();
    registry.DeleteKey(listed.key);
  }
}

}  // namespace

bool UninstallRecordExists(const std::string& uninstallKeyPath) {
  return KeyExists(uninstallKeyPath);
}

std::vector<std::string> RemoveFiles(const std::string& uninstallKeyPath, TRemovalPrompts& prompts,
                                     const std::string& countsKey) {
  std::vector<std::string> problems;
  TFileRemoval removal(prompts, countsKey, problems);
  for (std::uint64_t index = 0;; ++index) {
    const std::string key = uninstallKeyPath + "\\" + FilesKeyName(index);
    if (!removal.RemoveFilesOf(key, FilesKeyName(index))) break;
    DeleteRegistryKeyTree(rrLocalMachine, key);
    // A gap ends the walk: later keys go with the record.
    if (!KeyExists(uninstallKeyPath + "\\" + FilesKeyName(index + 1))) break;
  }
  return problems;
}

bool RemoveRegistryKeys(const std::string& uninstallKeyPath) {
  const std::string section = uninstallKeyPath + "\\RegistryKeys";
  std::vector<std::string> entries;
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(section)) return true;
    entries = registry.GetKeyNames();
  }
  bool allRemoved = true;
  for (const std::string& entry : entries) {
    const std::optional<TListedKey> listed = ReadListedKey(section + "\\" + entry);
    if (listed) {
      RemoveListedValues(*listed);
    } else {
      allRemoved = false;
    }
  }
  DeleteRegistryKeyTree(rrLocalMachine, section);
  return allRemoved;
}

void DeleteUninstallRecord(const std::string& uninstallKeyPath) {
  DeleteRegistryKeyTree(rrLocalMachine, uninstallKeyPath);
}

std::string FileProblemsMessage(const std::vector<std::string>& problems) {
  if (problems.empty()) return std::string();
  std::string text = kProblemsHeading;
  for (std::size_t i = 0; i < problems.size() && i < kMaxProblemLines; ++i) {
    text += "\n" + problems[i];
  }
  if (problems.size() > kMaxProblemLines) {
    text += "\n" +
            Format(kMoreProblems, {static_cast<std::uint64_t>(problems.size() - kMaxProblemLines)});
  }
  return text;
}
