// File-related components and file containers: archives, downloads, the walks and progress.
#include <windows.h>

#include <optional>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/engine/cmp_TInstallContainer.h"
#include "installer/components/engine/cmp_TInstallPaths.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_API.h"
#include "routines/routines_Registry.h"
#include "routines/routines_Strings.h"

namespace {

// Each %s or %d in these messages is filled, in order, from the argument list given at the throw;
// for example, the nil-PO check passes the container's Name().
const char kNilPO[] = "%s got a nil PO parameter";
const char kNotInstallFile[] = "DoInformationEventControl parameter is not TInstallFile";
const char kNotAList[] = "DoInformationEventControl--PO is not a TList object";
const char kTooFewItems[] = "DoInformationEventControl--Not engouh parameters for status event";
const char kBadFirst[] = "DoInformationEventControl says bad first parameter";
const char kBadSecond[] = "DoInformationEventControl says bad second parameter";
const char kBadNth[] = "DoInformationEventControl says bad %d parameter";
const char kNotDownloadStatus[] =
    "The PO object passed to %s is not a TDownloadStatusParameter object";
const char kBothNetOptions[] =
    "Cannot pass both coForceNetFilesLocal and coForceFilesNet to Compress";
const char kCannotDelete[] = "%s cannot delete the archive file %s";
const char kNotDownloaded[] =
    "%s has not yet downloaded the archive file and therefore cannot retrieve the path of the "
    "archive file";
const char kBlankArchive[] =
    "Cannot either compress or decompress the following file because it's archive file "
    "property is blank. File is :%s";

// A null specifier counts as no archive specifier. When the type is one of these two classes,
// SetArchiveFile and SetArchiveFileType clear the stored relative archive name.
bool IsArchiveSpecifier(const TCustomPathSpecifier* specifier) {
  return specifier != nullptr && (specifier->InheritsFrom<TpsContainerArchiveFile>() ||
                                  specifier->InheritsFrom<TpsMainArchiveFile>());
}

// folder + "\" + rest; rest alone for an empty folder, so that a relative archive never turns
// into a path at the drive's root.
std::string InFolder(const std::string& folder, const std::string& rest) {
  // For example, InFolder("", "net\\Core.1") gives "net\\Core.1", and InFolder("C:\\Out",
  // "net\\Core.1") gives "C:\\Out\\net\\Core.1".
  return folder.empty() ? rest : folder + "\\" + rest;
}

std::string TrackingKeyOf(const std::string& name) {
  // For example, a tracking path "Software\\Setup" and the name "Core" give
  // "Software\\Setup\\Core"; the backslash is added only if the path lacks one.
  return AddTrailingBackslash(TrackingKeyPath) + name;
}

// A missing archive is not an error. Only a failed delete of an existing file throws, naming the
// owner and the path.
void DeleteOldArchive(const TComponent& owner, const std::string& path) {
  if (FileExists(path) && !DeleteFileA(path.c_str())) {
    throw IEFileContainer(kCannotDelete, {std::string_view(owner.Name()), std::string_view(path)});
  }
}

// Resets a walk's state on every path; assigning cannot fail.
class TStateReset {
 public:
  explicit TStateReset(TInstallFileState& state) : state_(state) {}
  ~TStateReset() { state_ = ifsNone; }
  TStateReset(const TStateReset&) = delete;
  TStateReset& operator=(const TStateReset&) = delete;

 private:
  // This is a reference, so the guard must not outlive the state it resets; each use is a local
  // inside the owning container's method.
  TInstallFileState& state_;
};

}  // namespace

// ---- TFileRelated

IMPLEMENT_CLASS(TFileRelated)

TFileRelated::TFileRelated(TComponent* owner) : TInstallObject(owner) { Installable = true; }

TFileRelated::~TFileRelated() = default;

// The archive type is defaulted only when the container was defaulted and standard specifiers
// exist. The defaulted flag lets Loaded drop this type again if the stream never assigned one.
void TFileRelated::TakeDesignDefaults() {
  TInstallObject::TakeDesignDefaults();
  if (!containerDefaulted_ || StandardPathSpecifiers == nullptr) return;
  StoreArchiveFileType(StandardPathSpecifiers->FindByClass<TpsContainerArchiveFile>());
  archiveFileTypeDefaulted_ = true;
  archiveFile_.clear();
}

// FreeNotification makes Notification receive opRemove when the specifier is destroyed, so the
// pointer is cleared rather than left dangling.
void TFileRelated::StoreArchiveFileType(TCustomPathSpecifier* value) {
  archiveFileType_ = value;
  if (value != nullptr) FreeNotification(value);
}

// With a type, the path is the specifier's expansion followed by the relative name. For example,
// "C:\\Src\\" + "pkg" gives "C:\\Src\\pkg", and "C:\\Src\\" + "" gives "C:\\Src" once the trailing
// backslash is stripped.
std::string TFileRelated::GetArchiveFile() {
  std::string path =
      archiveFileType_ == nullptr ? archiveFile_ : archiveFileType_->Expand(this) + archiveFile_;
  return RemoveTrailingBackslash(path);
}

// While loading, the streamed value is always kept. Otherwise an archive-specifier type discards
// the value and leaves the name empty.
void TFileRelated::SetArchiveFile(const std::string& value) {
  if (!IsLoading() && IsArchiveSpecifier(archiveFileType_)) {
    archiveFile_.clear();
  } else {
    archiveFile_ = value;
  }
}

// The assigned flag is set even for nullptr and while loading; Loaded uses it to keep the type.
// Validate runs before the store, so if it throws, the previous type stays.
void TFileRelated::SetArchiveFileType(TCustomPathSpecifier* value) {
  archiveFileTypeAssigned_ = true;
  if (!IsLoading() && value != nullptr) {
    value->Validate(this);
    if (IsArchiveSpecifier(value)) archiveFile_.clear();
  }
  StoreArchiveFileType(value);
}

void TFileRelated::SetNet(bool value) { net_ = value; }

// The assigned flag is set even when the container does not change. Re-assigning the same
// container returns without touching archive settings, and while loading only the base assignment
// runs.
void TFileRelated::SetContainer(TInstallContainer* value) {
  containerAssigned_ = true;
  if (value == Container()) return;
  TInstallObject::SetContainer(value);
  if (IsLoading()) return;
  // Moving into a file-related container points the type at the container-archive specifier and
  // clears the name. Moving anywhere else drops only a container-archive type.
  if (value != nullptr && value->InheritsFrom<TFileRelated>()) {
    if (StandardPathSpecifiers != nullptr) {
      SetArchiveFileType(StandardPathSpecifiers->FindByClass<TpsContainerArchiveFile>());
    }
    SetArchiveFile("");
  } else if (archiveFileType_ != nullptr &&
             archiveFileType_->InheritsFrom<TpsContainerArchiveFile>()) {
    SetArchiveFileType(nullptr);
  }
}

// The field is cleared directly rather than through SetArchiveFileType, so no validation runs and
// the assigned flag is left as it was.
void TFileRelated::DropContainer() {
  TInstallObject::DropContainer();
  if (archiveFileType_ != nullptr && archiveFileType_->InheritsFrom<TpsContainerArchiveFile>()) {
    archiveFileType_ = nullptr;
  }
}

// The path is cleared first, so on false it is always empty. A recorded file that no longer exists
// on disk also yields false.
bool TFileRelated::FindLocalFile(std::string& path) {
  path.clear();
  // Without a tracking key there is no record: never a key at the root of the machine's hive.
  if (IsBlank(Name()) || IsBlank(TrackingKeyPath)) return false;
  const std::string value =
      ReadRegistryString(rrLocalMachine, TrackingKeyOf(Name()), "LocalFile", "");
  if (IsBlank(value) || !FileExists(value)) return false;
  path = value;
  return true;
}

// Blank inputs make this a silent no-op. Only EIRCannotWriteValue is swallowed; any other
// exception propagates to the caller.
void TFileRelated::RecordLocalFile(const std::string& path) {
  if (IsBlank(Name()) || IsBlank(path) || IsBlank(TrackingKeyPath)) return;
  try {
    WriteRegistryString(rrLocalMachine, TrackingKeyOf(Name()), "LocalFile", path);
  } catch (const EIRCannotWriteValue&) {
    // A later start downloads again.
  }
}

// A non-blank LocalFile counts as downloaded without checking the disk; only otherwise is the
// registry record consulted.
bool TFileRelated::IsDownloaded() {
  if (!IsBlank(LocalFile)) return true;
  std::string found;
  return FindLocalFile(found);
}

// An explicit location wins. An install file inside a TFileContainer inherits the container's
// location chain, and one inside any other container gets nullptr. Every other object falls back
// to MainLocation.
TCustomNetInstallLocation* TFileRelated::NetLocationOf() {
  if (netLocation_ != nullptr) return netLocation_;
  if (InheritsFrom<TCustomInstallFile>() && Container() != nullptr) {
    auto* group = dynamic_cast<TFileContainer*>(Container());
    return group != nullptr ? group->NetLocationOf() : nullptr;
  }
  return MainLocation();
}

// Only the object's own handler receives the raw buffer. The dialog and the container get the
// parameter object, which carries no buffer.
void TFileRelated::DoDownloadStatus(TObject*, const std::string& FileName, std::int32_t BlockSize,
                                    std::int32_t BytesDone, std::int32_t TotalSize,
                                    const void* Buffer) {
  // The parameter lives on the stack, so the dialog and the container may use its address only for
  // the duration of their calls.
  TDownloadStatusParameter parameter;
  parameter.BlockSize = BlockSize;
  parameter.FileName = FileName;
  parameter.TotalSize = TotalSize;
  parameter.BytesDone = BytesDone;
  parameter.Percent = ProgressPercent(BytesDone, TotalSize);
  if (OnDownloadStatus) OnDownloadStatus(this, FileName, BlockSize, BytesDone, TotalSize, Buffer);
  SendDialogMessage(this, dcDownloadStatus, &parameter);
  if (Container() != nullptr)
    Container()->DoInformationEventControl(this, icDownloadStatus, &parameter);
}

// Raw fields are captured rather than the expanded GetArchiveFile path, so restoring gives back
// exactly what was set.
TFileRelated::TArchiveSettings TFileRelated::SaveArchiveSettings() const {
  return {AddToArchive, archiveFile_, archiveFileType_, Include};
}

// Fields are assigned directly, so no setter, validation or container logic runs; this keeps the
// call noexcept for use from CompressHelper's destructor-based restore.
void TFileRelated::RestoreArchiveSettings(const TArchiveSettings& saved) noexcept {
  AddToArchive = saved.addToArchive;
  archiveFile_ = saved.archiveFile;
  archiveFileType_ = saved.archiveFileType;
  Include = saved.include;
}

void TFileRelated::Loaded() {
  // A type that came only from TakeDesignDefaults and was never streamed is dropped before the
  // base Loaded sees it. The flag is then reset so later assignments are unaffected.
  if (archiveFileTypeDefaulted_ && !archiveFileTypeAssigned_) archiveFileType_ = nullptr;
  archiveFileTypeDefaulted_ = false;
  TInstallObject::Loaded();
  std::string found;
  // A download recorded in an earlier run restores LocalFile.
  if (FindLocalFile(found)) LocalFile = found;
}

// Pointers to a component being destroyed are cleared before the notification is passed to the
// base class.
void TFileRelated::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr) {
    if (netLocation_ != nullptr && component == LocationComponent(netLocation_)) {
      netLocation_ = nullptr;
    }
    if (component == archiveFileType_) archiveFileType_ = nullptr;
  }
  TInstallObject::Notification(component, operation);
}

// ---- TFileContainer

IMPLEMENT_CLASS(TFileContainer)

TFileContainer::TFileContainer(TComponent* owner)
    : TFileRelated(owner), description_(std::make_unique<TStringList>()) {
  TakeDesignDefaults();
}

TFileContainer::~TFileContainer() { FreeFiles(); }

void TFileContainer::SetDescription(const TStrings& value) { description_->Assign(value); }

// Only helpers of the install-file class are counted. The index taken by InstallFiles runs over
// these alone, not over all helpers.
int TFileContainer::InstallFileCount() const {
  return CountOfClass(TCustomInstallFile::StaticClassInfo());
}

TCustomInstallFile* TFileContainer::InstallFiles(int index) const {
  return static_cast<TCustomInstallFile*>(
      HelperOfClass(index, TCustomInstallFile::StaticClassInfo()));
}

// Only direct files are checked; nested containers are not searched.
bool TFileContainer::HasNetFiles() const {
  for (int i = 0; i < InstallFileCount(); ++i) {
    if (InstallFiles(i)->Net()) return true;
  }
  return false;
}

// Traditional distribution never reports unlocated files. A file counts only when it is net,
// included and has no location.
bool TFileContainer::HasUnlocatedNetFiles() {
  if (CurrentDistributeType() == dtTraditional) return false;
  for (int i = 0; i < InstallFileCount(); ++i) {
    TCustomInstallFile* file = InstallFiles(i);
    if (file->Net() && file->Include && file->NetLocation() == nullptr) return true;
  }
  return false;
}

// The match is case-insensitive, covers direct files only, and returns the first match.
TCustomInstallFile* TFileContainer::FindFile(const std::string& path) {
  for (int i = 0; i < InstallFileCount(); ++i) {
    if (SameText(InstallFiles(i)->GetSourcePath(), path)) return InstallFiles(i);
  }
  return nullptr;
}

// With All false, an unselected subcontainer is skipped together with its whole subtree, even if
// files inside it are selected.
std::int64_t TFileContainer::TotalSize(bool All, bool Deep) {
  // Each file's size is 32-bit, so no count of files a tree can hold overflows the sum.
  std::int64_t total = 0;
  for (int i = 0; i < InstallFileCount(); ++i) {
    TCustomInstallFile* file = InstallFiles(i);
    if (All || file->IsSelected()) total += file->FileSize;
  }
  if (Deep) {
    for (int i = 0; i < FileContainerCount(); ++i) {
      TFileContainer* group = FileContainers(i);
      if (All || group->IsSelected()) total += group->AllFilesSize(All);
    }
  }
  return total;
}

std::int64_t TFileContainer::AllFilesSize(bool All) { return TotalSize(All, true); }

std::int64_t TFileContainer::OwnFilesSize(bool All) { return TotalSize(All, false); }

// The sum always recurses into subcontainers. It saturates at the 32-bit limit instead of
// wrapping.
std::int32_t TFileContainer::TotalPackedSize(bool All) {
  std::int32_t total = 0;
  for (int i = 0; i < InstallFileCount(); ++i) {
    TCustomInstallFile* file = InstallFiles(i);
    if (All || file->IsSelected()) total = SaturatingAdd(total, file->PackedSize);
  }
  for (int i = 0; i < FileContainerCount(); ++i) {
    TFileContainer* group = FileContainers(i);
    if (All || group->IsSelected()) total = SaturatingAdd(total, group->TotalPackedSize(All));
  }
  return total;
}

// ArchiveInfoRead is set only after every file and subcontainer succeeds; a throw leaves it
// unchanged.
void TFileContainer::ReadInfoFromArchive() {
  TCursorScope hourglass;
  for (int i = 0; i < InstallFileCount(); ++i) InstallFiles(i)->ReadInfoFromArchive();
  for (int i = 0; i < FileContainerCount(); ++i) FileContainers(i)->ReadInfoFromArchive();
  ArchiveInfoRead = true;
}

void TFileContainer::ReadInfoFromFiles() {
  TCursorScope hourglass;
  for (int i = 0; i < InstallFileCount(); ++i) InstallFiles(i)->ReadInfoFromFile();
  for (int i = 0; i < FileContainerCount(); ++i) FileContainers(i)->ReadInfoFromFiles();
}

// Only the registry record is consulted, not the LocalFile property. With no existing recorded
// file, this throws.
std::string TFileContainer::GetDownloadedArchive() {
  std::string path;
  if (!FindLocalFile(path)) throw IEFileContainer(kNotDownloaded, {std::string_view(Name())});
  return path;
}

// The action itself sets state_. The guard returns it to ifsNone afterwards, including when the
// action throws; Compress runs with empty options.
void TFileContainer::SetState(TInstallFileState value) {
  TStateReset reset(state_);
  switch (value) {
    case ifsCompress:
      Compress({});
      break;
    case ifsInstall:
      Install();
      break;
    case ifsCopying:
      CopyFiles();
      break;
    case ifsNone:
      break;
  }
}

void TFileContainer::FreeFiles() { FreeHelpersOfClass(TCustomInstallFile::StaticClassInfo()); }

// The handler works on a copy of the path, which is written back to the disk parameter. Tag 1 is
// set only when a handler ran.
void TFileContainer::DoNewDisk(TCustomInstallFile* file, TDiskParameter& disk) {
  std::string path = disk.Path;
  if (OnNewDisk) {
    OnNewDisk(file, disk.DiskNumber, path);
    // Answered here: the file shows no prompt of its own.
    file->SetTag(1);
  }
  disk.Path = path;
}

void TFileContainer::DoReplacing(TCustomInstallFile* file) {
  if (OnReplacing) OnReplacing(file);
  SendDialogMessage(this, dcReplacing, file);
}

void TFileContainer::DoStatus(TCustomInstallFile* file, TFileStatusParameter& status) {
  if (OnStatus) OnStatus(file, status.FilePercent, status.TotalPercent);
  SendDialogMessage(this, dcFileStatus, &status);
}

void TFileContainer::SendInformationUp(std::int32_t code, TObject* PO) {
  if (Container() != nullptr) Container()->DoInformationEventControl(this, code, PO);
}

// TotalDone includes this file before Done advances. For example, with Done 300 and FileSize 200,
// TotalDone is 500 and Done then becomes 500.
void TFileContainer::CountFinished(TCustomInstallFile* file) {
  TFileStatusParameter status;
  status.FileDone = file->FileSize;
  status.FilePercent = 100;
  status.FileName = file->FileName();
  status.TotalDone = SaturatingAdd(Done, file->FileSize);
  status.TotalPercent = ProgressPercent(status.TotalDone, Total);
  DoStatus(file, status);
  Done = SaturatingAdd(Done, file->FileSize);
}

void TFileContainer::DoInformationEventControl(TInstallContainer*, std::int32_t Code, TObject* PO) {
  // Outside a walk the events stop here.
  if (state_ == ifsNone) return;
  // A nil PO is rejected only during a walk; outside one, the method has already returned.
  if (PO == nullptr) throw IEFileContainer(kNilPO, {std::string_view(Name())});
  switch (Code) {
    case icReplacing: {
      auto* file = dynamic_cast<TCustomInstallFile*>(PO);
      if (file == nullptr) throw IEFileContainer(kNotInstallFile);
      DoReplacing(file);
      break;
    }
    case icInstallStatus:
    case icCompressStatus:
    case icCopyStatus:
    case icNewDisk: {
      // These codes carry a list with the file at item 0 and its parameter at item 1; any further
      // items are ignored.
      auto* list = dynamic_cast<TList*>(PO);
      if (list == nullptr) throw IEFileContainer(kNotAList);
      if (list->Count() < 2) throw IEFileContainer(kTooFewItems);
      auto* file = dynamic_cast<TCustomInstallFile*>(list->Items(0));
      if (Code == icNewDisk) {
        if (file == nullptr) throw IEFileContainer(kBadNth, {std::int64_t{1}});
        auto* disk = dynamic_cast<TDiskParameter*>(list->Items(1));
        if (disk == nullptr) throw IEFileContainer(kBadNth, {std::int64_t{2}});
        DoNewDisk(file, *disk);
        SendDialogMessage(this, dcNewDisk, list);
        break;
      }
      if (file == nullptr) throw IEFileContainer(kBadFirst);
      auto* status = dynamic_cast<TFileStatusParameter*>(list->Items(1));
      if (status == nullptr) throw IEFileContainer(kBadSecond);
      // Progress is cumulative. For example, Done 1000 and FileDone 250 give TotalDone 1250, while
      // Done advances by FileStats.FileSize only once FileStats.Done is set.
      status->TotalDone = SaturatingAdd(Done, status->FileDone);
      status->TotalPercent = ProgressPercent(status->TotalDone, Total);
      DoStatus(file, *status);
      if (status->FileStats.Done) Done = SaturatingAdd(Done, status->FileStats.FileSize);
      break;
    }
    case icDownloadStatus: {
      // A child's download progress reaches this container's handler with no buffer.
      auto* status = dynamic_cast<TDownloadStatusParameter*>(PO);
      if (status == nullptr) throw IEFileContainer(kNotDownloadStatus, {std::string_view(Name())});
      if (OnDownloadStatus) {
        OnDownloadStatus(this, status->FileName, status->BlockSize, status->BytesDone,
                         status->TotalSize, nullptr);
      }
      SendDialogMessage(this, dcDownloadStatus, status);
      break;
    }
    // Skipped and kept files are counted as fully done, so the total can still reach Total.
    case icSkipped:
    case icKept: {
      auto* file = dynamic_cast<TCustomInstallFile*>(PO);
      if (file == nullptr) throw IEFileContainer(kBadFirst);
      CountFinished(file);
      break;
    }
    default:
      break;
  }
  // Every code, handled here or not, is forwarded to the enclosing container, which applies its
  // own walk-state check.
  SendInformationUp(Code, PO);
}

void TFileContainer::InstallHelpers() {
  // The state is set before the guard is built, so the guard's reset always applies. The cursor is
  // optional so that finish can end it before dialogs and handlers run.
  state_ = ifsInstall;
  TStateReset reset(state_);
  std::optional<TCursorScope> hourglass(std::in_place);
  auto finish = [&] {
    hourglass.reset();
    // The abort flag is read from SharedArchive only when one exists; otherwise the walk counts as
    // not aborted.
    const bool aborted = SharedArchive != nullptr && SharedArchive->Abort;
    SendDialogMessage(this, dcOperationDone, nullptr);
    if (OnAfterInstallObjects) OnAfterInstallObjects(this, aborted);
  };
  try {
    std::string found;
    // A recorded download is restored before archive info is read.
    if (FindLocalFile(found)) LocalFile = found;
    ReadInfoFromArchive();
    SendDialogMessage(this, dcInstallingHelpers, nullptr);
    SendInformationUp(icWalkStarts, this);
    // Total covers only selected files in the whole subtree, the same set whose progress events
    // arrive during the walk.
    Total = SaturatingAdd(0, AllFilesSize(false));
    Done = 0;
    if (OnBeforeInstallObjects) OnBeforeInstallObjects(this);
    // Helper events come back through DoInformationEventControl while state_ is ifsInstall, so
    // progress is counted against Total.
    TInstallContainer::InstallHelpers();
    SendInformationUp(icWalkEnds, this);
  } catch (...) {
    // The walk's end is told on the failure path too; a failure of that telling replaces the
    // one in flight, as it would in any clean-up step.
    finish();
    throw;
  }
  finish();
}

// There is no TStateReset here; finish returns the state to ifsNone on both normal and failing
// exits.
void TFileContainer::CopyFiles() {
  state_ = ifsCopying;
  auto finish = [&] {
    state_ = ifsNone;
    SendDialogMessage(this, dcOperationDone, nullptr);
  };
  try {
    // OnBeforeProcess runs even when the container is not included.
    if (OnBeforeProcess) OnBeforeProcess(this);
    if (Include) {
      SendInformationUp(icWalkStarts, this);
      ReadInfoFromFiles();
      Total = SaturatingAdd(0, AllFilesSize(false));
      Done = 0;
      // Files are copied before subcontainers. Each pass walks a snapshot, and HasHelper skips any
      // entry removed by an earlier step.
      for (TInstallContainer* helper : HelperSnapshot()) {
        auto* file = dynamic_cast<TCustomInstallFile*>(helper);
        if (file != nullptr && HasHelper(file)) file->Copy();
      }
      for (TInstallContainer* helper : HelperSnapshot()) {
        auto* group = dynamic_cast<TFileContainer*>(helper);
        if (group != nullptr && HasHelper(group)) group->CopyFiles();
      }
      if (OnAfterProcess) OnAfterProcess(this);
      SendInformationUp(icWalkEnds, this);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TFileContainer::Compress(TCompressOptions Options) {
  // The options are checked before any state change, so this throw leaves the container untouched.
  if (Options.Contains(coForceNetFilesLocal) && Options.Contains(coForceFilesNet)) {
    throw IEFileContainer(kBothNetOptions);
  }
  state_ = ifsCompress;
  auto finish = [&] {
    state_ = ifsNone;
    SendDialogMessage(this, dcOperationDone, nullptr);
  };
  try {
    if (OnBeforeProcess) OnBeforeProcess(this);
    if (Include) {
      // Nothing is read or deleted for an archive without a name.
      const std::string archive = GetArchiveFile();
      if (IsBlank(archive)) throw IEFileContainer(kBlankArchive, {std::string_view(Name())});
      SendInformationUp(icWalkStarts, this);
      ReadInfoFromFiles();
      // coIncludeExcluded also counts excluded files, matching CompressHelper, which includes them
      // for this pass.
      Total = SaturatingAdd(0, AllFilesSize(Options.Contains(coIncludeExcluded)));
      Done = 0;
      const std::string archiveFolder = RemoveTrailingBackslash(ExtractFileDir(archive));
      bool ownNetArchive = false;
      try {
        // For example, folder "C:\\Out", sub-path "net" and name "Core" give
        // "C:\\Out\\net\\Core.1". If IEFileRel_NoNetLocation is thrown, LocalFile is not assigned,
        // and the walk continues only under coForceNetFilesLocal.
        LocalFile = InFolder(archiveFolder, NetSubPath() + "\\" + Name() + ".1");
        ownNetArchive = true;
      } catch (const IEFileRel_NoNetLocation&) {
        if (!Options.Contains(coForceNetFilesLocal)) throw;
      }
      // Overwrite mode deletes the main archive's ".1" file before anything is written.
      if (AddToArchive == lzcOverwrite) DeleteOldArchive(*this, ChangeFileExt(archive, ".1"));
      // The container's own net archive is deleted only when some file will be written to it.
      if (ownNetArchive &&
          (HasNetFiles() || (Options.Contains(coForceFilesNet) && InstallFileCount() > 0))) {
        DeleteOldArchive(*this, LocalFile);
      }
      for (TInstallContainer* helper : HelperSnapshot()) {
        auto* related = dynamic_cast<TFileRelated*>(helper);
        if (related != nullptr && HasHelper(related)) {
          CompressHelper(*related, Options, archiveFolder);
        }
      }
      if (OnAfterProcess) OnAfterProcess(this);
      SendInformationUp(icWalkEnds, this);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TFileContainer::CompressHelper(TFileRelated& helper, TCompressOptions options,
                                    const std::string& archiveFolder) {
  // The destructor restores the saved settings on return or throw, so the redirection made for
  // this pass never persists in the design.
  struct TRestore {
    TFileRelated& helper;
    TFileRelated::TArchiveSettings saved;
    ~TRestore() { helper.RestoreArchiveSettings(saved); }
  } restore{helper, helper.SaveArchiveSettings()};
  // An excluded helper is included for this pass only.
  if (!helper.Include && options.Contains(coIncludeExcluded)) helper.Include = true;
  auto* file = dynamic_cast<TCustomInstallFile*>(&helper);
  // Only install files can be net. coForceNetFilesLocal overrides everything, and coForceFilesNet
  // makes every file net.
  const bool isNet = file != nullptr && !options.Contains(coForceNetFilesLocal) &&
                     (helper.Net() || options.Contains(coForceFilesNet));
  auto ownArchive = [&] {
    return InFolder(archiveFolder, helper.NetSubPath() + "\\" + helper.Name() + ".1");
  };
  auto moveTo = [&](TlzhCommand command, const std::string& path) {
    helper.AddToArchive = command;
    helper.SetArchiveFileType(nullptr);
    helper.SetArchiveFile(path);
  };
  TCustomPathSpecifier* type = helper.ArchiveFileType();
  // The branches are tried in order and the first match wins. A net file with its own location
  // overwrites its own archive.
  if (isNet && helper.NetLocation() != nullptr) {
    moveTo(lzcOverwrite, ownArchive());
  } else if (isNet) {
    // A file without its own archive adds to the container's LocalFile; Compress deleted that file
    // once before the loop.
    moveTo(lzcOnlyAdd, file->HasOwnArchive() ? ownArchive() : LocalFile);
  } else if (options.Contains(coOnlyAdd)) {
    // Both the type and the name are cleared.
    moveTo(lzcOnlyAdd, "");
  } else if (type != nullptr && type->InheritsFrom<TpsContainerArchiveFile>()) {
    // The container-archive type is kept, but the mode changes to add so the file appends to that
    // archive.
    helper.AddToArchive = lzcOnlyAdd;
  } else if (type != nullptr && type->InheritsFrom<TpsInstallSource>()) {
    // The folder of the main archive, or of this container's when GlobalInstall is null, is joined
    // to ArchiveFile() with no separator, so the relative name must carry its own leading
    // backslash.
    const std::string main =
        GlobalInstall != nullptr ? GlobalInstall->GetArchiveFile() : GetArchiveFile();
    moveTo(lzcOverwrite, RemoveTrailingBackslash(ExtractFileDir(main)) + helper.ArchiveFile());
  } else if (options.Contains(coRelocateArchives)) {
    moveTo(lzcOverwrite, archiveFolder + TextAfterColon(helper.GetArchiveFile()));
  }
  // Subcontainers recurse with the same options and files compress themselves; the restore runs
  // only after either returns or throws.
  if (auto* group = dynamic_cast<TFileContainer*>(&helper)) {
    group->Compress(options);
  } else if (file != nullptr) {
    file->Compress();
  }
}
