// The archive component: add, extract, span and plain copy over Windows files.
#include "installer/components/archive/cmp_TTmbrCompress.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Properties.h"
#include "framework/Scopes.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_API.h"
#include "routines/routines_ReplacementFile.h"
#include "routines/routines_Strings.h"

namespace {

constexpr char kCannotOpenArchive[] = "Cannot open the compressed file %s";
constexpr char kCannotOpenFile[] = "Cannot open the file %s";
constexpr char kCannotCreateFile[] = "Cannot create the file %s";
constexpr char kInvalidIndex[] =
    "%d is an invalid TFileHeader index in TFileHeaders.GetFileHeaders";
constexpr char kUndefinedFile[] = "Tried to access the %dth file. This file is not defined";
constexpr char kNilDestFile[] = "AddStatus has Nil DestFile";
constexpr char kAborted[] = "Operation aborted by user";
constexpr char kDiskFull[] = "The disk is full";
constexpr char kNotInArchive[] = "The file <%s> was not found in the archive <%s>";
constexpr char kCompareFailed[] = "Error comparing file versions in TTmbrCompress";
constexpr char kCannotSetDate[] = "Cannot set the date of the file just extracted.";
constexpr char kWrongDisk[] = "Could not open the correct disk file %d";
constexpr char kNoNewDiskHandler[] =
    "There was no event handler for the OnNewDisk event, therefore no new disk could be inserted";
constexpr char kDiskTooSmall[] = "There is too little space on this disk to operate";

// Whether an existing file gives way to the one at hand, after the overwrite mode's
// comparison; a comparison that could not be made stops the operation.
bool ReplacesExisting(TNewerResult answer) {
  if (answer == nrError) throw ETmbrCompress(kCompareFailed);
  return answer == nrNewer;
}

constexpr std::int32_t kAddReadSize = 65536;
constexpr std::int32_t kSpanChunkSize = 8192;
constexpr std::int32_t kCopyBlockSize = 8192;
constexpr std::size_t kExtractWriteSize = 256 * 1024;
constexpr int kOpenDiskAttempts = 4;
// Messages are handled at most this often (milliseconds): a Cancel click still lands within a
// blink, while a fast extraction does not spend its time asking for messages after every block.
constexpr DWORD kPumpInterval = 20;

[[noreturn]] void Raise(const char* format, const std::string& text) {
  throw ETmbrCompress(Format(format, {text}));
}

// Creates the folder of a file about to be written, with its parents; a folder that cannot
// be made fails the file, as creating it there would.
void CreateFolderOf(const std::string& file) {
  const std::string folder = ExtractFileDir(file);
  if (folder.empty()) return;
  try {
    ForceDirectories(folder);
  } catch (const EInOutError&) {
    Raise(kCannotCreateFile, file);
  }
}

// A 32-bit count of the status record grown without overflow.
void Grow(std::int32_t& field, std::int64_t by) {
  const std::int64_t sum = static_cast<std::int64_t>(field) + by;
  field = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::unique_ptr<TStream> OpenShared(const std::string& path, bool forWriting) {
  return std::make_unique<TFileStream>(
      path, (forWriting ? fmOpenReadWrite : fmOpenRead) | fmShareDenyNone);
}

// Reads up to count bytes, as many as the stream has.
std::int32_t ReadUpTo(TStream& stream, std::uint8_t* buffer, std::int32_t count) {
  std::int32_t done = 0;
  while (done < count) {
    const std::int32_t got = stream.Read(buffer + done, count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

// Makes the file that replaces destination once it is whole; the archive's own error when
// it cannot.
std::unique_ptr<TReplacementFile> NewReplacementFile(const std::string& destination,
                                                     const TReplacementFile::TCreateNew& create) {
  try {
    return std::make_unique<TReplacementFile>(destination, create);
  } catch (const EReplacementFileError&) {
    Raise(kCannotCreateFile, destination);
  }
}

// The destination itself when no file is there yet (see TReplacementFile::CreateWhereAbsent);
// null when one is.
std::unique_ptr<TReplacementFile> NewFileWhereAbsent(const std::string& destination,
                                                     const TReplacementFile::TCreateNew& create) {
  try {
    return TReplacementFile::CreateWhereAbsent(destination, create);
  } catch (const EReplacementFileError&) {
    Raise(kCannotCreateFile, destination);
  }
}

void MoveIntoPlace(TReplacementFile& output, const std::string& destination) {
  try {
    output.Commit();
  } catch (const EReplacementFileError&) {
    Raise(kCannotCreateFile, destination);
  }
}

// Runs an add or an extraction. A stop (Abort set by anyone) ends it quietly with Abort true and
// OnAborted told; the silent EAbort ends it quietly; any other failure sets Abort and goes on up.
void RunStoppable(TTmbrCompress& archive, const std::function<void()>& work) {
  try {
    work();
  } catch (const EacAborted&) {
    archive.Abort = true;
    if (archive.OnAborted) archive.OnAborted(&archive);
  } catch (const EAbort&) {
  } catch (...) {
    archive.Abort = true;
    throw;
  }
}

// The folder of a path followed by "\" unless it is empty or ends so, then name.
std::string InFolder(const std::string& folder, const std::string& name) {
  return AddTrailingBackslash(folder) + name;
}

}  // namespace

std::uint8_t Percentage(double done, double total) {
  if (total == 0) return 0;
  const double value = std::nearbyint(done / total * 100.0);  // the default mode: halves to even
  if (!std::isfinite(value) || value <= 0) return 0;
  // A count past its total (a file that grew while it was read) shows as done, never wraps.
  return static_cast<std::uint8_t>(std::min(value, 100.0));
}

// ---- TFileHeader

void TFileHeader::ToFileStats(TlzhFileStats& stats) const {
  stats.SourcePath = Header.SourcePath.Text();
  stats.FileSize = Header.FileSize;
  stats.PackedSize = Header.PackedSize;
  stats.FileDone = 0;
  stats.FilePercent = 0;
  stats.Done = false;
  stats.Ratio = Percentage(Header.PackedSize, Header.FileSize);
  stats.Header = EncodeEntryHeader(Header);
}

void TFileHeader::FillFromFile(const std::string& line) {
  const std::string path = GetToken(line, 1, ';');
  CheckSourcePathFits(path);
  Header.SourcePath.SetText(path);
  std::int64_t size = 0;
  try {
    TFileStream file(path, fmOpenRead | fmShareDenyNone);
    size = file.Size();
  } catch (const EFileStreamError&) {
    Raise(kCannotOpenFile, path);
  }
  const std::optional<double> date = FileModificationDays(path);
  if (!date) Raise(kCannotOpenFile, path);
  if (size > std::numeric_limits<std::int32_t>::max()) throw ETmbrCompress(kArchiveTooLargeMessage);
  Header.FileDate = TArchiveDate::FromDays(*date);
  Header.FileSize = static_cast<std::int32_t>(size);
  if (!GlobalVersionResource) GlobalVersionResource = std::make_unique<TVersionResource>(nullptr);
  GlobalVersionResource->SetFileName(path);
  Header.VersionText.SetText(GlobalVersionResource->VersionInfo()->FileVersion);
}

// ---- TFileHeaders

TFileHeader& TFileHeaders::GetFileHeaders(std::int32_t index) {
  if (index < 0 || index >= HeaderCount()) {
    throw ETmbrCompress(Format(kInvalidIndex, {static_cast<std::int64_t>(index)}));
  }
  return *headers_[static_cast<std::size_t>(index)];
}

void TFileHeaders::AddHeader(std::unique_ptr<TFileHeader> header) {
  if (!header || !header->IsValid()) throw ETmbrCompress(kInvalidHeaderMessage);
  headers_.push_back(std::move(header));
  nameIndex_.reset();
}

void TFileHeaders::ClearHeaders() {
  headers_.clear();
  nameIndex_.reset();
}

void TFileHeaders::AddFromList(const TStrings& lines, bool append) {
  if (!append) ClearHeaders();
  for (int i = 0; i < lines.GetCount(); ++i) {
    auto header = std::make_unique<TFileHeader>();
    header->FillFromFile(lines.Get(i));
    header->Header.EntryNumber = i + 1;
    AddHeader(std::move(header));
  }
}

namespace {

// The key under which SameText finds a name.
std::string NameKey(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace

const std::unordered_map<std::string, std::int32_t>& TFileHeaders::NameIndex() const {
  if (!nameIndex_) {
    nameIndex_.emplace();
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      nameIndex_->try_emplace(NameKey(headers_[i]->Header.SourcePath.Text()),
                              static_cast<std::int32_t>(i));
    }
  }
  return *nameIndex_;
}

std::int32_t TFileHeaders::IndexOfName(const std::string& line) const {
  const std::string name = GetToken(line, 1, ';');
  const auto& index = NameIndex();
  const auto found = index.find(NameKey(name));
  return found == index.end() ? -1 : found->second;
}

void TFileHeaders::SumTotals(TlzhFileStats& stats) const {
  stats.TotalPacked = 0;
  stats.TotalBytes = 0;
  for (const auto& header : headers_) {
    Grow(stats.TotalPacked, header->Header.PackedSize);
    Grow(stats.TotalBytes, header->Header.FileSize);
  }
}

void TFileHeaders::InitStats(TlzhFileStats& stats) const {
  stats.TotalDone = 0;
  stats.TotalPercent = 0;
  stats.Done = false;
  SumTotals(stats);
  stats.TotalRatio = Percentage(stats.TotalPacked, stats.TotalBytes);
}

void TFileHeaders::ReadDirectory(TStream& stream, std::int64_t base) {
  ClearHeaders();
  TArchiveDirectory directory = ReadArchiveDirectory(stream, base);
  Spanned = directory.Spanned;
  for (const TArchiveEntryHeader& stored : directory.Headers) {
    auto header = std::make_unique<TFileHeader>();
    header->ReadFromArchive = true;
    header->Header = stored;
    AddHeader(std::move(header));
  }
}

void TFileHeaders::WriteDirectory(TStream& stream) {
  TArchiveDirectory directory = Directory();
  WriteArchiveDirectory(stream, directory);
  for (std::size_t i = 0; i < headers_.size(); ++i) headers_[i]->Header = directory.Headers[i];
  nameIndex_.reset();
}

TArchiveDirectory TFileHeaders::Directory() const {
  TArchiveDirectory directory;
  directory.Spanned = Spanned;
  for (const auto& header : headers_) directory.Headers.push_back(header->Header);
  return directory;
}

// ---- TTmbrCompress

IMPLEMENT_CLASS(TTmbrCompress)

void TTmbrCompress::DescribeClass(TClassBuilder<TTmbrCompress>& c) {
  c.Property("Abort", &TTmbrCompress::Abort, &TTmbrCompress::Abort);
  c.Property("CompressedFile", &TTmbrCompress::CompressedFile, &TTmbrCompress::SetCompressedFile);
  c.Property("CompressionLevel", &TTmbrCompress::CompressionLevel,
             &TTmbrCompress::CompressionLevel);
  c.Property("ExtractDirectory", &TTmbrCompress::ExtractDirectory,
             &TTmbrCompress::ExtractDirectory);
  c.Property("FilesToProcess", &TTmbrCompress::FilesToProcess);
  c.Property("Offset", &TTmbrCompress::Offset, &TTmbrCompress::Offset);
  c.Property("Overwrite", &TTmbrCompress::Overwrite, &TTmbrCompress::Overwrite);
  c.Event("OnAborted", &TTmbrCompress::OnAborted);
  c.Event("OnAfterAdding", &TTmbrCompress::OnAfterAdding);
  c.Event("OnBeforeAdding", &TTmbrCompress::OnBeforeAdding);
  c.Event("OnAfterExtracting", &TTmbrCompress::OnAfterExtracting);
  c.Event("OnBeforeExtracting", &TTmbrCompress::OnBeforeExtracting);
  c.Event("OnFullDisk", &TTmbrCompress::OnFullDisk);
  c.Event("OnListing", &TTmbrCompress::OnListing);
  c.Event("OnNewDisk", &TTmbrCompress::OnNewDisk);
  c.Event("OnReplace", &TTmbrCompress::OnReplace);
  c.Event("OnStatus", &TTmbrCompress::OnStatus);
}

TTmbrCompress::TTmbrCompress(TComponent* owner)
    : TComponent(owner),
      filesToProcess_(std::make_unique<TStringList>()),
      headers_(std::make_unique<TFileHeaders>()) {}

TTmbrCompress::~TTmbrCompress() = default;

void TTmbrCompress::SetCompressedFile(const std::string& value) {
  if (SameText(value, compressedFile_)) return;
  // The disk files of one spanned set share the directory read from disk 1.
  if (directoryLoaded_ && !SameText(DiskFileName(value, 1), DiskFileName(compressedFile_, 1))) {
    directoryLoaded_ = false;
  }
  compressedFile_ = value;
}

void TTmbrCompress::SetFilesToProcess(TStrings& list) {
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    if (IsBlank(list.Get(i))) list.Delete(i);
  }
  filesToProcess_->Clear();
  filesToProcess_->AddStrings(list);
}

std::unique_ptr<TStream> TTmbrCompress::CreateOutputFile(const std::string& path,
                                                         std::uint16_t mode) {
  return std::make_unique<TFileStream>(path, mode);
}

void TTmbrCompress::DiskFull() {
  if (OnFullDisk) {
    OnFullDisk(this);
    return;
  }
  throw EacDiskFull(kDiskFull);
}

void TTmbrCompress::WriteAll(TStream& stream, const std::uint8_t* bytes, std::int32_t count) {
  std::int32_t done = std::max(stream.Write(bytes, count), 0);
  if (done >= count) return;
  // The handler of a full disk may make room: the rest is tried once more.
  DiskFull();
  done += std::max(stream.Write(bytes + done, count - done), 0);
  if (done < count) throw EacDiskFull(kDiskFull);
}

void TTmbrCompress::Pump() {
  const DWORD now = GetTickCount();
  if (now - lastPump_ < kPumpInterval) return;
  lastPump_ = now;
  Application->ProcessMessages();
}

void TTmbrCompress::CheckAbort() {
  if (Abort) throw EacAborted(kAborted);
}

void TTmbrCompress::Status() {
  if (OnStatus) OnStatus(this, fileStats_);
}

std::int32_t TTmbrCompress::GetFileCount() {
  if (!directoryLoaded_ && lastOperation_ != loAdding) LoadDirectory();
  return headers_->HeaderCount();
}

void TTmbrCompress::GetFileStats(std::int32_t index, TlzhFileStats& stats) {
  if (!directoryLoaded_ && lastOperation_ != loAdding) LoadDirectory();
  if (index < 0 || index >= headers_->HeaderCount()) {
    throw ETmbrCompress(Format(kUndefinedFile, {static_cast<std::int64_t>(index)}));
  }
  headers_->InitStats(fileStats_);
  headers_->GetFileHeaders(index).ToFileStats(fileStats_);
  stats = fileStats_;
}

std::int32_t TTmbrCompress::IndexOfId(std::int32_t id) {
  if (!directoryLoaded_) LoadDirectory();
  return idTable_.IndexOf(id);
}

void TTmbrCompress::LoadDirectory() {
  if (!FileExists(compressedFile_)) Raise(kCannotOpenArchive, compressedFile_);
  std::unique_ptr<TStream> file;
  try {
    file = OpenShared(compressedFile_, false);
  } catch (const EFileStreamError&) {
    Raise(kCannotOpenArchive, compressedFile_);
  }
  directoryLoaded_ = false;
  try {
    headers_->ReadDirectory(*file, Offset);
  } catch (const Exception&) {
    headers_->ClearHeaders();
    throw ETmbrCompress(kCorruptArchiveMessage);
  }
  idTable_.Rebuild(headers_->Directory());
  directoryLoaded_ = true;
}

void TTmbrCompress::OpenDiskFile(std::unique_ptr<TStream>& stream, std::int32_t diskNumber,
                                 bool forWriting, std::string& path) {
  for (int attempt = 0; attempt < kOpenDiskAttempts; ++attempt) {
    stream.reset();
    if (headers_->Spanned) path = DiskFileName(path, diskNumber);
    if (!FileExists(path)) {
      if (!OnNewDisk) throw ETmbrCompress(Format(kWrongDisk, {std::int64_t{diskNumber}}));
      std::string folder = RemoveTrailingBackslash(ExtractFileDir(path));
      OnNewDisk(this, diskNumber, folder);
      // A Cancel on the prompt for the disk ends the wait for it.
      CheckAbort();
      path = InFolder(folder, ExtractFileName(path));
      if (!FileExists(path)) continue;
    }
    try {
      stream = OpenShared(path, forWriting);
    } catch (const EFileStreamError&) {
      Raise(kCannotOpenArchive, path);
    }
    return;
  }
  Raise(kCannotOpenArchive, path);
}

// ---- Adding

void TTmbrCompress::AddStatus() {
  CheckAbort();
  Pump();
  // A Cancel handled in this pump stops the operation here, even after its last block.
  CheckAbort();
  if (!destFile_) throw ETmbrCompress(kNilDestFile);
  const std::int64_t consumed = addSource_ ? addSource_->Position() : 0;
  Grow(fileStats_.TotalDone, consumed - fileStats_.FileDone);
  fileStats_.FileDone = static_cast<std::int32_t>(consumed);
  fileStats_.PackedSize = static_cast<std::int32_t>(
      std::min<std::int64_t>(destFile_->Size(), std::numeric_limits<std::int32_t>::max()));
  fileStats_.Ratio = Percentage(fileStats_.PackedSize, fileStats_.FileSize);
  fileStats_.FilePercent = Percentage(fileStats_.FileDone, fileStats_.FileSize);
  fileStats_.TotalPercent = Percentage(fileStats_.TotalDone, fileStats_.TotalBytes);
  Status();
}

std::int64_t TTmbrCompress::CompressOne(TFileHeader& header, TStream& archive,
                                        std::int64_t position, std::int32_t callerId) {
  currentHeader_ = &header;
  // The name stays reserved by its empty file until it is created anew: a name given up at
  // once could be handed to another process before this one opens it.
  const std::string tempName = GetTempFile(true);
  // Closed first, also when the add fails or is stopped: an open file is not deleted.
  const TScopeExit deleteTemp([&] {
    destFile_.reset();
    DeleteFileA(tempName.c_str());
  });
  const std::string sourcePath = header.Header.SourcePath.Text();
  try {
    sourceFile_ = OpenShared(sourcePath, false);
  } catch (const EFileStreamError&) {
    Raise(kCannotOpenFile, sourcePath);
  }
  try {
    destFile_ = CreateOutputFile(tempName, fmCreate);
  } catch (const EFileStreamError&) {
    Raise(kCannotCreateFile, tempName);
  }
  addSource_ = sourceFile_.get();

  header.ToFileStats(fileStats_);
  fileStats_.PackedSize = 0;
  if (OnBeforeAdding) OnBeforeAdding(this, fileStats_);
  std::int64_t consumed = 0;
  {
    TCompressionStream zlib(CompressionLevel, *destFile_);
    zlib.OnProgress = [this](TCustomZlibStream*) { AddStatus(); };
    std::vector<std::uint8_t> buffer(kAddReadSize);
    for (;;) {
      const std::int32_t got = sourceFile_->Read(buffer.data(), kAddReadSize);
      if (got <= 0) break;
      zlib.WriteBuffer(buffer.data(), got);
      consumed += got;
      if (consumed > std::numeric_limits<std::int32_t>::max()) {
        throw ETmbrCompress(kArchiveTooLargeMessage);
      }
    }
    zlib.Finish();
  }
  // The entry holds what was read, should the file have changed since it was listed.
  header.Header.FileSize = static_cast<std::int32_t>(consumed);
  fileStats_.FileSize = header.Header.FileSize;
  fileStats_.Done = true;
  AddStatus();
  fileStats_.Done = false;

  // The header goes in front of the data once with its final values still to come, then again.
  const std::int64_t packedSize = destFile_->Size();
  PlaceSingleEntry(header.Header, position, packedSize);
  header.Header.CallerId = callerId;
  archive.SetPosition(position);
  WriteEntryHeader(archive, header.Header);
  destFile_->SetPosition(0);
  std::vector<std::uint8_t> buffer(kAddReadSize);
  for (std::int64_t left = packedSize; left > 0;) {
    const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(left, kAddReadSize));
    const std::int32_t got = ReadUpTo(*destFile_, buffer.data(), want);
    if (got != want) DiskFull();
    WriteAll(archive, buffer.data(), got);
    left -= want;
  }
  Grow(fileStats_.TotalPacked, packedSize);
  archive.SetPosition(position);
  WriteEntryHeader(archive, header.Header);
  destFile_.reset();
  sourceFile_.reset();
  addSource_ = nullptr;
  return header.Header.NextHeader;
}

void TTmbrCompress::AddFiles(TlzhCommand command, std::int32_t callerId) {
  Abort = false;
  lastOperation_ = loAdding;
  headers_->Spanned = false;
  Offset = 0;
  const TScopeExit cleanUp([this] {
    destFile_.reset();
    sourceFile_.reset();
    addSource_ = nullptr;
    filesToProcess_->Clear();
    directoryLoaded_ = false;
  });
  RunStoppable(*this, [&] {
    // A path that does not fit its entry is refused before the archive is created or opened.
    for (int i = 0; i < filesToProcess_->GetCount(); ++i) {
      CheckSourcePathFits(GetToken(filesToProcess_->Get(i), 1, ';'));
    }
    CreateFolderOf(compressedFile_);
    const bool append = command == lzcOnlyAdd && FileExists(compressedFile_);
    std::unique_ptr<TStream> archive;
    try {
      archive =
          append ? OpenShared(compressedFile_, true) : CreateOutputFile(compressedFile_, fmCreate);
    } catch (const EFileStreamError&) {
      Raise(kCannotCreateFile, compressedFile_);
    }
    std::int64_t end = kDirectoryStartSize;
    std::int32_t stored = 0;
    if (append) {
      headers_->ReadDirectory(*archive, 0);
      // The headers of a spanned set sit where its data begins: nothing can be added there.
      if (headers_->Spanned) Raise(kCannotCreateFile, compressedFile_);
      stored = headers_->HeaderCount();
      if (stored > 0) end = headers_->GetFileHeaders(stored - 1).Header.NextHeader;
      headers_->AddFromList(*filesToProcess_, true);
    } else {
      headers_->AddFromList(*filesToProcess_, false);
      WriteArchiveStart(*archive, 0, false);
    }
    headers_->InitStats(fileStats_);
    fileStats_.TotalPacked = 0;
    for (std::int32_t i = 0; i < headers_->HeaderCount(); ++i) {
      TFileHeader& header = headers_->GetFileHeaders(i);
      if (header.ReadFromArchive) continue;
      end = CompressOne(header, *archive, end, callerId);
      // Counted only once it is stored whole: a failure leaves the archive readable.
      WriteArchiveStart(*archive, ++stored, false);
      if (OnAfterAdding) OnAfterAdding(this, fileStats_);
    }
    // Whatever a failed earlier add left behind the last entry goes.
    archive->SetSize(end);
  });
}

// ---- Extracting

void TTmbrCompress::InflateOne(const TFileHeader& header, TStream& dest) {
  const TArchiveEntryHeader& h = header.Header;
  const bool spanned = headers_->Spanned;
  std::int64_t left = 0;
  auto enterDisk = [&](std::int32_t disk) {
    const TDataRange range =
        DiskDataRange(h, spanned, spanned ? 0 : Offset, disk, sourceFile_->Size());
    sourceFile_->SetPosition(range.First);
    left = range.Count;
  };
  enterDisk(spanned ? h.FirstDisk : 0);
  auto readInput = [&](std::uint8_t* buffer, std::int32_t capacity) -> std::int32_t {
    while (left == 0) {
      if (!spanned || currentDisk_ >= h.EndDisk) return 0;
      ++currentDisk_;
      OpenDiskFile(sourceFile_, currentDisk_, false, compressedFile_);
      enterDisk(currentDisk_);
    }
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(left, capacity));
    sourceFile_->ReadBuffer(buffer, count);
    left -= count;
    return count;
  };
  // Blocks go to the file 256 KiB at a time: every WriteFile is a call into the system
  // with its own fixed cost, so a write per 4 KiB block would cost more than the inflating.
  std::vector<std::uint8_t> pending;
  // No more than the file needs: a small file does not pay for a large buffer.
  pending.reserve(std::min(kExtractWriteSize, static_cast<std::size_t>(std::max(h.FileSize, 0))));
  auto flush = [&] {
    if (!pending.empty()) WriteAll(dest, pending.data(), static_cast<std::int32_t>(pending.size()));
    pending.clear();
  };
  auto writeBlock = [&](const std::uint8_t* block, std::int32_t count) {
    CheckAbort();
    Pump();
    CheckAbort();
    if (pending.size() + static_cast<std::size_t>(count) > pending.capacity()) flush();
    pending.insert(pending.end(), block, block + count);
    Grow(fileStats_.FileDone, count);
    Grow(fileStats_.TotalDone, count);
    fileStats_.FilePercent = Percentage(fileStats_.FileDone, fileStats_.FileSize);
    fileStats_.TotalPercent = Percentage(fileStats_.TotalDone, fileStats_.TotalBytes);
    Status();
  };
  InflateEntry(h.FileSize, h.SourcePath.Text(), readInput, writeBlock);
  flush();
}

void TTmbrCompress::ExtractOne(const std::string& line) {
  const std::int32_t index = headers_->IndexOfName(line);
  if (index < 0) throw ETmbrCompress(Format(kNotInArchive, {line, compressedFile_}));
  TFileHeader& header = headers_->GetFileHeaders(index);
  currentHeader_ = &header;
  header.ToFileStats(fileStats_);
  if (IsBlank(ExtractName)) ExtractName = ExtractFileName(header.Header.SourcePath.Text());
  if (OnBeforeExtracting) OnBeforeExtracting(this, fileStats_);
  // The name is a file name only: nothing from the archive or a handler leaves the folder.
  auto destination = [this] {
    ExtractName = ExtractFileName(ExtractName);
    if (IsBlank(ExtractName) || ExtractName == "." || ExtractName == "..") {
      Raise(kCannotCreateFile, InFolder(ExtractDirectory, ExtractName));
    }
    return InFolder(ExtractDirectory, ExtractName);
  };
  std::string dest = destination();
  const auto createNew = [this](const std::string& path) {
    return CreateOutputFile(path, fmCreateNew);
  };

  // Made at once where nothing is there: asking first whether a file is there would cost a
  // second look-up of the name, and looking up a name that is not there is what costs most
  // when a folder holds many files.
  CreateFolderOf(dest);
  std::unique_ptr<TReplacementFile> output = NewFileWhereAbsent(dest, createNew);
  if (!output) {
    bool replace = true;
    if (FileExists(dest)) {
      replace = ReplacesExisting(TVersionResource::IsFileNewerByInfo(
          header.Header.VersionText.Text(), dest, header.Header.FileDate.Days(), Overwrite));
      if (replace && OnReplace) {
        OnReplace(this, fileStats_);
        dest = destination();
      }
    }
    if (!replace) {
      fileStats_.Done = true;
      Status();
      ExtractName.clear();
      return;
    }
    CreateFolderOf(dest);
    output = NewReplacementFile(dest, createNew);
  }

  const TArchiveEntryHeader& h = header.Header;
  // The archive stays open from one entry to the next while they begin on the disk read last.
  if (!sourceFile_ || currentDisk_ != h.FirstDisk) {
    OpenDiskFile(sourceFile_, h.FirstDisk == 0 ? 1 : h.FirstDisk, false, compressedFile_);
  }
  currentDisk_ = h.FirstDisk;
  InflateOne(header, output->Stream());
  if (output->Stream().Size() != h.FileSize) {
    throw ETmbrCompress(SizeMismatchMessage(h.SourcePath.Text()));
  }
  const double days = h.FileDate.Days();
  if (!output->Date(
          [days](HANDLE handle) { return SetHandleModificationDays(handle, days); },
          [days](const std::string& path) { return SetFileModificationDays(path, days); })) {
    throw ETmbrCompress(kCannotSetDate);
  }
  MoveIntoPlace(*output, dest);
  fileStats_.Done = true;
  Status();
  ExtractName.clear();
}

void TTmbrCompress::Extract() {
  Abort = false;
  lastOperation_ = loExtracting;
  const TScopeExit cleanUp([this] {
    destFile_.reset();
    sourceFile_.reset();
    filesToProcess_->Clear();
    ExtractName.clear();
  });
  RunStoppable(*this, [&] {
    if (!directoryLoaded_) LoadDirectory();
    currentDisk_ = 0;
    sourceFile_.reset();
    headers_->InitStats(fileStats_);
    for (int i = 0; i < filesToProcess_->GetCount(); ++i) ExtractOne(filesToProcess_->Get(i));
  });
}

// ---- Spanning

std::int64_t TTmbrCompress::CopyChunk(TSpanCursor& cursor, std::string& folder,
                                      const std::string& fileName, TSpanDisk& disk) {
  CheckAbort();
  const std::int64_t position = sourceFile_->Position();
  if (position > spanEnd_) return 0;
  std::uint8_t chunk[kSpanChunkSize];
  const auto count =
      static_cast<std::int32_t>(std::min<std::int64_t>(kSpanChunkSize, spanEnd_ - position + 1));
  sourceFile_->ReadBuffer(chunk, count);
  Pump();
  CheckAbort();
  const std::int32_t written = std::max(destFile_->Write(chunk, count), 0);
  cursor.Wrote(written);
  if (written < count) {
    // This disk is full: it is complete, and the rest of the chunk goes to the next one.
    destFile_.reset();
    disk.Incomplete = false;
    cursor.NextDisk();
    currentDisk_ = cursor.Disk();
    if (!OnNewDisk) throw ETmbrCompress(kNoNewDiskHandler);
    OnNewDisk(this, currentDisk_, folder);
    CheckAbort();
    const std::string path =
        InFolder(folder, DiskFileName(ExtractFileName(fileName), currentDisk_));
    try {
      destFile_ = CreateOutputFile(path, fmCreate);
    } catch (const EFileStreamError&) {
      Raise(kCannotCreateFile, path);
    }
    disk.Path = path;
    disk.Incomplete = true;
    const std::int32_t rest = std::max(destFile_->Write(chunk + written, count - written), 0);
    if (rest < count - written) throw ETmbrCompress(kDiskTooSmall);
    cursor.Wrote(rest);
  }
  Grow(fileStats_.FileDone, count);
  fileStats_.FilePercent = Percentage(fileStats_.FileDone, fileStats_.PackedSize);
  Grow(fileStats_.TotalDone, count);
  fileStats_.TotalPercent = Percentage(fileStats_.TotalDone, fileStats_.TotalPacked);
  Status();
  return count;
}

void TTmbrCompress::SpanToDisks(const std::string& destDir, const std::string& fileName) {
  Abort = false;
  sourceFile_.reset();
  TSpanDisk disk;
  bool complete = false;
  const TScopeExit cleanUp([&] {
    destFile_.reset();
    sourceFile_.reset();
    // Only the file being written is removed: the earlier disks are out of the drive, and a
    // file of the same name there now belongs to another disk.
    if (!complete && disk.Incomplete) DeleteFileA(disk.Path.c_str());
    // The directory in memory is the new set's, whole or in part, no longer that of the single
    // archive: the next operation on CompressedFile reads its own again.
    directoryLoaded_ = false;
  });
  try {
    if (!directoryLoaded_) LoadDirectory();
    const bool sourceSpanned = headers_->Spanned;
    currentDisk_ = 1;
    headers_->Spanned = true;
    headers_->InitStats(fileStats_);
    try {
      sourceFile_ = OpenShared(compressedFile_, false);
    } catch (const EFileStreamError&) {
      Raise(kCannotOpenArchive, compressedFile_);
    }
    std::string folder = destDir;
    std::string diskPath = InFolder(folder, ExtractFileName(fileName));
    try {
      destFile_ = CreateOutputFile(diskPath, fmCreate);
    } catch (const EFileStreamError&) {
      Raise(kCannotCreateFile, diskPath);
    }
    disk = {diskPath, true};
    headers_->WriteDirectory(*destFile_);
    TSpanCursor cursor(headers_->HeaderCount());
    const std::int64_t sourceSize = sourceFile_->Size();
    for (std::int32_t i = 0; i < headers_->HeaderCount(); ++i) {
      TFileHeader& header = headers_->GetFileHeaders(i);
      currentHeader_ = &header;
      header.ToFileStats(fileStats_);
      const TDataRange range = DiskDataRange(header.Header, sourceSpanned, Offset, 0, sourceSize);
      sourceFile_->SetPosition(range.First);
      spanEnd_ = range.First + range.Count - 1;
      cursor.BeginEntry(header.Header);
      while (CopyChunk(cursor, folder, fileName, disk) > 0) {
      }
      cursor.EndEntry(header.Header);
    }
    destFile_.reset();
    disk.Incomplete = false;
    // Disk 1 is looked for beside the disk written last, and asked for when it is not there.
    diskPath = disk.Path;
    OpenDiskFile(destFile_, 1, true, diskPath);
    headers_->WriteDirectory(*destFile_);
    destFile_.reset();
    complete = true;
  } catch (const EacAborted&) {
    Abort = true;
    if (OnAborted) OnAborted(this);
  } catch (...) {
    Abort = true;
    throw;
  }
}

// ---- Plain copy

void TTmbrCompress::CopyPlainFile(const std::string& source, const std::string& dest) {
  Abort = false;
  Offset = 0;
  ExtractDirectory = ExtractFileDir(dest);
  ExtractName = ExtractFileName(dest);
  std::string target = dest;
  bool replace = true;
  if (FileExists(target)) {
    replace = ReplacesExisting(TVersionResource::IsFileNewerByName(source, target, Overwrite));
    if (replace && OnReplace) {
      const TlzhFileStats clear;
      OnReplace(this, clear);
      ExtractName = ExtractFileName(ExtractName);
      target = InFolder(ExtractDirectory, ExtractName);
    }
  }
  if (!replace) return;

  TlzhFileStats stats;
  stats.SourcePath = source;
  std::unique_ptr<TFileStream> input;
  try {
    input = std::make_unique<TFileStream>(source, fmOpenRead | fmShareDenyNone);
  } catch (const EFileStreamError&) {
    Raise(kCannotOpenFile, source);
  }
  FILETIME written{};
  const bool haveTime = GetFileTime(input->Handle(), nullptr, nullptr, &written) != 0;
  const std::int64_t size = input->Size();
  if (size > std::numeric_limits<std::int32_t>::max()) throw ETmbrCompress(kArchiveTooLargeMessage);
  stats.FileSize = static_cast<std::int32_t>(size);
  stats.TotalBytes = stats.FileSize;
  const auto output = NewReplacementFile(
      target, [this](const std::string& path) { return CreateOutputFile(path, fmCreateNew); });
  std::vector<std::uint8_t> buffer(kCopyBlockSize);
  // Nothing of the copy stays after a stop; the abort is reported to whoever listens for it.
  auto stopped = [&] {
    if (!Abort) return false;
    output->Discard();
    if (OnAborted) OnAborted(this);
    return true;
  };
  for (;;) {
    if (stopped()) return;
    const std::int32_t got = ReadUpTo(*input, buffer.data(), kCopyBlockSize);
    if (got > 0) WriteAll(output->Stream(), buffer.data(), got);
    Grow(stats.FileDone, got);
    Grow(stats.TotalDone, got);
    stats.FilePercent = Percentage(stats.FileDone, stats.FileSize);
    stats.TotalPercent = stats.FilePercent;
    if (OnStatus) OnStatus(this, stats);
    Pump();
    if (stopped()) return;
    if (got < kCopyBlockSize) break;
  }
  if (haveTime) output->Date(written);
  MoveIntoPlace(*output, target);
  stats.Done = true;
  if (OnStatus) OnStatus(this, stats);
}
