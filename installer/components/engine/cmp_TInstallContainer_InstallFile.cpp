// The install file: its property rules, identifier, install under the overwrite rule,
// compress, copy, archive information and its line in the uninstall record.
#include <windows.h>

#include <climits>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Registry.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/engine/cmp_TInstallContainer.h"
#include "installer/components/engine/cmp_TInstallPaths.h"
#include "installer/components/run/routines_TrackingKey.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_API.h"
#include "routines/routines_Registry.h"
#include "routines/routines_Strings.h"

namespace {

const char kNeedsFileContainer[] =
    "The following TInstallFile component %s requires the Container property to be a component "
    "descended from the TFileContainer component";
const char kDestBlank[] =
    "Cannot compress,copy, or install the following file because it's destination directory is "
    "blank. File is :%s";
const char kArchiveBlank[] =
    "Cannot either compress or decompress the following file because it's archive file "
    "property is blank. File is :%s";
const char kNoContainerForInfo[] =
    "%s cannot perform ReadInfoFromArchive because either no container is assigned or the "
    "container is not TFileContainer";
const char kCannotReadInfo[] =
    "Could not open or find the following file when trying to read the Size, Date, and Version "
    ":%s";
const char kInsertDisk[] = "Please insert disk #%d";
const char kCannotOpenCounts[] =
    "Could not open the key SharedDLLs key in the registry. File component %s. GetLastError "
    "return: %d";
const char kCannotCount[] = "Cannot update the DLL count for the following file :%s:";
const char kBadProductName[] =
    "%s cannot write to the uninstall record because the product name is blank or holds a \\ or "
    "a \"";
const char kNotACount[] = "'%s' is not a valid integer value";
const char kUnableToCreateDirectory[] = "Unable to create directory";
const char kHelpKey[] = "\\SOFTWARE\\Microsoft\\Windows\\Help";

// How many record keys ("Files", "Files1" ...) a file's line may try.
constexpr int kFilesKeyAttempts = 10;
// Milliseconds between the progress reports passed on while a file is extracted or copied:
// often enough for bars that move smoothly, rarely enough that painting them costs little.
constexpr DWORD kProgressInterval = 25;
// Version text read from an archive header or from a file's version resource is cut to this many
// characters.
constexpr std::size_t kMaxVersionText = 20;

// Only ASCII letters are raised, so extension tests such as ".OCX" ignore case for those letters
// alone; other bytes pass unchanged.
std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The install's own message for a folder that cannot be made, whatever the reason.
void CreateFolder(const std::string& folder) {
  // A blank folder gets the same message as a ForceDirectories that fails with EInOutError; other
  // exception types from ForceDirectories pass through as they are.
  if (IsBlank(folder)) throw Exception(kUnableToCreateDirectory);
  try {
    ForceDirectories(folder);
  } catch (const EInOutError&) {
    throw Exception(kUnableToCreateDirectory);
  }
}

// The number after the "Entries" count of key: a stored text that is not a whole number from 0
// up, or that cannot take one more, is not a count.
std::int32_t NextEntry(const std::string& key) {
  // A missing value reads as "0", so the first entry is 1. For example, "4" gives 5. "abc" or "-1"
  // raise EConvertError, and INT32_MAX is refused because adding one would overflow.
  const std::string text = ReadRegistryString(rrLocalMachine, key, "Entries", "0");
  const std::optional<std::int32_t> count = StrictInt32(text);
  if (!count || *count < 0 || *count == INT32_MAX) {
    throw EConvertError(Format(kNotACount, {std::string_view(text)}));
  }
  return *count + 1;
}

// For example, index 0 gives "Files" and index 3 gives "Files3".
std::string FilesKeyName(int index) {
  return index == 0 ? "Files" : "Files" + std::to_string(index);
}

}  // namespace

// Opened under HKEY_LOCAL_MACHINE by IncrementSharedDLLCount, which creates it if absent.
std::string TCustomInstallFile::SharedFileCountsKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

IMPLEMENT_CLASS(TCustomInstallFile)
IMPLEMENT_CLASS(TInstallFile)

// ---- Life cycle and identifier

TCustomInstallFile::TCustomInstallFile(TComponent* owner) : TFileRelated(owner) {
  Installable = true;
  Include = true;
  SetNet(false);
  if (GlobalInstallFileList != nullptr) GlobalInstallFileList->Add(this);
  // Claims the lowest free slot of UniqueIdTable. When every slot is taken, no slot is claimed and
  // uniqueId_ keeps its initial value; the destructor and Loaded act only on in-range values.
  for (int id = 0; id < kUniqueIdCount; ++id) {
    if (!UniqueIdTable[static_cast<std::size_t>(id)]) {
      uniqueId_ = id;
      UniqueIdTable[static_cast<std::size_t>(id)] = true;
      break;
    }
  }
  TakeDesignDefaults();
}

TCustomInstallFile::~TCustomInstallFile() {
  // Both lists drop this object so neither keeps a pointer to a destroyed file.
  if (DeferredRegistrationList != nullptr) DeferredRegistrationList->Remove(this);
  if (GlobalInstallFileList != nullptr) GlobalInstallFileList->Remove(this);
  if (uniqueId_ >= 0 && uniqueId_ < kUniqueIdCount) {
    UniqueIdTable[static_cast<std::size_t>(uniqueId_)] = false;
  }
}

void TCustomInstallFile::Loaded() {
  TFileRelated::Loaded();
  // The first file to finish loading clears the whole table, discarding slots its constructors
  // claimed. Each loaded file then re-reserves the identifier stored in its form data. Identifiers
  // that ReadInfoFrom later looks up in an archive therefore come from the form data.
  if (!UniqueIdTableRebuilt) {
    UniqueIdTable.fill(false);
    UniqueIdTableRebuilt = true;
  }
  // An identifier from form data outside the table reserves nothing.
  if (uniqueId_ >= 0 && uniqueId_ < kUniqueIdCount) {
    UniqueIdTable[static_cast<std::size_t>(uniqueId_)] = true;
  }
}

// For example, "C:\Src\app.dll" gives IncludeFromDir "C:\Src" and FileName "app.dll". Outside
// loading, both setters run ApplyFileSettings, so DestName, the help flag and ActiveX follow from
// the name.
TCustomInstallFile* TCustomInstallFile::CreateFromPath(TComponent& owner, const std::string& path) {
  auto* file = TComponent::Create<TCustomInstallFile>(owner);
  file->SetIncludeFromDir(RemoveTrailingBackslash(ExtractFilePath(path)));
  file->SetFileName(ExtractFileName(path));
  return file;
}

// The container is set after the names, and ApplyFileSettings rejects one that is not a
// TFileContainer.
TCustomInstallFile* TCustomInstallFile::CreateInContainer(TComponent& owner,
                                                          const std::string& path,
                                                          TInstallContainer* container) {
  TCustomInstallFile* file = CreateFromPath(owner, path);
  file->SetContainer(container);
  return file;
}

// ---- Properties and their rules

TCustomInstallFile::TFileSettings TCustomInstallFile::CurrentSettings() const {
  // Snapshot of every rule-bound setting. Each setter changes one field of it and hands the whole
  // set to ApplyFileSettings, so the rules always see the combined result.
  return {Container(), includeFromDir_, fileName_, DestDir(),
          destName_,   DestDirType(),   fileType_, activeX_};
}

// While loading, the stored value is taken as it stands and no rule runs, so streamed combinations
// stay as saved.
void TCustomInstallFile::SetActiveX(bool value) {
  if (IsLoading()) {
    activeX_ = value;
    return;
  }
  TFileSettings s = CurrentSettings();
  s.activeX = value;
  ApplyFileSettings(s);
}

void TCustomInstallFile::SetDestName(const std::string& value) {
  if (IsLoading()) {
    destName_ = value;
    return;
  }
  TFileSettings s = CurrentSettings();
  s.destName = value;
  ApplyFileSettings(s);
}

void TCustomInstallFile::SetFileName(const std::string& value) {
  if (IsLoading()) {
    fileName_ = value;
    return;
  }
  TFileSettings s = CurrentSettings();
  s.fileName = value;
  ApplyFileSettings(s);
}

void TCustomInstallFile::SetFileType(TInstallFileType value) {
  if (IsLoading()) {
    fileType_ = value;
    return;
  }
  TFileSettings s = CurrentSettings();
  s.fileType = value;
  ApplyFileSettings(s);
}

void TCustomInstallFile::SetIncludeFromDir(const std::string& value) {
  if (IsLoading()) {
    includeFromDir_ = value;
    return;
  }
  TFileSettings s = CurrentSettings();
  s.includeFromDir = value;
  ApplyFileSettings(s);
}

void TCustomInstallFile::SetDestDir(const std::string& value) {
  // ApplyFileSettings sets applyingSettings_ while it calls the base setters. Any call that comes
  // back through this override then goes straight to the base instead of re-entering the rules.
  if (IsLoading() || applyingSettings_) {
    TFileRelated::SetDestDir(value);
    return;
  }
  TFileSettings s = CurrentSettings();
  s.destDir = value;
  ApplyFileSettings(s);
}

void TCustomInstallFile::SetDestDirType(TCustomPathSpecifier* value) {
  if (IsLoading() || applyingSettings_) {
    TFileRelated::SetDestDirType(value);
    return;
  }
  // Set only by an assignment made outside loading and outside ApplyFileSettings.
  destDirTypeAssigned_ = true;
  TFileSettings s = CurrentSettings();
  s.destDirType = value;
  ApplyFileSettings(s);
}

void TCustomInstallFile::SetContainer(TInstallContainer* value) {
  if (IsLoading() || applyingSettings_) {
    TFileRelated::SetContainer(value);
    return;
  }
  containerAssigned_ = true;
  TFileSettings s = CurrentSettings();
  s.container = value;
  ApplyFileSettings(s);
}

// Applies the rules in order: validate the container, derive DestName, the help flag and ActiveX
// from a new name, derive type and overwrite defaults, set the destination type and container,
// then commit. For example, renaming a normal file to "Viewer.OCX" sets DestName to "Viewer.OCX"
// and ActiveX to true. Because ActiveX was off, FileType becomes iftSystemWideDLL, with
// UpdateDLLCounter on, owVersionDate, a blank DestDir and the standard TpsSystem specifier.
void TCustomInstallFile::ApplyFileSettings(TFileSettings s) {
  const bool typeChanged = s.destDirType != DestDirType();
  const bool nameChanged = !SameText(s.fileName, fileName_);
  const bool folderChanged = !SameText(s.includeFromDir, includeFromDir_);
  // The check runs before any field changes, so a rejected container leaves the file exactly as it
  // was.
  if (s.container != nullptr && !s.container->InheritsFrom<TFileContainer>()) {
    throw IECustomInstallFile(kNeedsFileContainer, {std::string_view(Name())});
  }
  // A new non-blank source name also becomes the destination name; a blank one leaves DestName
  // alone.
  if (nameChanged && !IsBlank(s.fileName)) s.destName = s.fileName;
  const std::string extension = UpperCase(ExtractFileExt(s.fileName));
  // The help flag and ActiveX are recomputed only when the source name or folder changes. An
  // ActiveX value set directly therefore holds until the next rename.
  if (nameChanged || folderChanged) {
    RegisterAsHelp = extension == ".HLP" || extension == ".CNT";
    bool selfRegisters = false;
    // Any Exception from reading the version resource counts as not self-registering.
    try {
      selfRegisters = IsOLESelfRegisterPath(AddTrailingBackslash(s.includeFromDir) + s.fileName);
    } catch (const Exception&) {
    }
    s.activeX = extension == ".OCX" || selfRegisters;
  }
  // Only switching ActiveX from off to on forces the system-wide type; switching it off keeps the
  // current type.
  if (s.activeX && !activeX_) s.fileType = iftSystemWideDLL;
  // Applies only when the destination type itself changed and the file has one of these
  // extensions. A Windows or BDE folder picks version-and-date overwriting, while a System folder
  // makes the file a system-wide DLL for the switch below.
  if (typeChanged &&
      (extension == ".DLL" || extension == ".OCX" || extension == ".BLL" || extension == ".EXE") &&
      s.destDirType != nullptr) {
    if (s.destDirType->InheritsFrom<TpsWindow>() || s.destDirType->InheritsFrom<TpsBDEDLL>()) {
      OverwriteMode = owVersionDate;
    } else if (s.destDirType->InheritsFrom<TpsSystem>()) {
      s.fileType = iftSystemWideDLL;
    }
  }
  // Defaults are applied only on an actual type change. Moving back to iftNormal resets neither
  // OverwriteMode nor UpdateDLLCounter.
  if (s.fileType != fileType_) {
    switch (s.fileType) {
      case iftJustADLL:
      case iftApplicationSpecificDLL:
        OverwriteMode = owVersionDate;
        break;
      case iftVendorSharedDLL:
      case iftSystemWideDLL:
        UpdateDLLCounter = true;
        OverwriteMode = owVersionDate;
        break;
      case iftNormal:
        break;
    }
  }
  {
    // The base setters run their own steps (validation, the container's defaults) without
    // coming back here.
    TFlagScope applying(applyingSettings_);
    // The chosen type and container are set first. The switch then replaces the type for the three
    // DLL kinds; with no StandardPathSpecifiers list, the type becomes null.
    TInstallContainer::SetDestDirType(s.destDirType);
    TFileRelated::SetContainer(s.container);
    auto standard = [](const TClassInfo& cls) {
      return StandardPathSpecifiers != nullptr ? StandardPathSpecifiers->FindByClass(cls) : nullptr;
    };
    // For example, iftVendorSharedDLL stores DestDir "\System" under the common-files specifier,
    // while iftSystemWideDLL stores a blank DestDir under the system specifier.
    switch (s.fileType) {
      case iftApplicationSpecificDLL:
        s.destDir = "\\System";
        TInstallContainer::SetDestDirType(standard(TpsMainInstall::StaticClassInfo()));
        break;
      case iftVendorSharedDLL:
        s.destDir = "\\System";
        TInstallContainer::SetDestDirType(standard(TpsCommonFiles::StaticClassInfo()));
        break;
      case iftSystemWideDLL:
        s.destDir.clear();
        TInstallContainer::SetDestDirType(standard(TpsSystem::StaticClassInfo()));
        break;
      default:
        break;
    }
  }
  includeFromDir_ = s.includeFromDir;
  fileName_ = s.fileName;
  TInstallContainer::SetDestDir(s.destDir);
  destName_ = s.destName;
  fileType_ = s.fileType;
  activeX_ = s.activeX;
}

// Writes the three names directly, bypassing every rule of ApplyFileSettings.
void TCustomInstallFile::StoreNames(const std::string& folder, const std::string& file,
                                    const std::string& dest) {
  includeFromDir_ = folder;
  fileName_ = file;
  destName_ = dest;
}

bool TCustomInstallFile::IsOLESelfRegister() { return IsOLESelfRegisterPath(GetSourcePath()); }

// A size of zero or a failed read gives false. Otherwise the first language and code-page pair
// names the string block; for example, the pair 0x0409, 0x04B0 gives
// "\StringFileInfo\040904B0\OLESelfRegister". True means that value exists, whatever it holds.
bool TCustomInstallFile::IsOLESelfRegisterPath(const std::string& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return false;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return false;
  void* translation = nullptr;
  UINT length = 0;
  // At least four bytes are needed to hold one pair of WORDs.
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &translation, &length) ||
      translation == nullptr || length < 4) {
    return false;
  }
  const auto* pair = static_cast<const WORD*>(translation);
  char block[64];
  wsprintfA(block, "\\StringFileInfo\\%04X%04X\\OLESelfRegister", pair[0], pair[1]);
  void* value = nullptr;
  return VerQueryValueA(data.data(), block, &value, &length) != 0;
}

void TCustomInstallFile::SetState(TInstallFileState value) {
  // Form data never starts an operation.
  if (IsLoading()) return;
  // The guard returns state_ to ifsNone on every exit, including an exception from the operation;
  // ifsNone runs nothing but still resets.
  struct TReset {
    TInstallFileState& state;
    ~TReset() { state = ifsNone; }
  } reset{state_};
  switch (value) {
    case ifsCompress:
      Compress();
      break;
    case ifsInstall:
      Install();
      break;
    case ifsCopying:
      Copy();
      break;
    case ifsNone:
      break;
  }
}

// ---- Paths

std::string TCustomInstallFile::WrittenName() const {
  // Only the file-name part of DestName counts; a blank one falls back to the source file name.
  const std::string name = ExtractFileName(destName_);
  return IsBlank(name) ? ExtractFileName(GetSourcePath()) : name;
}

std::string TCustomInstallFile::GetDestinationPath() {
  return AddTrailingBackslash(GetDestDir()) + WrittenName();
}

std::string TCustomInstallFile::GetSourcePath() const {
  return AddTrailingBackslash(includeFromDir_) + fileName_;
}

// When true, a net install downloads this file itself and reads LocalFile, instead of using the
// container's download.
bool TCustomInstallFile::HasOwnArchive() const {
  return NetLocation() != nullptr || OverwriteMode == owVersion || OverwriteMode == owDate ||
         OverwriteMode == owVersionDate;
}

// Traditional distribution is never from the net and web distribution always is; any other type
// follows the Net flag.
bool TCustomInstallFile::FromNet() const {
  const TDistributeType type = CurrentDistributeType();
  return type != dtTraditional && (Net() || type == dtWeb);
}

// True only for a local file whose archive path matches the install's own, compared without regard
// to case.
bool TCustomInstallFile::ReadsInstallArchive() {
  return !FromNet() && GlobalInstall != nullptr &&
         SameText(GetArchiveFile(), GlobalInstall->GetArchiveFile());
}

// During a net install, this file's downloaded archive wins, then the container's downloaded
// archive. Before any download, and in every other state, the base path is used.
std::string TCustomInstallFile::GetArchiveFile() {
  if (FromNet() && state_ == ifsInstall) {
    if (HasOwnArchive() && IsDownloaded()) return LocalFile;
    auto* group = dynamic_cast<TFileContainer*>(Container());
    if (group != nullptr && group->IsDownloaded()) return group->GetDownloadedArchive();
  }
  return TFileRelated::GetArchiveFile();
}

// ---- Install

void TCustomInstallFile::SendInformation(std::int32_t code, TObject* PO) {
  // Without a container the information is dropped.
  if (Container() != nullptr) Container()->DoInformationEventControl(this, code, PO);
}

void TCustomInstallFile::RaiseUserAbort() { throw EAIUserAbort(); }

// An EAbort from the start handlers marks the file skipped, so WriteUninstallInfo records nothing
// for it. Otherwise the overwrite rule decides between keeping and writing. Either way
// AfterExtract, OnAfterInstall and the container's helpers run, on the write path from inside
// Extract.
void TCustomInstallFile::InstallHelpers() {
  ReplacementDeferred = false;
  installSkipped_ = false;
  try {
    SendInformation(icInstallStarts, this);
    if (OnBeforeInstall) OnBeforeInstall(this);
  } catch (const EAbort&) {
    installSkipped_ = true;
    SendInformation(icSkipped, this);
    return;
  }
  StopIfInstallEnded();
  if (IsBlank(GetDestDir())) throw IECustomInstallFile(kDestBlank, {std::string_view(Name())});
  // nrError also writes, so a comparison that cannot decide installs the file rather than keeping
  // the old one.
  const TNewerResult answer = TVersionResource::IsFileNewerByInfo(FileVersion, GetDestinationPath(),
                                                                  FileDate, OverwriteMode);
  bool write = answer == nrNewer || answer == nrError;
  if (write) {
    try {
      // EAbort here means the locked file stays and is kept; other exceptions propagate.
      ReplaceLockedFile();
    } catch (const EAbort&) {
      write = false;
    }
  }
  // A kept file still runs AfterExtract, so its help value, shared count and registration are done
  // as for a written one.
  if (!write) {
    SendInformation(icKept, this);
    AfterExtract();
    if (OnAfterInstall) OnAfterInstall(this);
    SendInformation(icInstalled, this);
    TInstallContainer::InstallHelpers();
    return;
  }
  std::string found;
  // LocalFile is replaced only when a local copy is found.
  if (FindLocalFile(found)) LocalFile = found;
  std::unique_ptr<TTmbrCompress> own;
  // own keeps a private archive alive until this method returns; archive points either to it or to
  // SharedArchive.
  TTmbrCompress* archive = ChooseArchive(own);
  try {
    Extract(*archive);
  } catch (...) {
    // No new file was completed: the locked file stays and keeps its name.
    RestoreReplacedName();
    throw;
  }
}

// A net file first downloads its own archive, or the container's if that is not yet downloaded. It
// then gets a fresh private archive opened on the downloaded path. A local file that reads the
// install's archive gets SharedArchive; any other gets a private one.
TTmbrCompress* TCustomInstallFile::ChooseArchive(std::unique_ptr<TTmbrCompress>& own) {
  if (FromNet()) {
    if (HasOwnArchive()) {
      Download();
    } else if (auto* group = dynamic_cast<TFileContainer*>(Container());
               group != nullptr && !group->IsDownloaded()) {
      group->Download();
    }
  } else if (SharedArchive != nullptr && ReadsInstallArchive()) {
    // The shared object carries the archive's offset inside the self-extracting program.
    return SharedArchive;
  }
  own = std::make_unique<TTmbrCompress>(nullptr);
  return own.get();
}

// Clearing passedProgress_ lets this file's first status report through the throttle. The new-disk
// prompt is hooked only when newDisk is set, and Compress and Copy pass false.
void TCustomInstallFile::HookArchive(TTmbrCompress& archive, bool newDisk) {
  passedProgress_.reset();
  archive.OnAborted = [this](TObject*) { RaiseUserAbort(); };
  archive.OnStatus = [this](TTmbrCompress* a, const TlzhFileStats& stats) {
    ArchiveStatus(a, stats);
  };
  if (newDisk) {
    archive.OnNewDisk = [this](TTmbrCompress* a, std::int32_t disk, std::string& path) {
      NewDiskPrompt(a, disk, path);
    };
  }
}

void TCustomInstallFile::UnhookArchive(TTmbrCompress& archive) noexcept {
  // A later operation of a shared archive must never call into this component.
  archive.OnAborted = nullptr;
  archive.OnStatus = nullptr;
  archive.OnNewDisk = nullptr;
}

// state_ is set before GetArchiveFile so a net install reads the downloaded archive, and status
// reports carry icInstallStatus. The guard resets it on every exit.
void TCustomInstallFile::Extract(TTmbrCompress& archive) {
  state_ = ifsInstall;
  struct TReset {
    TInstallFileState& state;
    ~TReset() { state = ifsNone; }
  } reset{state_};
  auto finish = [&] {
    UnhookArchive(archive);
    // An abort set on a private archive is passed on to SharedArchive. If the done message throws,
    // the archive is marked aborted and that exception propagates.
    if (archive.Abort && SharedArchive != nullptr) SharedArchive->Abort = true;
    try {
      SendDialogMessage(this, dcOperationDone, nullptr);
    } catch (...) {
      archive.Abort = true;
      throw;
    }
  };
  try {
    CreateFolder(GetDestDir());
    const std::string archivePath = GetArchiveFile();
    if (IsBlank(archivePath))
      throw IECustomInstallFile(kArchiveBlank, {std::string_view(fileName_)});
    archive.SetCompressedFile(archivePath);
    archive.ExtractDirectory = GetDestDir();
    archive.ExtractName = WrittenName();
    // The overwrite rule has decided to write this file; a second comparison by the archive
    // could only disagree with it (one that cannot read the destination's date would fail).
    archive.Overwrite = owAlways;
    HookArchive(archive, true);
    // One entry is processed: the source path, written as ExtractName inside ExtractDirectory.
    TStringList files;
    files.Add(GetSourcePath());
    archive.SetFilesToProcess(files);
    // An extraction starts with its stop cleared: one the exception handler set must not be lost.
    StopIfInstallEnded();
    archive.Extract();
    AfterExtract();
    if (OnAfterInstall) OnAfterInstall(this);
    SendInformation(icInstalled, this);
    TInstallContainer::InstallHelpers();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Shared by the written and the kept paths. The restart replacement is registered before the name
// is restored, so the help value, shared count and record below use the final name.
void TCustomInstallFile::AfterExtract() {
  if (renamedForReplacement_) {
    RegisterRestartReplacement();
    // After the restart the file has its own name again: the help value, the shared count and
    // the uninstall record name that file.
    RestoreReplacedName();
  }
  if (RegisterAsHelp) {
    WriteRegistryString(rrLocalMachine, kHelpKey, UpperCase(WrittenName()), GetDestDir());
  }
  // The count is raised only when UpdateDLLCounter is set; the help value above is named by the
  // upper-cased file name and holds its folder.
  if (UpdateDLLCounter && !IncrementSharedDLLCount()) {
    throw IECustomInstallFile(kCannotCount, {std::string_view(fileName_)});
  }
  // Without GlobalInstall, a deferred replacement falls to the branch below and registers the
  // server at once.
  if (ReplacementDeferred && GlobalInstall != nullptr) {
    // The server is registered by the run after the restart, once the file is in place.
    if (activeX_) GlobalInstall->AddUnfinished(Name(), ukRegisterServer);
  } else if (activeX_) {
    try {
      RegisterActiveX();
    } catch (const Exception&) {
      // A registration failure propagates when RaiseRegistrationErrors is set or no list exists.
      // Otherwise the file is queued once in DeferredRegistrationList.
      if (RaiseRegistrationErrors || DeferredRegistrationList == nullptr) throw;
      if (DeferredRegistrationList->IndexOf(this) < 0) DeferredRegistrationList->Add(this);
    }
  }
}

// ---- Archive events

void TCustomInstallFile::NewDiskPrompt(TTmbrCompress* archive, std::int32_t NewDisk,
                                       std::string& Path) {
  // Tag starts at 0 so a dialog or information handler can claim the prompt by setting it. The
  // guard clears Tag again on every exit.
  SetTag(0);
  struct TClearTag {
    TCustomInstallFile& file;
    ~TClearTag() { file.SetTag(0); }
  } clearTag{*this};
  TDiskParameter disk;
  disk.DiskNumber = NewDisk;
  // The default disk folder is the archive's own folder. OnNewDisk and the handlers given the
  // request through its pointer may change disk.Path.
  disk.Path = RemoveTrailingBackslash(ExtractFileDir(GetArchiveFile()));
  if (OnNewDisk) {
    std::string folder = disk.Path;
    OnNewDisk(this, NewDisk, folder);
    disk.Path = folder;
  }
  TList request;
  request.Add(this);
  request.Add(&disk);
  SendDialogMessage(this, dcNewDisk, &request);
  SendInformation(icNewDisk, &request);
  if (!OnNewDisk && Tag() == 0) {
    std::string text;
    // If the translated template fails to format, the untranslated one is used.
    try {
      text = Format(TranslateString(kInsertDisk), {std::int64_t{NewDisk}});
    } catch (const EConvertError&) {
      text = Format(kInsertDisk, {std::int64_t{NewDisk}});
    }
    // Cancel sets the archive's Abort, and Path is still handed back below.
    if (Application->MessageBox(text, "", MB_ICONINFORMATION | MB_OKCANCEL) == IDCANCEL) {
      archive->Abort = true;
    }
  }
  Path = RemoveTrailingBackslash(disk.Path);
}

void TCustomInstallFile::ArchiveStatus(TTmbrCompress*, const TlzhFileStats& FileStats) {
  // The block's pump may have ended the run; an archive of this file's own knows nothing of it.
  StopIfInstallEnded();
  // The archive reports every block it writes, thousands for a large file, and each report
  // passed on reaches every dialog of the install and repaints the copy window's bars. Its
  // listeners are given percentages to show: a block is passed on when it moves one, at most
  // once per interval, and always the first and the last of the file.
  const TPassedProgress progress{FileStats.FilePercent, FileStats.TotalPercent, FileStats.Done};
  const DWORD now = GetTickCount();
  // A report is dropped when it repeats the last percentages, or arrives within kProgressInterval
  // of the last one passed. For example, after 40% at tick 1000, 41% at 1010 is dropped and 41% at
  // 1030 passes. A done report always passes, and DWORD subtraction stays correct across a
  // tick-count wrap.
  if (passedProgress_ && !progress.done &&
      (*passedProgress_ == progress || now - passedAt_ < kProgressInterval)) {
    return;
  }
  passedProgress_ = progress;
  passedAt_ = now;
  TFileStatusParameter status;
  status.FileDone = FileStats.FileDone;
  status.FilePercent = FileStats.FilePercent;
  status.FileName = fileName_;
  status.FileStats = FileStats;
  status.TotalDone = FileStats.TotalDone;
  status.TotalPercent = FileStats.TotalPercent;
  if (OnStatus) OnStatus(this, status.FilePercent, status.TotalPercent);
  SendDialogMessage(this, dcFileStatus, &status);
  // With state_ at ifsNone, no information is sent, though OnStatus and the dialog message already
  // went out.
  std::int32_t code = 0;
  if (state_ == ifsCompress) code = icCompressStatus;
  if (state_ == ifsInstall) code = icInstallStatus;
  if (state_ == ifsCopying) code = icCopyStatus;
  if (code == 0) return;
  TList report;
  report.Add(this);
  report.Add(&status);
  SendInformation(code, &report);
}

// ---- Compress and copy

void TCustomInstallFile::Compress() {
  // An EAbort, including the one an excluded file raises, ends quietly, while any other exception
  // propagates. finish runs in both cases. SharedArchive is dereferenced directly, so it must be
  // assigned before compressing.
  state_ = ifsCompress;
  auto finish = [&] {
    if (SharedArchive != nullptr) UnhookArchive(*SharedArchive);
    state_ = ifsNone;
    SendDialogMessage(this, dcOperationDone, nullptr);
  };
  try {
    if (OnBeforeCompress) OnBeforeCompress(this);
    SendInformation(icCompressStarts, this);
    const std::string archivePath = GetArchiveFile();
    if (IsBlank(archivePath))
      throw IECustomInstallFile(kArchiveBlank, {std::string_view(fileName_)});
    // The blank-archive check comes first, so even an excluded file with no archive path raises.
    if (!Include) ::Abort();
    CreateFolder(ExtractFileDir(archivePath));
    SharedArchive->SetCompressedFile(archivePath);
    HookArchive(*SharedArchive, false);
    TStringList files;
    files.Add(GetSourcePath());
    SharedArchive->SetFilesToProcess(files);
    // The entry is stored under uniqueId_, the key ReadInfoFrom later finds with IndexOfId.
    SharedArchive->AddFiles(AddToArchive, uniqueId_);
    Compressed = 2;
    if (OnAfterCompress) OnAfterCompress(this);
    SendInformation(icCompressEnds, this);
  } catch (const EAbort&) {
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Same shape as Compress: handlers, then the Include and destination checks, then a plain copy
// through SharedArchive, which must be assigned.
void TCustomInstallFile::Copy() {
  state_ = ifsCopying;
  auto finish = [&] {
    if (SharedArchive != nullptr) UnhookArchive(*SharedArchive);
    state_ = ifsNone;
    SendDialogMessage(this, dcOperationDone, nullptr);
  };
  try {
    if (OnBeforeCopy) OnBeforeCopy(this);
    SendInformation(icCopyStarts, this);
    if (!Include) ::Abort();
    if (IsBlank(GetDestDir())) throw IECustomInstallFile(kDestBlank, {std::string_view(Name())});
    CreateFolder(GetDestDir());
    // A Cancel during the copy is the user's abort, not a finished copy.
    HookArchive(*SharedArchive, false);
    SharedArchive->CopyPlainFile(GetSourcePath(), GetDestinationPath());
    if (OnAfterCopy) OnAfterCopy(this);
    SendInformation(icCopyEnds, this);
  } catch (const EAbort&) {
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// ---- Archive information

void TCustomInstallFile::ReadInfoFromArchive() {
  // While an install runs, the information is read only once.
  if (IsInstallRunning() && ArchiveInfoRead) return;
  std::string path;
  // A local file reads its archive path. A net file reads its own downloaded archive, or else the
  // container's. If the container has not downloaded yet, nothing is read and the fields keep
  // their values.
  if (!FromNet()) {
    path = GetArchiveFile();
  } else if (HasOwnArchive() && IsDownloaded()) {
    path = LocalFile;
  } else {
    auto* group = dynamic_cast<TFileContainer*>(Container());
    if (group == nullptr)
      throw IECustomInstallFile(kNoContainerForInfo, {std::string_view(Name())});
    if (!group->IsDownloaded()) return;
    path = group->LocalFile;
  }
  ReadInfoFrom(path);
}

// SharedArchive is reused only for the install's own archive path.
void TCustomInstallFile::ReadInfoFrom(const std::string& archivePath) {
  if (IsBlank(archivePath)) throw IECustomInstallFile(kArchiveBlank, {std::string_view(fileName_)});
  std::unique_ptr<TTmbrCompress> own;
  TTmbrCompress* archive = nullptr;
  if (GlobalInstall != nullptr && SharedArchive != nullptr &&
      SameText(archivePath, GlobalInstall->GetArchiveFile())) {
    archive = SharedArchive;
  } else {
    own = std::make_unique<TTmbrCompress>(nullptr);
    archive = own.get();
  }
  archive->SetCompressedFile(archivePath);
  const std::int32_t index = archive->IndexOfId(uniqueId_);
  // An archive without this identifier leaves every field as it was and ArchiveInfoRead unset.
  if (index < 0) return;
  TlzhFileStats stats;
  archive->GetFileStats(index, stats);
  const TArchiveEntryHeader header = DecodeEntryHeader(stats.Header);
  PackedSize = header.PackedSize;
  FileDate = header.FileDate.Days();
  FileSize = header.FileSize;
  FileVersion = header.VersionText.Text().substr(0, kMaxVersionText);
  ArchiveInfoRead = true;
}

// The source is opened for reading with sharing allowed; a failed open raises the component's own
// message.
void TCustomInstallFile::ReadInfoFromFile() {
  const std::string source = GetSourcePath();
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(source, fmOpenRead | fmShareDenyNone);
  } catch (const EFileStreamError&) {
    throw IECustomInstallFile(kCannotReadInfo, {std::string_view(source)});
  }
  FILETIME written{};
  // The last-write time is converted to local DOS date and time. If any step fails, FileDate keeps
  // its value, and an empty result from DosDateTimeToDays stores 0.
  if (GetFileTime(file->Handle(), nullptr, nullptr, &written)) {
    FILETIME local{};
    WORD dosDate = 0, dosTime = 0;
    if (FileTimeToLocalFileTime(&written, &local) &&
        FileTimeToDosDateTime(&local, &dosDate, &dosTime)) {
      FileDate = DosDateTimeToDays(dosDate, dosTime).value_or(0);
    }
  }
  // Sizes above INT32_MAX are clamped; for example, a 3 GB file stores 2147483647.
  FileSize = static_cast<std::int32_t>(std::min<std::int64_t>(file->Size(), INT32_MAX));
  // The stream is closed before the version reader opens the same file.
  file.reset();
  TVersionResource reader(nullptr);
  reader.SetFileName(source);
  FileVersion = reader.VersionInfo()->FileVersion.substr(0, kMaxVersionText);
}

// ---- The uninstall record and shared-file counts

void TCustomInstallFile::WriteUninstallInfo(const std::string& UninstallKey) {
  // The key must pass IsProductRecordKey before anything is written.
  if (!IsProductRecordKey(UninstallKey)) {
    throw IECustomInstallFile(kBadProductName, {std::string_view(Name())});
  }
  // A skipped file was not written by this install: a file of its name is not the product's.
  if (installSkipped_) return;
  const std::string path = GetDestinationPath();
  // ActiveX files go under the "ActiveX" subkey as "FileN" = "path;1" for an .EXE or "path;0"
  // otherwise, followed by the new count. A bad count there propagates at once.
  if (activeX_) {
    const std::string key = AddTrailingBackslash(UninstallKey) + "ActiveX";
    const std::int32_t n = NextEntry(key);
    const char* kind = UpperCase(ExtractFileExt(fileName_)) == ".EXE" ? "1" : "0";
    WriteRegistryString(rrLocalMachine, key, "File" + std::to_string(n), path + ";" + kind);
    WriteRegistryString(rrLocalMachine, key, "Entries", std::to_string(n));
    return;
  }
  // Tries "Files", then "Files1" up to "Files9". A key whose count is not a number, or that
  // refuses the value, passes to the next, and the tenth failure propagates. For example, with
  // Entries "7", File8 is written and Entries becomes "8".
  for (int attempt = 0;; ++attempt) {
    const std::string key = AddTrailingBackslash(UninstallKey) + FilesKeyName(attempt);
    std::int32_t n = 0;
    try {
      n = NextEntry(key);
      WriteRegistryString(rrLocalMachine, key, "File" + std::to_string(n), path);
    } catch (const EConvertError&) {
      if (attempt + 1 >= kFilesKeyAttempts) throw;
      continue;
    } catch (const EIRCannotWriteValue&) {
      if (attempt + 1 >= kFilesKeyAttempts) throw;
      continue;
    }
    // The line is in this key now: a count that cannot follow it is the caller's failure, for
    // the line written again under the next key would appear twice.
    WriteRegistryString(rrLocalMachine, key, "Entries", std::to_string(n));
    return;
  }
}

// The key is opened, or created, with writes not deferred. A failure to open raises with the
// registry's open status.
bool TCustomInstallFile::IncrementSharedDLLCount() {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  registry.SetLazyWrite(false);
  if (!registry.OpenKey(SharedFileCountsKey, true)) {
    throw IECustomInstallFile(kCannotOpenCounts,
                              {std::string_view(Name()), std::int64_t{registry.OpenStatus()}});
  }
  // A count already at INT32_MAX stays there instead of overflowing.
  auto raised = [](std::int32_t count) { return count == INT32_MAX ? count : count + 1; };
  const std::string path = GetDestinationPath();
  // The short path's count is raised first. If reading or writing it throws, the full path's count
  // is raised instead, with an unreadable value taken as 0.
  const std::string shortPath = GetShortPath(path);
  try {
    registry.WriteInteger(shortPath, raised(registry.ReadInteger(shortPath)));
    return true;
  } catch (const Exception&) {
  }
  std::int32_t count = 0;
  try {
    count = registry.ReadInteger(path);
  } catch (const Exception&) {
    count = 0;
  }
  registry.WriteInteger(path, raised(count));
  return true;
}

// ---- Published form

void TInstallFile::DescribeClass(TClassBuilder<TInstallFile>& c) {
  using F = TInstallFile;
  // Rule-bound properties stream through their setters, which store values as they are while
  // loading. OverwriteMode, RegisterAsHelp and RunAfterInstall are bound to their fields directly
  // and run no rule.
  DescribeInstallFileSource(c);
  c.Property("Net", &F::Net, &F::SetNet);
  c.Property("NetLocation", &F::NetLocation, &F::SetNetLocation);
  c.Property("Order", &F::Order, &F::SetOrder);
  c.Property("ActiveX", &F::ActiveX, &F::SetActiveX);
  c.Property("DestName", &F::DestName, &F::SetDestName);
  c.Property("FileName", &F::FileName, &F::SetFileName);
  c.Property("FileType", &F::FileType, &F::SetFileType);
  c.Property("IncludeFromDir", &F::IncludeFromDir, &F::SetIncludeFromDir);
  c.Property("OverwriteMode", &F::OverwriteMode, &F::OverwriteMode);
  c.Property("RegisterAsHelp", &F::RegisterAsHelp, &F::RegisterAsHelp);
  c.Property("RunAfterInstall", &F::RunAfterInstall, &F::RunAfterInstall);
  DescribeInstallFileEnd(c);
}
