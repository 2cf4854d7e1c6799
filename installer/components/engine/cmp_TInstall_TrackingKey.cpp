// The install object's tracking key, its unfinished entries and the run after a restart.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Registry.h"
#include "framework/Scopes.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/run/routines_TrackingKey.h"
#include "routines/routines_Registry.h"
#include "routines/routines_Strings.h"

namespace {

// Raised by ClearUnfinished, AddUnfinished and ReadUnfinished when no tracking key path is known,
// before they touch the registry.
const char kUnfinishedIO[] =
    "The TInstall could not either write or read unfinished business from the registry";
// Raised by RegisterRunOnceResume when AddRunOnceEntry reports failure.
const char kCannotRegisterResume[] =
    "Cannot register the install to be run on reboot in the RunOnce key in the registry";
// Name of the subkey below the tracking key that holds the unfinished work: one value per subject,
// with UnfinishedKindText of its kind as data.
const char kUnfinishedKey[] = "Unfinished";
// New keys are numbered from 0; beyond this many the parent is taken to be unusable.
constexpr int kMaxTrackingKeys = 100000;

// What ties the running program file to a stored tracking key: TrackingKeyMatches compares these
// against the key's "Size" and "CreationDate" values.
struct TProgramFileFacts {
  std::uint64_t size = 0;
  // A day count from DosDateTimeToDays, in the same form as the 8-byte binary "CreationDate"
  // written for a new key.
  double date = 0;
};

// The program file's size and its last-write time in the file system's two-second steps.
std::optional<TProgramFileFacts> ProgramFileFacts(const std::string& path) {
  // All sharing modes are granted so that a file already open, such as the running program itself,
  // can still be opened for reading.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  FILETIME written{}, local{};
  WORD dosDate = 0, dosTime = 0;
  // Any failing step gives no facts. The time is made local before the DOS conversion, so the
  // stored date follows the machine's time zone.
  const bool ok = GetFileSizeEx(file, &size) && GetFileTime(file, nullptr, nullptr, &written) &&
                  FileTimeToLocalFileTime(&written, &local) &&
                  FileTimeToDosDateTime(&local, &dosDate, &dosTime);
  // The handle is closed before any result is checked, so every return after this point has
  // already released it.
  CloseHandle(file);
  if (!ok || size.QuadPart < 0) return std::nullopt;
  const std::optional<double> days = DosDateTimeToDays(dosDate, dosTime);
  if (!days) return std::nullopt;
  return TProgramFileFacts{static_cast<std::uint64_t>(size.QuadPart), *days};
}

// AddTrailingBackslash leaves a single separator whether or not parent already ends with one.
std::string SubKeyPath(const std::string& parent, const std::string& name) {
  return AddTrailingBackslash(parent) + name;
}

// Only a binary value of exactly 8 bytes, the size of a double, counts as a date. Any other type
// or size, or a failing read, gives no date, and the caller then skips the key.
std::optional<double> ReadDate(TRegistry& key, const std::string& name) {
  if (key.GetDataType(name) != TRegDataType::rdBinary || key.GetDataSize(name) != 8)
    return std::nullopt;
  double value = 0;
  try {
    key.ReadBinaryData(name, &value, sizeof value);
  } catch (const Exception&) {
    return std::nullopt;
  }
  return value;
}

// Any Exception from the read gives nullopt instead of leaving the caller.
std::optional<std::int32_t> ReadInteger(TRegistry& key, const std::string& name) {
  try {
    return key.ReadInteger(name);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

// Deletes the key below HKEY_LOCAL_MACHINE only when it has no subkeys; values alone do not keep
// it. The key is closed before the delete, and a missing key is left alone.
void DeleteKeyIfEmpty(const std::string& path) {
  TRegistry key;
  key.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!key.OpenKey(path, false)) return;
  const bool empty = !key.HasSubKeys();
  key.CloseKey();
  if (empty) key.DeleteKey(path);
}

}  // namespace

// Returns the full path of the parent's subkey whose stored date and size match the program file,
// after refreshing its LastRunDate and Path. Without a match, and only with create, it makes the
// first free "InstallN" key. Every failure, including a raised Exception, gives an empty path,
// which the other methods treat as having no tracking key.
std::string TCustomInstall::FindOrRegisterInstallKey(bool create) {
  try {
    const std::string program = ProgramPath();
    const std::optional<TProgramFileFacts> facts = ProgramFileFacts(program);
    if (!facts) return "";
    TRegistry parent;
    parent.SetRootKey(HKEY_LOCAL_MACHINE);
    // Opened with create set, so the parent key exists afterwards even for a lookup that finds
    // nothing.
    if (!parent.OpenKey(kTrackingParentKey, true)) return "";
    // The names are taken once and serve both the match scan and the free-name search; the parent
    // is closed before any subkey is opened.
    const std::vector<std::string> names = parent.GetKeyNames();
    parent.CloseKey();
    for (const std::string& name : names) {
      const std::string path = SubKeyPath(kTrackingParentKey, name);
      TRegistry key;
      key.SetRootKey(HKEY_LOCAL_MACHINE);
      if (!key.OpenKey(path, false)) continue;
      const std::optional<double> created = ReadDate(key, "CreationDate");
      const std::optional<std::int32_t> size = ReadInteger(key, "Size");
      // Keys that lack either value, or hold it in another type, are ignored, not removed.
      if (!created || !size) continue;
      if (!TrackingKeyMatches(*created, static_cast<std::uint32_t>(*size), facts->date,
                              facts->size)) {
        continue;
      }
      // The first match in enumeration order wins; later keys that also match stay untouched.
      key.WriteBinaryData("LastRunDate", &RunStartTime, sizeof RunStartTime);
      key.WriteString("Path", program);
      return path;
    }
    if (!create) return "";
    // When the file size has no stored form, no key is created.
    const std::optional<std::uint32_t> storedSize = TrackingSizeOf(facts->size);
    if (!storedSize) return "";
    // For example, with "Install0" and "install1" present (SameText ignores case), the new key is
    // "Install2". Only the names taken earlier are checked.
    for (int n = 0; n < kMaxTrackingKeys; ++n) {
      const std::string name = "Install" + std::to_string(n);
      const bool taken = std::any_of(names.begin(), names.end(), [&](const std::string& other) {
        return SameText(other, name);
      });
      if (taken) continue;
      const std::string path = SubKeyPath(kTrackingParentKey, name);
      TRegistry key;
      key.SetRootKey(HKEY_LOCAL_MACHINE);
      // A key that cannot be created ends the call; the next number is not tried.
      if (!key.OpenKey(path, true)) return "";
      key.WriteString("Path", program);
      key.WriteBinaryData("LastRunDate", &RunStartTime, sizeof RunStartTime);
      key.WriteBinaryData("CreationDate", &facts->date, sizeof facts->date);
      key.WriteInteger("Size", static_cast<std::int32_t>(*storedSize));
      // With the self-extractor switch, the extractor's full path (source folder, "\" and the
      // switch value) is recorded as well.
      if (HasSwitch(swSelfExtractor)) {
        key.WriteString("SelfExtract", AddTrailingBackslash(SwitchValues[swSourceDir]) +
                                           SwitchValues[swSelfExtractor]);
      }
      return path;
    }
    // Reached only when all kMaxTrackingKeys names are taken.
    return "";
  } catch (const Exception&) {
    return "";  // a lookup never raises: no key
  }
}

// Deletes every subkey of the tracking key, first deleting the local file its "LocalFile" value
// names. An "Unfinished" subkey that still holds values is kept, and then so is the tracking key.
// Otherwise the tracking key goes, followed by its parent keys if they are left empty.
void TCustomInstall::RemoveInstallKey() {
  if (TrackingKeyPath.empty()) return;
  TRegistry key;
  key.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!key.OpenKey(TrackingKeyPath, false)) return;
  // The subkey names are taken before any delete, so deleting does not disturb the loop.
  const std::vector<std::string> names = key.GetKeyNames();
  key.CloseKey();
  bool unfinishedRemain = false;
  for (const std::string& name : names) {
    const std::string path = SubKeyPath(TrackingKeyPath, name);
    if (SameText(name, kUnfinishedKey)) {
      TRegistry unfinished;
      unfinished.SetRootKey(HKEY_LOCAL_MACHINE);
      // Work waiting for the restart keeps the key, so that the run after it finds it.
      if (unfinished.OpenKeyReadOnly(path) && !unfinished.GetValueNames().empty()) {
        unfinishedRemain = true;
        continue;
      }
    } else {
      // A blank LocalFile deletes nothing; a failing DeleteFileA is ignored.
      const std::string local = ReadRegistryString(rrLocalMachine, path, "LocalFile", "");
      if (!IsBlank(local)) DeleteFileA(local.c_str());
    }
    // An "Unfinished" subkey that cannot be opened, or holds no values, is deleted here like any
    // other.
    DeleteRegistryKeyTree(rrLocalMachine, path);
  }
  if (unfinishedRemain) return;
  DeleteRegistryKeyTree(rrLocalMachine, TrackingKeyPath);
  // The parent goes first and then its own parent, each only if it has no subkeys left.
  DeleteKeyIfEmpty(kTrackingParentKey);
  DeleteKeyIfEmpty("\\Software\\Tamberly");
}

// AfterRebootSteps calls this right after reading the entries, so that a later run does not find
// the same entries again.
void TCustomInstall::ClearUnfinished() {
  if (TrackingKeyPath.empty()) throw IEInstall(kUnfinishedIO);
  DeleteRegistryKeyTree(rrLocalMachine, SubKeyPath(TrackingKeyPath, kUnfinishedKey));
}

// There is one value per subject, so adding the same subject again replaces its kind.
void TCustomInstall::AddUnfinished(const std::string& subject, std::int32_t kind) {
  if (TrackingKeyPath.empty()) throw IEInstall(kUnfinishedIO);
  WriteRegistryString(rrLocalMachine, SubKeyPath(TrackingKeyPath, kUnfinishedKey), subject,
                      UnfinishedKindText(kind));
}

// The list is cleared first, so when no "Unfinished" key exists the list ends up empty. Each value
// becomes one UnfinishedLine of its name and data.
void TCustomInstall::ReadUnfinished(TStrings& list) {
  if (TrackingKeyPath.empty()) throw IEInstall(kUnfinishedIO);
  list.Clear();
  TRegistry key;
  key.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!key.OpenKeyReadOnly(SubKeyPath(TrackingKeyPath, kUnfinishedKey))) return;
  for (const std::string& name : key.GetValueNames()) {
    std::string data;
    try {
      data = key.ReadString(name);
    } catch (const Exception&) {
      // Not text: listed with empty data, which the run reports as malformed.
    }
    list.Add(UnfinishedLine(name, data));
  }
}

// The translator's current language, or qlUser when there is no translator, is used when there is
// no tracking key, the key cannot be opened, or StoredLanguageOr rejects the stored "Language"
// value.
TTmbrLanguage TCustomInstall::StoredLanguage() {
  const TTmbrLanguage fallback =
      GlobalTranslator != nullptr ? GlobalTranslator->TranslateIntoLanguage() : qlUser;
  if (TrackingKeyPath.empty()) return fallback;
  TRegistry key;
  key.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!key.OpenKeyReadOnly(TrackingKeyPath)) return fallback;
  const std::optional<std::int32_t> stored = ReadInteger(key, "Language");
  return StoredLanguageOr(stored ? std::optional<std::int64_t>(*stored) : std::nullopt, fallback);
}

// The end flags are reset before each run, and TScopeExit clears Running on every way out,
// including a rethrow.
void TCustomInstall::AfterReboot() {
  Running = true;
  endedByHandler_ = false;
  endAsked_ = false;
  endAskedMeanwhile_ = false;
  TScopeExit stopped([this] { Running = false; });
  try {
    AfterRebootSteps();
  } catch (const Exception&) {
    // An end the exception handler took inside a pumped step unwinds here: it was reported
    // once. Any other failure, one after the good end too, is left for the program's report.
    if (!endedByHandler_) throw;
  } catch (const std::exception&) {
    if (!endedByHandler_) throw;
  }
}

// The key is looked up without being created, so with no tracking key the path stays empty and
// ReadUnfinished raises kUnfinishedIO. Order: language, then read, clear, parse and run the
// entries.
void TCustomInstall::AfterRebootSteps() {
  TrackingKeyPath = FindOrRegisterInstallKey(false);
  if (GlobalTranslator != nullptr) GlobalTranslator->SetTranslateIntoLanguage(StoredLanguage());
  TStringList listed;
  ReadUnfinished(listed);
  ClearUnfinished();
  std::vector<std::string> lines;
  for (int i = 0; i < listed.Count(); ++i) lines.push_back(listed.Strings(i));
  const TUnfinishedEntries parsed = ParseUnfinishedLines(lines);
  // Every entry is tried; the first failure is reported once they all are.
  std::exception_ptr firstFailure;
  for (const TUnfinishedEntry& entry : parsed.entries) {
    // An entry's work may handle messages, where a failing handler ends the run.
    StopIfInstallEnded();
    try {
      // The result of the delete is not checked; a file that cannot be deleted does not fail the
      // entry.
      if (entry.kind == ukDeleteFile) {
        DeleteFileA(entry.subject.c_str());
      } else if (entry.kind == ukRegisterServer && GlobalContainerList != nullptr) {
        std::vector<TInstallContainer*> matching;
        for (int i = 0; i < GlobalContainerList->Count(); ++i) {
          TInstallContainer* container = GlobalContainerList->Items(i);
          if (container != this && SameText(container->Name(), entry.subject)) {
            matching.push_back(container);
          }
        }
        for (TInstallContainer* container : matching) container->AfterReboot();
      }
    } catch (const Exception&) {
      // Only Exception is caught here; a std::exception from an entry leaves the loop at once.
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  // Checked once more after the last entry, before any failure is reported.
  StopIfInstallEnded();
  // A failed entry is reported ahead of malformed lines, and only the first malformed line is
  // named.
  if (firstFailure) std::rethrow_exception(firstFailure);
  if (!parsed.malformed.empty()) {
    throw IEInstall(InvalidUnfinishedEntryFormat, {std::string_view(parsed.malformed.front())});
  }
  EndWell();
}

// Builds the command that restarts this program with -r after a reboot, with -s naming the folder
// of the install's source. The source is the archive for a self-extractor, else SourceDir joined
// with the loading program's second argument, else the program itself. For example,
// "C:\Setup\setup.exe" with no switches gives "\"C:\Setup\setup.exe\" -r \"-sC:\Setup\"".
void TCustomInstall::RegisterRunOnceResume() {
  const std::string program = ProgramPath();
  std::string source;
  if (HasSwitch(swSelfExtractor)) {
    source = GetArchiveFile();
  } else if (UseLoadingProgram()) {
    const std::vector<std::string> arguments = SplitArguments(ProgramCommandLine());
    // Without a second argument, the path ends in a backslash and the folder is SourceDir itself.
    source = AddTrailingBackslash(SourceDir) + (arguments.size() > 1 ? arguments[1] : "");
  } else {
    source = program;
  }
  const std::string sourceFolder = RemoveTrailingBackslash(ExtractFilePath(source));
  std::string command = "\"" + program + "\" -r ";
  if (HasSwitch(swSelfExtractor)) command += "\"-e" + ExtractFileName(source) + "\" ";
  command += "\"-s" + sourceFolder + "\"";
  // -c carries the cleanup switch over to the run after the restart.
  if (HasSwitch(swCleanup)) command += " -c";
  if (!AddRunOnceEntry("TamberlyUnfinished", command, true)) {
    throw IEInstall(kCannotRegisterResume);
  }
}
