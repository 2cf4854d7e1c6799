// The build, the trailer, the remote file list and the floppy transfer of the install object.
#include "installer/components/engine/cmp_TInstallBuild.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include "framework/Application.h"
#include "framework/Dialogs.h"
#include "framework/FileStream.h"
#include "framework/Scopes.h"
#include "framework/Strings.h"
#include "installer/components/archive/routines_ArchiveFormat.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_API.h"
#include "routines/routines_Strings.h"

namespace {

const char kNoBuildInf[] =
    "Need to have a BUILD.INF file in this directory with the first line specifying the build "
    "directory";
const char kEmptyBuildInf[] =
    "Must be 1 line in BUILD.INF. This line should specify the build directory";
const char kNoLoadingProgram[] =
    "Cannot build a stand alone executable if the UseLoadingProgram property of the TInstall is "
    "set to False";
const char kSetupArchiveDiskFull[] =
    "The disk that you have specified has been determined to be either too full or is corrupt "
    "while trying to copy the SETUP.1 archive file. You should probably clear all files off of "
    "the drive. Minimally, you should leave enough space on the drive for the SETUP.1 archive "
    "file.";
const char kCannotCopyProgram[] = "Cannot copy the installation application from %s to %s";
const char kProgramBlank[] = "Cannot create setup file. Executable is blank";
const char kProgramMissing[] = "TInstall: Cannot find the executable file %s";
const char kCannotAppend[] =
    "Cannot create the self-extracting exe because %s could not be loaded onto %s";
const char kCannotReadTrailer[] =
    "Could not read the extraction info from the archive file %s when trying to find the "
    "correct offset into the self extracting file";
const char kRemoteListShort[] = "Cannot read the remote list of files: %s";
const char kFloppiesNeedSelfExtractor[] =
    "Sorry... You can only transfer this installation to floppies through the self-extracting "
    "file. Usage example: setup.exe *TODISK";
const char kTransferring[] = "Transferring this installation to floppies. Please wait...";
const char kNoRoomForLoader[] = "Cannot create setup.exe on the A drive. Probably not enough room";
const char kNoRoomForSetupArchive[] =
    "Cannot create setup.1 on the A drive. Probably not enough room";
const char kAbortedByUser[] = "Aborted by user";
const char kInsertDisk[] = "Please insert disk %d";
const char kSaverName[] = "SaverName";
const char kFilesArchive[] = "files.1";
const char kNoNetLocation[] = "Could not find a net install location for %s";

constexpr std::int32_t kCopyBlock = 8192;

std::string WithBackslash(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\') return folder;
  return folder + "\\";
}

std::unique_ptr<TFileStream> OpenForReading(const std::string& path) {
  return std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyNone);
}

// Copies count bytes from source to dest in blocks, handling the application's messages after
// each, until a block is written short or stop (when given) is set; the number of bytes written.
std::int64_t CopyBlocks(TStream& source, TStream& dest, std::int64_t count,
                        const bool* stop = nullptr) {
  std::vector<std::uint8_t> block(kCopyBlock);
  std::int64_t copied = 0;
  while (copied < count && !(stop != nullptr && *stop)) {
    const auto wanted =
        static_cast<std::int32_t>(std::min<std::int64_t>(kCopyBlock, count - copied));
    const std::int32_t read = source.Read(block.data(), wanted);
    if (read <= 0) break;
    const std::int32_t written = std::max(dest.Write(block.data(), read), 0);
    copied += written;
    Application->ProcessMessages();
    if (written < read) break;
  }
  return copied;
}

// A trailer written by a build: the tag is there and the positions fit the file.
bool EndsWithBuildTrailer(TStream& file, TSelfExtractorTrailer& trailer) {
  const std::int64_t size = file.Size();
  if (size < kTrailerSize) return false;
  TTrailerBytes bytes{};
  file.SetPosition(size - kTrailerSize);
  if (file.Read(bytes.data(), kTrailerSize) != kTrailerSize) return false;
  trailer = ReadTrailer(bytes);
  return trailer.Tag.Text() == kTrailerTag && trailer.PositionsFit(size);
}

// Appends the whole file at path to dest; the positions of its first and last byte there.
std::pair<std::int32_t, std::int32_t> AppendWhole(TStream& dest, const std::string& path,
                                                  const std::string& destPath) {
  std::unique_ptr<TFileStream> source;
  try {
    source = OpenForReading(path);
  } catch (const EFileStreamError&) {
    throw IEInstall(kCannotAppend, {path, destPath});
  }
  const std::int64_t first = dest.Position();
  const std::int64_t size = source->Size();
  // The trailer holds 32-bit positions.
  if (first + size + kTrailerSize > INT32_MAX || CopyBlocks(*source, dest, size) != size) {
    throw IEInstall(kCannotAppend, {path, destPath});
  }
  return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(dest.Position() - 1)};
}

// Runs one of the whole-program starts: an Exception ends it in a message box and with the
// failure's exit code, so that a script that builds or copies knows it did not happen; the
// application is told to end afterwards.
void RunThenEnd(const std::function<void()>& start) {
  try {
    start();
  } catch (const Exception& e) {
    Application->SetExitCode(kExitFailed);
    ShowMessage(e.Message());
  }
  Screen->SetCursor(crDefault);
  Application->ProcessMessages();
  Application->Terminate();
}

}  // namespace

TBuildSettings BuildSettingsOf(const TCustomInstall& install) {
  TBuildSettings settings;
  settings.UseLoadingProgram = install.UseLoadingProgram();
  const TStringList& files = *install.PresetupFiles();
  for (int i = 0; i < files.Count(); ++i) settings.PresetupFiles.push_back(files.Get(i));
  return settings;
}

// ---- The build

std::string ReadBuildFolder(const std::string& programFolder) {
  const std::string path = WithBackslash(programFolder) + "BUILD.INF";
  if (!FileExists(path)) throw IEInstall(kNoBuildInf);
  TStringList lines;
  lines.LoadFromFile(path);
  // A first line without a folder would build into whatever folder setup runs in.
  if (lines.Count() == 0 || IsBlank(lines.Get(0))) throw IEInstall(kEmptyBuildInf);
  return lines.Get(0);
}

void BuildFromBuildInf(TCustomInstall& install, const std::string& program,
                       const TBuildSettings& settings) {
  RunThenEnd([&] {
    const std::string folder = ReadBuildFolder(ExtractFileDir(program));
    if (install.OnBeforeBuild) install.OnBeforeBuild(&install);
    BuildInstall(install, program, folder, true, kSaverName, settings);
  });
}

void BuildInstall(TCustomInstall& install, const std::string& program,
                  const std::string& buildFolder, bool standAlone, const std::string& saverName,
                  const TBuildSettings& settings) {
  if (standAlone && !settings.UseLoadingProgram) throw IEInstall(kNoLoadingProgram);
  const std::string folder = WithBackslash(buildFolder);
  const std::string setupExe = folder + "setup.exe";
  const std::string setupArchive = folder + "setup.1";
  const std::string filesArchive = folder + "files.1";
  CopyOrPackLoader(buildFolder, program, settings);
  {
    const TFileRelated::TArchiveSettings saved = install.SaveArchiveSettings();
    const TScopeExit restore([&] { install.RestoreArchiveSettings(saved); });
    install.SetArchiveFileType(nullptr);
    install.SetArchiveFile(filesArchive);
    CompressInstall(install, BuildCompressOptions(install.DistributeType()));
    if (install.DistributeType() != dtTraditional) WriteRemoteFileList(install);
  }
  if (standAlone) AppendSelfExtractor(setupExe, setupArchive, filesArchive, saverName);
}

void CopyOrPackLoader(const std::string& buildFolder, const std::string& program,
                      const TBuildSettings& settings) {
  if (settings.UseLoadingProgram) {
    try {
      PackLoader(buildFolder, program, settings.PresetupFiles);
    } catch (const EacDiskFull&) {
      throw IEInstall(kSetupArchiveDiskFull);
    }
    return;
  }
  const std::string dest = WithBackslash(buildFolder) + ExtractFileName(program);
  try {
    ForceDirectories(buildFolder);
  } catch (const EInOutError&) {
    throw IEInstall(kCannotCopyProgram, {program, dest});
  }
  if (!CopyFileA(program.c_str(), dest.c_str(), FALSE)) {
    throw IEInstall(kCannotCopyProgram, {program, dest});
  }
}

void PackLoader(const std::string& buildFolder, const std::string& program,
                const std::vector<std::string>& presetupFiles) {
  if (IsBlank(program)) throw IEInstall(kProgramBlank);
  if (!FileExists(program)) throw IEInstall(kProgramMissing, {program});
  const std::string setupArchive = WithBackslash(buildFolder) + "setup.1";
  auto pack = [&](const std::string& path, TlzhCommand command) {
    // A passing local entry of no group: it names the file and the archive, and goes again.
    const auto entry = std::make_unique<TCustomInstallFile>(nullptr);
    entry->SetFileName(ExtractFileName(path));
    entry->SetIncludeFromDir(ExtractFileDir(path));
    entry->AddToArchive = command;
    entry->SetArchiveFileType(nullptr);
    entry->SetArchiveFile(setupArchive);
    entry->Compress();
  };
  pack(program, lzcOverwrite);
  for (const std::string& line : presetupFiles) pack(line, lzcOnlyAdd);
}

TCompressOptions BuildCompressOptions(TDistributeType type) {
  switch (type) {
    case dtWeb:
      return {coRelocateArchives, coReserved, coForceFilesNet, coIncludeExcluded};
    case dtTraditionalNet:
      return {coRelocateArchives, coReserved, coIncludeExcluded};
    case dtTraditional:
      break;
  }
  return {coRelocateArchives, coReserved, coForceNetFilesLocal, coIncludeExcluded};
}

void CompressInstall(TCustomInstall& install, TCompressOptions options) {
  if (GlobalInstallFileList != nullptr) {
    for (int i = 0; i < GlobalInstallFileList->Count(); ++i) {
      GlobalInstallFileList->Items(i)->Compressed = 0;
    }
  }
  install.TFileContainer::Compress(options);
}

void WriteRemoteFileList(TFileRelated& install) {
  std::vector<TRemoteFileRecord> records;
  if (GlobalInstallFileList != nullptr) {
    for (int i = 0; i < GlobalInstallFileList->Count(); ++i) {
      const TCustomInstallFile* file = GlobalInstallFileList->Items(i);
      if (file->Compressed != 1 && file->Compressed != 2) continue;
      records.push_back({file->FileSize, file->FileDate, file->Name(), file->FileVersion});
    }
  }
  // Every record is made (and a name too long refused) before the old list is replaced.
  const std::vector<std::uint8_t> bytes = ::WriteRemoteFileList(records);
  const std::string folder =
      WithBackslash(ExtractFileDir(install.ArchiveFile())) + install.NetSubPath();
  ForceDirectories(folder);
  TFileStream list(WithBackslash(folder) + "filelist.lst", fmCreate);
  list.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void AppendSelfExtractor(const std::string& setupExe, const std::string& setupArchive,
                         const std::string& filesArchive, const std::string& saverName) {
  TSelfExtractorTrailer trailer = TSelfExtractorTrailer::ForSaver(saverName);
  TFileStream program(setupExe, fmOpenReadWrite | fmShareDenyNone);
  TSelfExtractorTrailer earlier;
  if (EndsWithBuildTrailer(program, earlier)) program.SetSize(earlier.SetupFirst);
  const std::int64_t loaderSize = program.Size();
  bool complete = false;
  // A half-extended program would start a damaged setup: it goes back to the loading program.
  const TScopeExit cutBack([&] {
    if (complete) return;
    try {
      program.SetSize(loaderSize);
    } catch (const Exception&) {
      // The failure under way is the one to report.
    }
  });
  program.SetPosition(loaderSize);
  std::tie(trailer.SetupFirst, trailer.SetupLast) = AppendWhole(program, setupArchive, setupExe);
  if (FileExists(filesArchive)) {
    std::tie(trailer.FilesFirst, trailer.FilesLast) = AppendWhole(program, filesArchive, setupExe);
  }
  const TTrailerBytes bytes = WriteTrailer(trailer);
  if (program.Write(bytes.data(), kTrailerSize) != kTrailerSize) {
    throw IEInstall(kCannotAppend, {setupArchive, setupExe});
  }
  complete = true;
}

// ---- The trailer

TSelfExtractorTrailer ReadSelfExtractorTrailer(const std::string& path) {
  std::unique_ptr<TFileStream> file;
  try {
    file = OpenForReading(path);
  } catch (const EFileStreamError&) {
    throw IEInstall(kCannotReadTrailer, {path});
  }
  const std::int64_t size = file->Size();
  TTrailerBytes bytes{};
  if (size < kTrailerSize) throw IEInstall(kCannotReadTrailer, {path});
  file->SetPosition(size - kTrailerSize);
  if (file->Read(bytes.data(), kTrailerSize) != kTrailerSize) {
    throw IEInstall(kCannotReadTrailer, {path});
  }
  const TSelfExtractorTrailer trailer = ReadTrailer(bytes);
  if (!trailer.PositionsFit(size)) throw IEInstall(kCannotReadTrailer, {path});
  return trailer;
}

namespace {

// Whether a file of the group or of its sub-groups is read from the install's own archive:
// for its file, or, left out of the install or not, for the size, date and version that are
// read for every file before the install.
bool ReadsInstallArchive(TFileContainer& group) {
  for (int i = 0; i < group.InstallFileCount(); ++i) {
    if (group.InstallFiles(i)->ReadsInstallArchive()) return true;
  }
  for (int i = 0; i < group.FileContainerCount(); ++i) {
    if (ReadsInstallArchive(*group.FileContainers(i))) return true;
  }
  return false;
}

}  // namespace

void ApplyTrailerOffset(TFileContainer& install) {
  const std::string program = install.GetArchiveFile();
  const TSelfExtractorTrailer trailer = ReadSelfExtractorTrailer(program);
  // Without "files.1" the archive would be read from the loading program's first byte; an
  // install whose files are all downloaded or in archives of their own has no need of it.
  if (!trailer.HasFilesArchive() && ReadsInstallArchive(install)) {
    throw IEInstall(kCannotReadTrailer, {program});
  }
  if (SharedArchive != nullptr) SharedArchive->Offset = trailer.FilesFirst;
}

// ---- The remote file list

void ReadRemoteFileList(TFileRelated& install) {
  TCustomNetInstallLocation* location = install.NetLocationOf();
  if (location == nullptr) {
    throw IEFileRel_NoNetLocation(kNoNetLocation, {std::string_view(install.Name())});
  }
  // Made anew where no file is: a name whose placeholder is gone may be handed to another
  // program meanwhile.
  const std::string temporary = CreateNewTempFile(".lst");
  const TScopeExit removeCopy([&] { DeleteFileA(temporary.c_str()); });
  location->Download("filelist.lst", temporary);
  const std::unique_ptr<TFileStream> list = OpenForReading(temporary);
  std::uint8_t count[kRemoteListCountSize] = {};
  if (list->Read(count, kRemoteListCountSize) != kRemoteListCountSize) {
    throw IEInstall(kRemoteListShort, {temporary});
  }
  const std::int32_t announced = byte_fields::Get32(count, 0);
  if (announced < 0) throw IEInstall(kRemoteListShort, {temporary});
  TRemoteRecordBytes record{};
  for (std::int32_t i = 0; i < announced; ++i) {
    if (list->Read(record.data(), kRemoteRecordSize) != kRemoteRecordSize) {
      throw IEInstall(kRemoteListShort, {temporary});
    }
    const TRemoteFileRecord entry = ReadRemoteRecord(record.data());
    ApplyRemoteFileInfo(entry.Name, entry.Version, entry.FileSize, entry.FileDate);
  }
}

void ApplyRemoteFileInfo(const std::string& name, const std::string& version, std::int32_t size,
                         double date) {
  if (GlobalInstallFileList == nullptr) return;
  for (int i = 0; i < GlobalInstallFileList->Count(); ++i) {
    TCustomInstallFile* file = GlobalInstallFileList->Items(i);
    if (!SameText(file->Name(), name)) continue;
    file->FileSize = size;
    file->FileDate = date;
    file->FileVersion = version.substr(0, kRemoteVersionField);
    return;
  }
}

// ---- Floppies

bool AskForDisk(std::int32_t diskNumber) {
  const TCursorScope arrow(crDefault);
  return MessageDlg(Format(kInsertDisk, {diskNumber}), mtConfirmation, {mbOK, mbCancel}) == mrOk;
}

namespace {

// Copies count bytes of source from first onto a new file at dest. A short copy removes the
// incomplete file and raises message; a Cancel (cancelled set meanwhile) ends the transfer as a
// Cancel, the file going unless it was already whole.
void CopyOntoDisk(TStream& source, std::int64_t first, std::int64_t count, const std::string& dest,
                  const char* message, const bool& cancelled) {
  // A Cancel before the first block leaves the disk as it was, as one at a prompt does.
  if (cancelled) throw IEInstall(kAbortedByUser);
  std::unique_ptr<TFileStream> disk;
  try {
    disk = std::make_unique<TFileStream>(dest, fmCreate);
  } catch (const EFileStreamError&) {
    throw IEInstall(message);
  }
  source.SetPosition(first);
  const bool whole = CopyBlocks(source, *disk, count, &cancelled) == count;
  disk.reset();
  if (!whole) DeleteFileA(dest.c_str());
  if (cancelled) throw IEInstall(kAbortedByUser);
  if (!whole) throw IEInstall(message);
}

// A disk file of the set as it lay on its disk once the disk was full: its name, its size and
// its first bytes, which on disk 1 are the set's directory and on a later disk the set's data.
struct TSetDiskFile {
  std::string Name;
  std::int64_t Size = 0;
  std::vector<std::uint8_t> Head;
};

// The disk file at path, as far as the transfer recognises it again; nothing when it cannot
// be read.
std::optional<TSetDiskFile> ReadSetDiskFile(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  try {
    const std::unique_ptr<TFileStream> file = OpenForReading(path);
    TSetDiskFile disk{ExtractFileName(path), file->Size(), {}};
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(disk.Size, kCopyBlock));
    disk.Head.resize(static_cast<std::size_t>(count));
    if (file->Read(disk.Head.data(), count) != count) return std::nullopt;
    return disk;
  } catch (const EFileStreamError&) {
    return std::nullopt;
  }
}

// Whether the disk in folder holds that disk file of the set.
bool Holds(const std::string& folder, const TSetDiskFile& disk) {
  const std::optional<TSetDiskFile> found = ReadSetDiskFile(WithBackslash(folder) + disk.Name);
  return found && found->Size == disk.Size && found->Head == disk.Head;
}

// Whether the disk in folder still holds one of the set's disk files written before it.
bool HoldsPartOfTheSet(const std::string& folder, const std::vector<TSetDiskFile>& written) {
  return std::any_of(written.begin(), written.end(),
                     [&](const TSetDiskFile& disk) { return Holds(folder, disk); });
}

// The archive a transfer spans with: the shared one, or one of its own, kept in own, when there
// is none.
TTmbrCompress& TransferArchive(std::unique_ptr<TTmbrCompress>& own) {
  if (SharedArchive != nullptr) return *SharedArchive;
  own = std::make_unique<TTmbrCompress>(nullptr);
  return *own;
}

// The transfer, on an archive whose Abort its start has cleared. A Cancel sets Abort, in
// whichever of the transfer's message pumps it is handled: the copies of the loader and
// "setup.1" stop at it as the span does, and the span, which starts by clearing it, is not
// begun after one.
void Transfer(TFileRelated& install, const std::string& selfExtractor, const std::string& drive,
              const TDiskPrompt& prompt, TTmbrCompress& archive) {
  if (selfExtractor.empty()) throw IEInstall(kFloppiesNeedSelfExtractor);
  const TSelfExtractorTrailer trailer = ReadSelfExtractorTrailer(selfExtractor);
  install.ShowStatusMessage(kTransferring);
  try {
    const std::unique_ptr<TFileStream> source = OpenForReading(selfExtractor);
    const std::string root = WithBackslash(drive);
    CopyOntoDisk(*source, 0, trailer.SetupFirst, root + "setup.exe", kNoRoomForLoader,
                 archive.Abort);
    CopyOntoDisk(*source, trailer.SetupFirst,
                 std::int64_t{trailer.SetupLast} - trailer.SetupFirst + 1, root + "setup.1",
                 kNoRoomForSetupArchive, archive.Abort);
  } catch (...) {
    // The failure's box is not to stand behind the "Please wait".
    try {
      install.HideStatusMessage();
    } catch (const Exception&) {
      // The failure under way is the one to report.
    }
    throw;
  }
  install.HideStatusMessage();
  if (archive.Abort) throw IEInstall(kAbortedByUser);
  if (!trailer.HasFilesArchive()) return;

  const TScopeExit unhook([&] {
    archive.OnNewDisk = nullptr;
    archive.OnStatus = nullptr;
  });
  std::vector<TSetDiskFile> written;
  archive.OnNewDisk = [&](TTmbrCompress*, std::int32_t diskNumber, std::string& folder) {
    const std::string filesOne = WithBackslash(folder) + kFilesArchive;  // on the disk in the drive
    if (diskNumber < 2) {
      // Disk 1 again, for the set's directory: another disk's "files.1" is not written over.
      const bool known = !written.empty() && written.front().Name == kFilesArchive;
      do {
        if (!prompt(diskNumber)) throw IEInstall(kAbortedByUser);
      } while (known && FileExists(filesOne) && !Holds(folder, written.front()));
      return;
    }
    // The disk in the drive is the one just filled.
    const std::optional<TSetDiskFile> full =
        ReadSetDiskFile(WithBackslash(folder) + DiskFileName(kFilesArchive, diskNumber - 1));
    if (full) written.push_back(*full);
    // A disk that still holds its part of the set (not changed, or an earlier one put back)
    // is left as it is, and the disk wanted is asked for again.
    do {
      if (!prompt(diskNumber)) throw IEInstall(kAbortedByUser);
    } while (HoldsPartOfTheSet(folder, written));
    // A "files.1" left on a later disk would be taken for disk 1 when the directory is
    // written at the end; this one is not the set's.
    DeleteFileA(filesOne.c_str());
  };
  archive.OnStatus = [](TTmbrCompress*, const TlzhFileStats&) { Application->ProcessMessages(); };
  archive.Offset = trailer.FilesFirst;
  archive.SetCompressedFile(selfExtractor);
  archive.SpanToDisks(WithBackslash(drive), kFilesArchive);
  // A Cancel handled in the span's message pumps stops it quietly: the transfer ends as a Cancel.
  if (archive.Abort) throw IEInstall(kAbortedByUser);
}

}  // namespace

void CopyToFloppies(TFileRelated& install, const std::string& selfExtractor,
                    const std::string& drive, const TDiskPrompt& prompt) {
  std::unique_ptr<TTmbrCompress> own;
  TTmbrCompress& archive = TransferArchive(own);
  // A transfer starts with Abort clear, as each of the archive's operations does: what an
  // earlier operation left there (a Cancel among them) is not this transfer's Cancel.
  archive.Abort = false;
  Transfer(install, selfExtractor, drive, prompt, archive);
}

void TransferToFloppies(TFileRelated& install, const std::string& selfExtractor,
                        const std::string& drive, const TDiskPrompt& prompt) {
  Screen->SetCursor(crHourGlass);
  std::unique_ptr<TTmbrCompress> own;
  TTmbrCompress& archive = TransferArchive(own);
  // Cleared before the start's first message pump: a Cancel handled from there on ends it.
  archive.Abort = false;
  Application->ProcessMessages();
  RunThenEnd([&] { Transfer(install, selfExtractor, drive, prompt, archive); });
}
