// The install file's replacement of a destination that another program holds open, and the
// registrations after the file is in place: self-registering servers, now or after a restart.
#include <windows.h>

#include <cstdio>
#include <ole2.h>

#include "framework/FileStream.h"
#include "framework/Scopes.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/engine/cmp_TInstallContainer.h"
#include "installer/components/run/routines_TrackingKey.h"
#include "routines/routines_API.h"
#include "routines/routines_Registry.h"
#include "routines/routines_Strings.h"

namespace {

// Used on every failure path of RegisterRestartReplacement: the WININIT.INI write, a missing
// GlobalInstall, an unwritten batch and a failed RunOnce entry.
const char kCannotRegisterMove[] =
    "%s cannot register a routine in the register to move the files after the computer is reboot";
// Filled with the component name, then the full path of the locked destination.
const char kNoFreeName[] =
    "%s cannot replace the file %s at the next restart: no free numbered name is left in its "
    "folder";
// Both register routines use this when the destination folder and name are both blank or the file
// is not there; only the component name is passed.
const char kDestBlank[] =
    "Cannot compress,copy, or install the following file because it's destination directory is "
    "blank. File is :%s";
// The DLL path is passed twice, then the component name, then GetLastError widened to 64 bits.
const char kLoadLibraryFailed[] =
    "Could not register the ActiveX component, %s, because the LoadLibrary(%s) procedure returned "
    "a value of 0. The file component is %s. The following value is the value of the "
    "GetLastError function: %d";
const char kNoEntryPoint[] =
    "Could not register the ActiveX component, %s, because the DllRegisterServer function could "
    "not be found. The file component is %s. The following value is the value of the "
    "GetLastError function: %d";
const char kEntryPointFailed[] =
    "Could not register the ActiveX component, %s, because the DllRegisterServer function "
    "returned a value of %d. The file component is %s";
const char kWinExecFailed[] =
    "Could not register the ActiveX component, %s, because the WinExec(%s,SW_HIDE) function "
    "returned a value < 32. The file component is %s. The following value is the value of the "
    "GetLastError function: %d";
// Numbered names tried beside a locked file.
constexpr int kMaxNumberedNames = 999;

// Whether the file is held open by another program: it cannot be opened for writing and
// deleting without sharing. Any other failure is the extraction's to report.
bool IsLocked(const std::string& path) {
  // Sharing mode 0 makes the open fail if any other handle is open on the file, whatever its
  // access. DELETE also asks whether the file could be replaced. OPEN_EXISTING never creates a
  // file.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // The open succeeded, so no one holds the file. The handle is closed at once so that the
  // extraction can open the file.
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  // This is read right after CreateFileA, before another call can reset it. Access denied counts
  // as locked too, so a read-only file or one without write rights also gets a numbered name.
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// Any existing entry, file or folder, counts as taken. If the attribute query fails for any other
// reason, the name counts as free.
bool NameTaken(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The current folder while it lives; put back on every path (errors ignored).
class TCurrentFolderScope {
 public:
  explicit TCurrentFolderScope(const std::string& folder) {
    char buffer[MAX_PATH * 4];
    // On failure this returns 0. If the buffer is too small, it returns the size needed. In both
    // cases saved_ stays empty, and the destructor leaves the current folder where it is.
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (length > 0 && length < sizeof buffer) saved_ = buffer;
    // The result is ignored: if the folder cannot be entered, the process stays in its old folder.
    SetCurrentDirectoryA(folder.c_str());
  }
  ~TCurrentFolderScope() {
    if (!saved_.empty()) SetCurrentDirectoryA(saved_.c_str());
  }
  // Copying is deleted, so only one object restores the saved folder.
  TCurrentFolderScope(const TCurrentFolderScope&) = delete;
  TCurrentFolderScope& operator=(const TCurrentFolderScope&) = delete;

 private:
  std::string saved_;
};

// Wraps a path in quotes for the batch and the command line; quotes inside the path are not
// escaped.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

// Handlers and listeners are told first, so they hear of every file, locked or not.
// ReplacementDeferred is reset so that a flag from an earlier call does not survive.
void TCustomInstallFile::ReplaceLockedFile() {
  if (OnReplacing) OnReplacing(this);
  SendDialogMessage(this, dcReplacing, this);
  SendInformation(icReplacing, this);
  ReplacementDeferred = false;
  const std::string old = GetDestinationPath();
  // An existing file that is not in use is replaced by the extraction itself, which writes
  // the new file whole before it takes the old one's place: a failed or cancelled extraction
  // leaves the old file.
  if (!FileExists(old) || !IsLocked(old)) return;
  const std::string folder = AddTrailingBackslash(GetDestDir());
  const std::string written = WrittenName();
  std::string newName;
  // Tries the written name with the extensions .1 to .999 and stops at the first free one. For
  // example, "app.dll" becomes "app.1", or "app.2" if "app.1" exists. Since the extension is
  // replaced, "app.dll" and "app.exe" try the same names.
  for (int n = 1; n <= kMaxNumberedNames && newName.empty(); ++n) {
    const std::string candidate = ChangeFileExt(written, "." + std::to_string(n));
    if (!NameTaken(folder + candidate)) newName = candidate;
  }
  if (newName.empty()) {
    throw IECustomInstallFile(kNoFreeName, {std::string_view(Name()), std::string_view(old)});
  }
  // The original DestName is saved before SetDestName changes it, so that RestoreReplacedName and
  // RegisterRestartReplacement can find it. The flag makes the restore happen only once.
  ReplacementDeferred = true;
  lockedDestName_ = DestName();
  SetDestName(newName);
  renamedForReplacement_ = true;
}

// Puts back the name that ReplaceLockedFile saved. It does nothing if there was no rename, or if
// the name was already restored.
void TCustomInstallFile::RestoreReplacedName() {
  if (!renamedForReplacement_) return;
  renamedForReplacement_ = false;
  SetDestName(lockedDestName_);
}

// The new path uses the current WrittenName, which is the numbered name while renamed. The old
// path uses the saved locked name, or the source file's name if none was saved.
void TCustomInstallFile::RegisterRestartReplacement() {
  const std::string folder = AddTrailingBackslash(GetDestDir());
  const std::string newPath = folder + WrittenName();
  const std::string oldName = ExtractFileName(lockedDestName_);
  const std::string oldPath =
      folder + (IsBlank(oldName) ? ExtractFileName(GetSourcePath()) : oldName);
  // The short forms are used in WININIT.INI and in the batch; the delayed move takes the full
  // paths.
  const std::string shortOld = GetShortPath(oldPath);
  const std::string shortNew = GetShortPath(newPath);
  // Reboot is set before any attempt, so it stays set even if the registration then fails.
  if (GlobalInstall != nullptr) GlobalInstall->Reboot = true;
  // WININIT.INI's [Rename] section takes the destination as the key and the source as the value.
  // Here the old path is the destination and the numbered file is the source.
  if (GetWindowsPlatform() == wpWin95) {
    const std::string wininit = AddTrailingBackslash(GetWindowsDir()) + "WININIT.INI";
    if (!WritePrivateProfileStringA("Rename", shortOld.c_str(), shortNew.c_str(),
                                    wininit.c_str())) {
      throw IECustomInstallFile(kCannotRegisterMove, {std::string_view(Name())});
    }
    // This call with null arguments writes the cached profile to disk, so the entry is there
    // before the restart.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, wininit.c_str());  // flush
    return;
  }
  // The move is queued for the next boot. REPLACE_EXISTING lets the numbered file overwrite the
  // old one, which is still held open now.
  if (MoveFileExA(newPath.c_str(), oldPath.c_str(),
                  MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
    return;
  }
  // The batch method needs the install object to record the batch, so without it the registration
  // fails.
  if (GlobalInstall == nullptr) {
    throw IECustomInstallFile(kCannotRegisterMove, {std::string_view(Name())});
  }
  // No delayed move: a batch run once at the next start moves the file.
  const std::string batch = CreateNewTempFile(".bat");
  // The batch erases the old file, then moves the numbered file onto its name. Each line ends in
  // CRLF.
  const std::string text = "erase " + Quoted(shortOld) + "\r\nmove " + Quoted(shortNew) + " " +
                           Quoted(shortOld) + "\r\n";
  // Binary mode writes the CRLF line ends unchanged.
  std::FILE* file = std::fopen(batch.c_str(), "wb");
  // The write counts only if the file opened and every byte was written. fclose must also succeed,
  // because it flushes buffered data.
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file != nullptr && std::fclose(file) != 0) written = false;
  // A partly written batch is deleted before the exception is thrown.
  if (!written) {
    DeleteFileA(batch.c_str());
    throw IECustomInstallFile(kCannotRegisterMove, {std::string_view(Name())});
  }
  // The batch goes on the install's unfinished list as ukDeleteFile before the RunOnce entry is
  // added, so it is listed even if that step fails.
  GlobalInstall->AddUnfinished(batch, ukDeleteFile);
  if (!AddRunOnceEntry("TamberlyBatFile", Quoted(batch), true)) {
    throw IECustomInstallFile(kCannotRegisterMove, {std::string_view(Name())});
  }
}

// ---- Self-registering servers

void TCustomInstallFile::RegisterActiveX() {
  // The extension is compared without case: an .EXE is run as a server, and any other file is
  // loaded as a DLL.
  if (SameText(ExtractFileExt(fileName_), ".EXE")) {
    RegisterActiveXExe();
  } else {
    RegisterActiveXDll();
  }
}

void TCustomInstallFile::RegisterActiveXDll() {
  const std::string path = GetDestinationPath();
  // The check fails if the folder and name joined are blank, or if no file exists at the
  // destination path.
  if (IsBlank(GetDestDir() + DestName()) || !FileExists(path)) {
    throw IECustomInstallFile(kDestBlank, {std::string_view(Name())});
  }
  // A SUCCEEDED result, including S_FALSE when OLE is already running on this thread, must be
  // matched by OleUninitialize. A failed start is not matched.
  const bool oleStarted = SUCCEEDED(OleInitialize(nullptr));
  const TScopeExit stopOle([oleStarted] {
    if (oleStarted) OleUninitialize();
  });
  // The current folder becomes the destination folder while the library loads, so that libraries
  // it depends on in that folder can be found. The scopes are undone in reverse order: the library
  // is freed first, then the folder is restored, then OLE stops.
  const TCurrentFolderScope current(GetDestDir());
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) {
    const auto error = static_cast<std::int64_t>(GetLastError());
    throw IECustomInstallFile(kLoadLibraryFailed, {std::string_view(path), std::string_view(path),
                                                   std::string_view(Name()), error});
  }
  const TScopeExit unload([library] { FreeLibrary(library); });
  using TRegisterServer = HRESULT(STDAPICALLTYPE*)();
  // The cast goes through a plain function pointer type to turn GetProcAddress's result into the
  // entry point's signature.
  auto registerServer = reinterpret_cast<TRegisterServer>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "DllRegisterServer")));
  if (registerServer == nullptr) {
    const auto error = static_cast<std::int64_t>(GetLastError());
    throw IECustomInstallFile(kNoEntryPoint,
                              {std::string_view(path), std::string_view(Name()), error});
  }
  const HRESULT result = registerServer();
  // Any non-zero HRESULT counts as failure, even the success code S_FALSE.
  if (result != 0) {
    throw IECustomInstallFile(
        kEntryPointFailed,
        {std::string_view(path), static_cast<std::int64_t>(result), std::string_view(Name())});
  }
}

void TCustomInstallFile::RegisterActiveXExe() {
  const std::string path = GetDestinationPath();
  if (IsBlank(GetDestDir() + DestName()) || !FileExists(path)) {
    throw IECustomInstallFile(kDestBlank, {std::string_view(Name())});
  }
  const TCurrentFolderScope current(GetDestDir());
  const std::string command = Quoted(path) + " /REGSERVER";
  // WinExec returns more than 31 when the program starts. It does not wait for the program, so the
  // result of the registration itself is not checked.
  if (WinExec(command.c_str(), SW_HIDE) < 32) {
    const auto error = static_cast<std::int64_t>(GetLastError());
    throw IECustomInstallFile(kWinExecFailed, {std::string_view(path), std::string_view(path),
                                               std::string_view(Name()), error});
  }
}

// After a restart, only files marked activeX_ register their servers again.
void TCustomInstallFile::AfterReboot() {
  if (activeX_) RegisterActiveX();
}
