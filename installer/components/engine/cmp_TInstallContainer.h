// The install engine's component tree: containers and their helpers sorted by registered type
// and order, the numbered dialog messages a container sends its dialog helpers and the
// information events that travel up the tree, the file-related components and file
// containers with their walks, the install file, and the process-wide state of the engine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Component.h"
#include "framework/Forms.h"
#include "framework/List.h"
#include "framework/Strings.h"
#include "installer/components/archive/cmp_TTmbrCompress.h"
#include "installer/components/translator/cmp_TTranslator.h"
#include "installer/components/version/cmp_TVersion.h"

class TCustomPathSpecifier;
class TCustomNetInstallLocation;
class TInstallContainer;
class TFileContainer;
class TCustomInstallFile;

enum TInstallType : std::uint8_t { itFull, itDefault, itCompact, itAlways, itCustom };
using TInstallTypeSet = TSet<TInstallType>;
const TEnumInfo& EnumInfoOf(TInstallType);
enum TDistributeType : std::uint8_t { dtTraditional, dtWeb, dtTraditionalNet };
const TEnumInfo& EnumInfoOf(TDistributeType);
enum TInstallFileState : std::uint8_t { ifsNone, ifsCompress, ifsInstall, ifsCopying };
const TEnumInfo& EnumInfoOf(TInstallFileState);
enum TInstallFileType : std::uint8_t {
  iftNormal,
  iftJustADLL,
  iftApplicationSpecificDLL,
  iftVendorSharedDLL,
  iftSystemWideDLL
};
const TEnumInfo& EnumInfoOf(TInstallFileType);
const TEnumInfo& EnumInfoOf(TlzhCommand);

// What a compress walk does besides compressing (bit numbers as stored).
enum TCompressOption : std::uint8_t {
  coOnlyAdd,
  coRelocateArchives,
  coReserved,
  coForceNetFilesLocal,
  coForceFilesNet,
  coIncludeExcluded
};
using TCompressOptions = TSet<TCompressOption>;

using TInstallContainerNotifyEvent = std::function<void(TInstallContainer* Container)>;
using TAfterInstallObjectsEvent =
    std::function<void(TInstallContainer* Container, bool WasAborted)>;
using TInstallFileNotifyEvent = std::function<void(TCustomInstallFile* InstallFile)>;
using TInstallFileStatusEvent = std::function<void(
    TCustomInstallFile* InstallFile, std::int32_t FilePercentDone, std::int32_t TotalPercentDone)>;
using TInstallFileNewDiskEvent =
    std::function<void(TCustomInstallFile* InstallFile, std::int32_t NewDisk, std::string& Path)>;
// A download's progress: the remote name, the bytes of the latest read, the bytes so far, the
// size the server gave and the latest block.
using TDownloadStatusEvent =
    std::function<void(TObject* Sender, const std::string& FileName, std::int32_t BlockSize,
                       std::int32_t BytesDone, std::int32_t TotalSize, const void* Buffer)>;

// The dialog messages a container sends its own dialog helpers (registered type 9000).
enum TDialogCode : std::int32_t {
  dcIncluded = -999,       // passed its Include test, about to install
  dcFileStatus = -998,     // TFileStatusParameter
  dcReplacing = -997,      // the install file
  dcOperationDone = -996,  // a walk, or one file's compress, copy or extract, ended
  dcGoodInstall = -995,
  dcBadInstall = -994,
  dcNewDisk = -993,  // TList [install file, TDiskParameter]
  dcInstallingHelpers = -992,
  dcInstallEntered = -990,
  dcInstallFinished = -989,
  dcDownloadStatus = -988,  // TDownloadStatusParameter
  dcRebootNeeded = -987,
  dcRunStart1 = -986,  // the run-start notifications, sent in the order of kRunStartCodes
  dcBeforeReadArchive = -984,
  dcAfterReadArchive = -983,
  dcRunStart4 = -982,
  dcRunStart5 = -981,
  dcBeforeInstall = -980,  // sent last of the run-start notifications
  dcAfterGoodInstall = -979,
  dcAfterBadInstall = -978,
  dcRunStart6 = -977,
  dcRunStart2 = -976,
  dcRunStart3 = -975,
  dcShowStatus = -974,  // TMessageParameter
  dcHideStatus = -973,
};
// The run's start: these in order, then dcBeforeInstall.
inline constexpr std::array<std::int32_t, 6> kRunStartCodes = {
    dcRunStart1, dcRunStart2, dcRunStart3, dcRunStart4, dcRunStart5, dcRunStart6};

// The information events a file-related component sends its Container (with itself as Sender).
enum TInformationCode : std::int32_t {
  icInstalled = 1001,       // the install file (installed or kept)
  icInstallStarts = 1002,   // the install file
  icReplacing = 1003,       // the install file
  icCompressStarts = 1004,  // the install file
  icCompressEnds = 1005,
  icCopyStarts = 1006,
  icCopyEnds = 1007,
  icInstallStatus = 1008,  // TList [install file, TFileStatusParameter]
  icCompressStatus = 1009,
  icCopyStatus = 1010,
  icNewDisk = 1011,     // TList [install file, TDiskParameter]
  icWalkStarts = 1012,  // the container
  icWalkEnds = 1013,
  icDownloadStatus = 1014,  // TDownloadStatusParameter
  icSkipped = 1015,         // the install file: stopped by the silent abort before it began
  icKept = 1016,            // the install file: the overwrite rule kept the destination
};

// The tree's own failures. All translate their text first.
DECLARE_EXCEPTION(IEInstallContainer, IException);
DECLARE_EXCEPTION(IEContainerList, IException);
DECLARE_EXCEPTION(IECustomInstallFileList, IException);
DECLARE_EXCEPTION(IENoTamberlyPath, IException);
DECLARE_EXCEPTION(IEFileContainer, IException);
DECLARE_EXCEPTION(IEFileRelated, IException);
DECLARE_EXCEPTION(IEFileRel_NoNetLocation, IException);
DECLARE_EXCEPTION(IECustomInstallFile, IException);

// ---- Parameter objects of the dialog messages and information events: made, filled and
// freed by the sender; receivers read them (a new-disk receiver may change Path).

class TMessageParameter : public TObject {
  DECLARE_CLASS(TMessageParameter, TObject)
  std::string Text;
};

class TDiskParameter : public TObject {
  DECLARE_CLASS(TDiskParameter, TObject)
  std::int32_t DiskNumber = 0;
  std::string Path;  // the folder to read the disk from
};

class TFileStatusParameter : public TObject {
  DECLARE_CLASS(TFileStatusParameter, TObject)
  std::int32_t FileDone = 0;
  std::int32_t FilePercent = 0;  // 0..100
  std::string FileName;
  TlzhFileStats FileStats;
  std::int32_t TotalDone = 0;     // bytes of the whole walk; each container rewrites it
  std::int32_t TotalPercent = 0;  // 0..100
};

class TDownloadStatusParameter : public TObject {
  DECLARE_CLASS(TDownloadStatusParameter, TObject)
  std::int32_t BlockSize = 0;
  std::string FileName;
  std::int32_t TotalSize = 0;
  std::int32_t BytesDone = 0;
  std::int32_t Percent = 0;
};

// done / total x 100 rounded half to even, computed in 64 bits and kept within 0..100; 0 when
// total is 0 or less.
std::int32_t ProgressPercent(std::int64_t done, std::int64_t total);
// a + b, held at the 32-bit limits instead of wrapping.
std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b);

// ---- Typed lists (references only).

class TInstallContainerList : public TList {
  DECLARE_CLASS(TInstallContainerList, TList)
  TInstallContainer* Items(int index) const;
  // nil raises IEContainerList "Cannot add a blank entry to the TInstallContainerList object".
  int Add(TInstallContainer* item);
  int Remove(TInstallContainer* item);
};

class TCustomInstallFileList : public TList {
  DECLARE_CLASS(TCustomInstallFileList, TList)
  TCustomInstallFile* Items(int index) const;
  // nil raises IECustomInstallFileList "Cannot add a blank entry to the TCustomInstallFileList
  // object".
  int Add(TCustomInstallFile* item);
  int Remove(TCustomInstallFile* item);
};

// ---- The tree.

// A node of the tree. Helpers are references: the container frees none; the form frees all.
// Every container is listed in GlobalContainerList from construction to destruction, and a
// destroyed container is dropped, by identity, from every other container's helpers.
class TInstallContainer : public TComponent {
  DECLARE_CLASS(TInstallContainer, TComponent)

  // On a form, makes sure the standard path specifiers exist first (EnsureStandardSpecifiers);
  // a name already taken raises from here.
  explicit TInstallContainer(TComponent* owner);
  ~TInstallContainer() override;

  // Installed by the parent's InstallHelpers (file-related components set it).
  bool Installable = false;
  bool Include = true;
  TInstallTypeSet InstallTypes() const { return installTypes_; }
  // An empty set, or one that gains itAlways, gives [itAlways]; otherwise itAlways is dropped
  // when other members remain.
  void SetInstallTypes(TInstallTypeSet value);
  TInstallType CurrentInstallType() const { return currentInstallType_; }
  // On every helper first (recursively, in list order), then here.
  void SetCurrentInstallType(TInstallType value);
  TInstallContainerNotifyEvent OnAfterProcess, OnBeforeProcess, OnIncluded;

  const std::string& DestDir() const { return destDir_; }
  virtual void SetDestDir(const std::string& value);
  TCustomPathSpecifier* DestDirType() const { return destDirType_; }
  // Outside loading a specifier first validates this container (and raises when it cannot
  // serve it); the reference is dropped when the specifier goes.
  virtual void SetDestDirType(TCustomPathSpecifier* value);
  std::int32_t Order() const { return order_; }

  // ---- The helper list, sorted by registered type, then Order.
  int HelperCount() const { return static_cast<int>(helpers_.size()); }
  // Raises IEInstallContainer for an index outside the list.
  TInstallContainer* Helpers(int index) const;
  int CountOfClass(const TClassInfo& cls) const;
  // The index-th helper of class cls (or a descendant); raises IEInstallContainer when there
  // are not that many.
  TInstallContainer* HelperOfClass(int index, const TClassInfo& cls) const;
  // Frees through its owner, last first, every helper of class cls that is not already going;
  // each leaves the list as it goes. Helpers without owner are left to whoever made them.
  void FreeHelpersOfClass(const TClassInfo& cls);
  bool HasHelper(const TObject* helper) const;
  // Inserts helper at its place (see the sort rule in the .cpp); raises for nil and cycles and
  // then leaves the list unchanged.
  virtual void AddHelper(TInstallContainer* helper);
  // Removes helper by identity (nothing for nil or a stranger); renumbers outside loading.
  virtual void RemoveHelper(TObject* helper);
  // Each helper's Order := its 0-based place within its registered type.
  void RenumberOrder();
  // helper is being destroyed: it leaves this container's list, whatever its class.
  virtual void HelperDestroyed(TInstallContainer* helper);

  virtual int FileContainerCount();
  virtual TFileContainer* FileContainers(int index);

  // ---- Dialog messages: to each own helper of registered type 9000, in list order. A helper
  // that leaves the list meanwhile gets nothing more; a receiver's exception ends the
  // broadcast and reaches the sender.
  void SendDialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO);
  virtual void DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO);
  virtual void ShowStatusMessage(const std::string& text);
  void HideStatusMessage();
  // Information events from a helper; only file containers react.
  virtual void DoInformationEventControl(TInstallContainer* Sender, std::int32_t Code, TObject* PO);

  // The destination folder: DestDir, after the specifier's folder when there is one; one
  // trailing "\" removed.
  virtual std::string GetDestDir();
  // 1000 file containers, 2000 install files, 9000 dialogs; the base raises.
  virtual std::int32_t RegisteredType();
  // The install step: events and messages around InstallHelpers and the uninstall record's
  // line; the silent abort ends it quietly.
  virtual void Install();
  // Installs each installable helper in list order.
  virtual void InstallHelpers();
  // Include, and whether the current install type takes part.
  virtual bool IsSelected();
  virtual void AfterReboot();
  virtual void RefreshLanguage();
  virtual void WriteUninstallInfo(const std::string& UninstallKey);

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  bool TakesPartInInstallType() const;
  // The helpers as they stand now, for walks that call out.
  std::vector<TInstallContainer*> HelperSnapshot() const { return helpers_; }
  void StoreDestDirType(TCustomPathSpecifier* value);

  std::int32_t order_ = -1;
  bool destDirTypeAssigned_ = false;
  bool destDirTypeDefaulted_ = false;

 private:
  friend class TInstallObject;
  std::size_t InsertPosition(TInstallContainer* helper) const;

  std::vector<TInstallContainer*> helpers_;
  TInstallTypeSet installTypes_{itAlways};
  TInstallType currentInstallType_ = itAlways;
  std::string destDir_;
  TCustomPathSpecifier* destDirType_ = nullptr;
};

// A node with a parent container.
class TInstallObject : public TInstallContainer {
  DECLARE_CLASS(TInstallObject, TInstallContainer)

  explicit TInstallObject(TComponent* owner);
  // Leaves its container first.
  ~TInstallObject() override;

  TInstallContainer* Container() const { return container_; }
  // Joins value's helpers and leaves the old container's; outside loading the destination
  // becomes the container's (psContainerDestDir), or that default is dropped with the
  // container.
  virtual void SetContainer(TInstallContainer* value);
  // While loading stored; otherwise re-placed in the container (ignored without one).
  void SetOrder(std::int32_t value);

  void HelperDestroyed(TInstallContainer* helper) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // The container went away: drop it and the defaults that came with it; never raises.
  virtual void DropContainer();
  // At the end of the constructor of a class with a registered type: in the designer, the
  // new component joins the install object with its default destination.
  void TakeDesignDefaults();

  bool containerAssigned_ = false;
  bool containerDefaulted_ = false;

 private:
  TInstallContainer* container_ = nullptr;
};

// ---- File-related components and file containers.

// Tied to an archive: which one (a specifier and a path), how the build writes it, and the
// download of its own archive (its Name with ".1") from a net install location.
class TFileRelated : public TInstallObject {
  DECLARE_CLASS(TFileRelated, TInstallObject)

  explicit TFileRelated(TComponent* owner);
  ~TFileRelated() override;

  // The local copy of the component's archive after a download (or found in the tracking
  // key); for a container during a compress, the net archive being built.
  std::string LocalFile;
  TlzhCommand AddToArchive = lzcOverwrite;
  bool ArchiveInfoRead = false;
  TDownloadStatusEvent OnDownloadStatus;

  const std::string& ArchiveFile() const { return archiveFile_; }
  virtual void SetArchiveFile(const std::string& value);
  TCustomPathSpecifier* ArchiveFileType() const { return archiveFileType_; }
  virtual void SetArchiveFileType(TCustomPathSpecifier* value);
  bool Net() const { return net_; }
  virtual void SetNet(bool value);
  TCustomNetInstallLocation* NetLocation() const { return netLocation_; }
  virtual void SetNetLocation(TCustomNetInstallLocation* value);

  // The archive: ArchiveFile after the specifier's folder when there is one; one trailing "\"
  // removed.
  virtual std::string GetArchiveFile();
  virtual void DoDownloadStatus(TObject* Sender, const std::string& FileName,
                                std::int32_t BlockSize, std::int32_t BytesDone,
                                std::int32_t TotalSize, const void* Buffer);
  virtual void Download();
  virtual bool IsDownloaded();
  // Records path as this component's download in the tracking key (nothing for a blank Name,
  // path or tracking key path).
  virtual void RecordLocalFile(const std::string& path);
  // The recorded download when it still exists; false for a blank Name or tracking key path.
  bool FindLocalFile(std::string& path);
  TCustomNetInstallLocation* NetLocationOf();
  std::string NetSubPath();

  // The settings a compress walk changes and puts back.
  struct TArchiveSettings {
    TlzhCommand addToArchive;
    std::string archiveFile;
    TCustomPathSpecifier* archiveFileType;
    bool include;
  };
  TArchiveSettings SaveArchiveSettings() const;
  // Puts saved settings back as they were, without the setters' rules: it runs on clean-up
  // paths and never raises.
  void RestoreArchiveSettings(const TArchiveSettings& saved) noexcept;

  void SetContainer(TInstallContainer* value) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  void DropContainer() override;
  void TakeDesignDefaults();

  bool archiveFileTypeAssigned_ = false;
  bool archiveFileTypeDefaulted_ = false;

 private:
  friend class TCustomInstall;
  void StoreArchiveFileType(TCustomPathSpecifier* value);
  // The net location unit's parts this one uses.
  static TComponent* LocationComponent(TCustomNetInstallLocation* location);
  static TCustomNetInstallLocation* MainLocation();
  std::string archiveFile_;
  TCustomPathSpecifier* archiveFileType_ = nullptr;
  bool net_ = true;
  TCustomNetInstallLocation* netLocation_ = nullptr;
};

// A group of install files and sub-groups: the install, copy and compress walks, their byte
// totals, and the information events turned into progress.
class TFileContainer : public TFileRelated {
  DECLARE_CLASS(TFileContainer, TFileRelated)

  explicit TFileContainer(TComponent* owner);
  // Frees its install files, then goes.
  ~TFileContainer() override;

  std::int32_t Total = 0;  // bytes of the current walk
  std::int32_t Done = 0;   // bytes of its finished files
  bool AllowChangeDir = true;
  bool AllowChangeInclude = true;
  TStringList* Description() const { return description_.get(); }
  void SetDescription(const TStrings& value);
  std::string GroupName;
  TInstallFileStatusEvent OnStatus;
  TInstallFileNewDiskEvent OnNewDisk;
  TInstallFileNotifyEvent OnReplacing;
  TInstallFileState State() const { return state_; }
  TAfterInstallObjectsEvent OnAfterInstallObjects;
  TInstallContainerNotifyEvent OnBeforeInstallObjects;

  virtual void DoNewDisk(TCustomInstallFile* file, TDiskParameter& disk);
  virtual void DoReplacing(TCustomInstallFile* file);
  virtual void DoStatus(TCustomInstallFile* file, TFileStatusParameter& status);
  // Sizes of the install files taking part (All: every one), with Deep also the sub-groups';
  // 64-bit, since a group may hold more than 2 GiB.
  virtual std::int64_t TotalSize(bool All, bool Deep);
  // Runs the walk of that state; afterwards State is ifsNone.
  virtual void SetState(TInstallFileState value);
  virtual void CopyFiles();
  virtual void FreeFiles();
  virtual void Compress(TCompressOptions Options);
  // The own install file whose source path is path (ignoring case); null when none.
  virtual TCustomInstallFile* FindFile(const std::string& path);
  virtual std::int32_t TotalPackedSize(bool All);
  virtual std::string GetDownloadedArchive();
  virtual std::int64_t OwnFilesSize(bool All);
  virtual std::int64_t AllFilesSize(bool All);
  virtual void ReadInfoFromArchive();
  virtual void ReadInfoFromFiles();
  virtual bool HasUnlocatedNetFiles();

  int InstallFileCount() const;
  TCustomInstallFile* InstallFiles(int index) const;
  bool HasNetFiles() const;

  void DoInformationEventControl(TInstallContainer* Sender, std::int32_t Code,
                                 TObject* PO) override;
  std::int32_t RegisteredType() override { return 1000; }
  void InstallHelpers() override;

 protected:
  void SendInformationUp(std::int32_t code, TObject* PO);
  TInstallFileState state_ = ifsNone;

 private:
  void CountFinished(TCustomInstallFile* file);
  void CompressHelper(TFileRelated& helper, TCompressOptions options,
                      const std::string& archiveFolder);
  std::unique_ptr<TStringList> description_;
};

// ---- The install file.

class TCustomInstallFile : public TFileRelated {
  DECLARE_CLASS(TCustomInstallFile, TFileRelated)

  // Joins GlobalInstallFileList and takes the first free identifier.
  explicit TCustomInstallFile(TComponent* owner);
  // Leaves the lists and frees its identifier.
  ~TCustomInstallFile() override;

  bool ActiveX() const { return activeX_; }
  virtual void SetActiveX(bool value);
  std::int32_t PackedSize = 0;
  std::uint8_t Compressed = 0;  // 2 once Compress added it to an archive
  double FileDate = 0;          // day-count date-time
  const std::string& DestName() const { return destName_; }
  virtual void SetDestName(const std::string& value);
  const std::string& FileName() const { return fileName_; }
  virtual void SetFileName(const std::string& value);
  TInstallFileType FileType() const { return fileType_; }
  virtual void SetFileType(TInstallFileType value);
  const std::string& IncludeFromDir() const { return includeFromDir_; }
  virtual void SetIncludeFromDir(const std::string& value);
  TOverwriteType OverwriteMode = owAlways;
  bool RegisterAsHelp = false;
  bool RunAfterInstall = false;
  std::int32_t FileSize = 0;
  TInstallFileState State() const { return state_; }
  // Runs the operation of that state (never stores it); ignored while loading.
  virtual void SetState(TInstallFileState value);
  std::int32_t UniqueID() const { return uniqueId_; }
  void SetUniqueID(std::int32_t value) { uniqueId_ = value; }
  bool UpdateDLLCounter = false;
  std::string FileVersion;  // at most 20 characters
  TInstallFileNotifyEvent OnAfterCompress, OnAfterCopy, OnAfterInstall, OnBeforeCompress,
      OnBeforeCopy, OnBeforeInstall;
  TInstallFileStatusEvent OnStatus;
  TInstallFileNewDiskEvent OnNewDisk;
  TInstallFileNotifyEvent OnReplacing;

  // Makes one whose source is path (folder and name).
  static TCustomInstallFile* CreateFromPath(TComponent& owner, const std::string& path);
  static TCustomInstallFile* CreateInContainer(TComponent& owner, const std::string& path,
                                               TInstallContainer* container);

  // The user abort (the archive's abort handler).
  [[noreturn]] virtual void RaiseUserAbort();
  // Makes room for the file at the destination before it is written. A destination held
  // open by another program is left alone and the new file is written beside it under a
  // numbered name (DestName changes until the new file is complete; see AfterExtract).
  virtual void ReplaceLockedFile();
  // Registers the installed self-registering server: a program through "/REGSERVER", any
  // other file through its DllRegisterServer.
  void RegisterActiveX();
  virtual void RegisterActiveXDll();
  virtual void RegisterActiveXExe();
  // After the restart: registers the server whose file was replaced then.
  void AfterReboot() override;
  virtual void Compress();
  virtual void Copy();
  virtual void ReadInfoFromArchive();
  virtual void ReadInfoFromFile();
  virtual bool IsOLESelfRegister();
  // Whether the version resource of the file at path carries "OLESelfRegister".
  static bool IsOLESelfRegisterPath(const std::string& path);
  // Raises the file's shared-file count; true, or raises.
  virtual bool IncrementSharedDLLCount();
  // The steps after the file is in place (or was kept): the restart replacement of a locked
  // destination (the original name is taken back), its help registration, shared-file count
  // and server registration (deferred during a run when it fails).
  void AfterExtract();
  // Whether the last install of this file waits for the next restart.
  bool ReplacementWaitsForRestart() const { return ReplacementDeferred; }
  // Whether the last install skipped this file (its before-install handler raised the silent
  // abort), so that this install did not write it.
  bool InstallSkipped() const { return installSkipped_; }

  // The folder and the name the archive writes the file under.
  std::string GetDestinationPath();
  std::string GetSourcePath() const;
  bool HasOwnArchive() const;
  // Whether this install takes the file from the net (a net file of a mixed install, any file
  // of a web install) rather than from a local archive.
  bool FromNet() const;
  // Whether the file is read from the install's own archive, through SharedArchive, which
  // knows where that archive begins inside a self-extracting program.
  bool ReadsInstallArchive();
  void NewDiskPrompt(TTmbrCompress* archive, std::int32_t NewDisk, std::string& Path);
  void ArchiveStatus(TTmbrCompress* archive, const TlzhFileStats& FileStats);

  std::string GetArchiveFile() override;
  void SetDestDir(const std::string& value) override;
  void SetDestDirType(TCustomPathSpecifier* value) override;
  void SetContainer(TInstallContainer* value) override;
  std::int32_t RegisteredType() override { return 2000; }
  void InstallHelpers() override;
  void WriteUninstallInfo(const std::string& UninstallKey) override;
  void Loaded() override;

  // The name of the counts key below HKEY_LOCAL_MACHINE; tests point it elsewhere.
  static std::string SharedFileCountsKey;

 protected:
  // What the property rules are given: the current values with one replaced.
  struct TFileSettings {
    TInstallContainer* container;
    std::string includeFromDir, fileName, destDir, destName;
    TCustomPathSpecifier* destDirType;
    TInstallFileType fileType;
    bool activeX;
  };
  TFileSettings CurrentSettings() const;
  void ApplyFileSettings(TFileSettings settings);
  // The name the archive writes: DestName's file name, or the source file's name when blank.
  std::string WrittenName() const;
  // Stores the source folder, file name and destination name without the property rules.
  void StoreNames(const std::string& folder, const std::string& file, const std::string& dest);
  // An information event to the container, when there is one.
  void SendInformation(std::int32_t code, TObject* PO);
  TInstallFileState state_ = ifsNone;

 private:
  void HookArchive(TTmbrCompress& archive, bool newDisk);
  static void UnhookArchive(TTmbrCompress& archive) noexcept;
  void Extract(TTmbrCompress& archive);
  void ReadInfoFrom(const std::string& archivePath);
  TTmbrCompress* ChooseArchive(std::unique_ptr<TTmbrCompress>& own);
  // Arranges for the complete new file (under the numbered name) to replace the locked one
  // at the next start of Windows.
  void RegisterRestartReplacement();
  // Gives DestName back after a replacement beside a locked destination.
  void RestoreReplacedName();
  // The percentages last passed on from the archive, for the operation under way.
  struct TPassedProgress {
    std::uint8_t filePercent, totalPercent;
    bool done;
    bool operator==(const TPassedProgress&) const = default;
  };
  std::optional<TPassedProgress> passedProgress_;
  std::uint32_t passedAt_ = 0;  // GetTickCount of the last block passed on
  bool ReplacementDeferred = false;
  // The last install skipped this file (its before-install handler raised the silent abort).
  bool installSkipped_ = false;
  std::string lockedDestName_;  // DestName before the numbered name, while one is used
  bool renamedForReplacement_ = false;
  bool applyingSettings_ = false;
  bool activeX_ = false;
  std::string destName_, fileName_, includeFromDir_;
  TInstallFileType fileType_ = iftNormal;
  std::int32_t uniqueId_ = 0;
};

// The published install file of the setup form.
class TInstallFile : public TCustomInstallFile {
  DECLARE_CLASS(TInstallFile, TCustomInstallFile)
  using TCustomInstallFile::TCustomInstallFile;
  static void DescribeClass(TClassBuilder<TInstallFile>& c);
};

// What every published install entry lists first: where its file comes from, which container
// holds it, where it goes and when it is installed.
template <class T>
void DescribeInstallFileSource(TClassBuilder<T>& c) {
  c.Property("ArchiveFile", &T::ArchiveFile, &T::SetArchiveFile);
  c.Property("ArchiveFileType", &T::ArchiveFileType, &T::SetArchiveFileType);
  c.Property("AddToArchive", &T::AddToArchive, &T::AddToArchive);
  c.Property("Container", &T::Container, &T::SetContainer);
  c.Property("DestDir", &T::DestDir, &T::SetDestDir);
  c.Property("DestDirType", &T::DestDirType, &T::SetDestDirType);
  c.Property("Include", &T::Include, &T::Include);
  c.Property("InstallTypes", &T::InstallTypes, &T::SetInstallTypes);
}

// The nine events of an install file, for the published forms.
template <class T>
void DescribeInstallFileEvents(TClassBuilder<T>& c) {
  c.Event("OnAfterCompress", &T::OnAfterCompress, &T::OnAfterCompress);
  c.Event("OnAfterCopy", &T::OnAfterCopy, &T::OnAfterCopy);
  c.Event("OnAfterInstall", &T::OnAfterInstall, &T::OnAfterInstall);
  c.Event("OnBeforeCompress", &T::OnBeforeCompress, &T::OnBeforeCompress);
  c.Event("OnBeforeCopy", &T::OnBeforeCopy, &T::OnBeforeCopy);
  c.Event("OnBeforeInstall", &T::OnBeforeInstall, &T::OnBeforeInstall);
  c.Event("OnStatus", &T::OnStatus, &T::OnStatus);
  c.Event("OnNewDisk", &T::OnNewDisk, &T::OnNewDisk);
  c.Event("OnReplacing", &T::OnReplacing, &T::OnReplacing);
}

// What every published install entry lists last: the shared-library count, the events and the
// hidden identifier.
template <class T>
void DescribeInstallFileEnd(TClassBuilder<T>& c) {
  c.Property("UpdateDLLCounter", &T::UpdateDLLCounter, &T::UpdateDLLCounter);
  DescribeInstallFileEvents(c);
  c.Property("UniqueID", &T::UniqueID, &T::SetUniqueID).Hidden();
}

// ---- Process-wide state: made when the program starts, before any form is streamed, and
// freed (then null) when it ends, after every form; every user copes with null.

extern TInstallContainerList* GlobalContainerList;
extern TCustomInstallFileList* GlobalInstallFileList;
extern TCustomInstallFileList* DeferredRegistrationList;
extern bool RaiseRegistrationErrors;
extern TList* InstallerWindowList;
extern TTmbrCompress* SharedArchive;
extern std::string TrackingKeyPath;
constexpr int kUniqueIdCount = 2000;
extern std::array<bool, kUniqueIdCount> UniqueIdTable;
extern bool UniqueIdTableRebuilt;

// The uninstall list's key; a product's record is this + "\" + its product name.
extern const char kUninstallListKey[];
// Whether key is the record key of a usable product name: not blank after trimming and
// holding neither "\" nor a double quote (which would reach the list's own key or one the
// uninstaller refuses).
bool IsProductRecordKey(const std::string& key);

// The install object's DistributeType; dtTraditionalNet without one.
TDistributeType CurrentDistributeType();
bool IsDesigning(const TComponent* component);
// The install object's Running flag; false without one.
bool IsInstallRunning();
// Unwinds what is left of a run whose end the install object's exception handler has already
// taken (a handler failed while messages were pumped); the run drops it without a word.
DECLARE_EXCEPTION(EInstallRunEnded, Exception);
// Raises EInstallRunEnded once the exception handler has ended the run under way, so that no
// further step, walk or extraction of it starts.
void StopIfInstallEnded();
// The folder of the design-time library that holds the uninstaller: found on the designer's
// library search path by its marker file; raises IENoTamberlyPath when asked to.
void FindLibraryDirectory(bool RaiseIfMissing, std::string& Directory);
// The designer's registry key (below HKEY_CURRENT_USER) with the "SearchPath" value.
extern const char kDesignerLibraryKey[];

// ---- The base of every installer dialog window.

// A form with the translation settings a dialog component gives it (AssignDialogProperties),
// listed in InstallerWindowList from construction to destruction. Its font is ANSI by
// default; the language's font and texts come with ApplyFontAndTranslation.
class TBaseTamberlyForm : public TForm {
  DECLARE_CLASS(TBaseTamberlyForm, TForm)

  explicit TBaseTamberlyForm(TComponent* owner);
  ~TBaseTamberlyForm() override;
  // The description, OnCreate, then the font's character set becomes ANSI_CHARSET.
  void AfterConstruction() override;

  bool AutoSetFont = true;
  bool AutoTranslate = true;
  TTmbrLanguage TextLanguage = qlEnglish;  // the language the texts are in now
  bool OverrideMainTranslator = false;
  TTmbrLanguage TranslateIntoLanguage = qlUser;
  TInstallContainer* Container() const { return container_; }
  // A reference across owners: cleared when the container goes.
  void SetContainer(TInstallContainer* value);

  // ApplyFontAndTranslation.
  virtual void Localize();
  // Texts, buttons and focus each time the form is shown; nothing here.
  virtual void InitPage();
  // The translator's font (of TranslateIntoLanguage with OverrideMainTranslator) when
  // AutoSetFont, the texts when AutoTranslate (TextLanguage follows); then the message queue
  // is processed.
  virtual void ApplyFontAndTranslation();

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TInstallContainer* container_ = nullptr;
};
