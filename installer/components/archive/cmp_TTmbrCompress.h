// The archive component: adds files to the installer's archives, extracts them under an
// overwrite mode, spans an archive over numbered disk files and copies plain files, reporting
// progress after every block and stopping when Abort is set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/Component.h"
#include "framework/Stream.h"
#include "framework/Strings.h"
#include "installer/components/version/cmp_TVersion.h"
#include "installer/components/archive/routines_ArchiveFormat.h"
#include "installer/components/archive/routines_Compression.h"

// Whether an add operation makes a new archive or appends to an existing one.
enum TlzhCommand : std::uint8_t { lzcOverwrite, lzcOnlyAdd };

// The status record handed to every status event.
struct TlzhFileStats {
  std::uint8_t FilePercent = 0;
  std::int32_t FileDone = 0;
  std::string SourcePath;
  std::int32_t PackedSize = 0;
  std::uint8_t Ratio = 0;
  std::int32_t FileSize = 0;
  TEntryHeaderBytes Header{};
  bool Done = false;
  std::uint8_t TotalPercent = 0;
  std::int32_t TotalDone = 0;
  std::int32_t TotalPacked = 0;
  std::uint8_t TotalRatio = 0;
  std::int32_t TotalBytes = 0;
};

// done / total x 100 rounded half to even, kept within 0..100; 0 when total is 0.
std::uint8_t Percentage(double done, double total);

class TTmbrCompress;
using TlzhFileStatsEvent =
    std::function<void(TTmbrCompress* TmbrCompress, const TlzhFileStats& FileStats)>;
using TlzhNewDiskEvent =
    std::function<void(TTmbrCompress* TmbrCompress, std::int32_t DiskNumber, std::string& Path)>;

// One entry header, and whether it came from the archive rather than from the running add.
class TFileHeader : public TObject {
 public:
  bool ReadFromArchive = false;
  TArchiveEntryHeader Header;

  // False when SourcePath is empty or only blanks.
  bool IsValid() const { return Header.IsValid(); }
  // The entry's part of a status record: path, sizes, ratio, header bytes; nothing done yet.
  void ToFileStats(TlzhFileStats& stats) const;
  // SourcePath from the request line's first ";" field, then the file's date, size and version
  // text (cut to 20). Raises ETmbrCompress kSourcePathTooLongMessage for a path beyond 100
  // characters, "Cannot open the file %s" when it cannot be opened, and
  // kArchiveTooLargeMessage for a file of 2 GiB or more.
  void FillFromFile(const std::string& line);
};

// The directory in memory: the headers in entry order and the spanned flag.
class TFileHeaders : public TObject {
 public:
  bool Spanned = false;

  std::int32_t HeaderCount() const { return static_cast<std::int32_t>(headers_.size()); }
  // Raises ETmbrCompress "%d is an invalid TFileHeader index in TFileHeaders.GetFileHeaders".
  TFileHeader& GetFileHeaders(std::int32_t index);
  // Raises ETmbrCompress kInvalidHeaderMessage for a header that is not valid.
  void AddHeader(std::unique_ptr<TFileHeader> header);
  void ClearHeaders();
  // One new header per line (FillFromFile), numbered from 1, after the others when append.
  void AddFromList(const TStrings& lines, bool append);
  // The first header whose SourcePath matches the line's first ";" field (ignoring case);
  // -1 when none.
  std::int32_t IndexOfName(const std::string& line) const;
  // TotalPacked and TotalBytes over the directory; InitStats also clears what is done.
  void SumTotals(TlzhFileStats& stats) const;
  void InitStats(TlzhFileStats& stats) const;
  // Reads the directory of the archive at base (checked, see ReadArchiveDirectory); every
  // header read is marked ReadFromArchive.
  void ReadDirectory(TStream& stream, std::int64_t base);
  // Writes the directory start at 0 and, when spanned, every header behind it.
  void WriteDirectory(TStream& stream);
  // The headers as the format layer sees them.
  TArchiveDirectory Directory() const;

 private:
  // The first index of each SourcePath upper-cased, made when first asked for and dropped
  // whenever headers are added, cleared or written: an extraction of thousands of entries
  // would otherwise compare every request with every path before it.
  const std::unordered_map<std::string, std::int32_t>& NameIndex() const;

  std::vector<std::unique_ptr<TFileHeader>> headers_;
  mutable std::optional<std::unordered_map<std::string, std::int32_t>> nameIndex_;
};

class TTmbrCompress : public TComponent {
  DECLARE_CLASS(TTmbrCompress, TComponent)
  static void DescribeClass(TClassBuilder<TTmbrCompress>& c);

  explicit TTmbrCompress(TComponent* owner);
  ~TTmbrCompress() override;

  // Published state. Abort may be set by anyone (a Cancel button) to stop the running operation.
  bool Abort = false;
  const std::string& CompressedFile() const { return compressedFile_; }
  // The same name ignoring case changes nothing; another archive (names that differ other than
  // in their extension) drops the loaded directory.
  void SetCompressedFile(const std::string& value);
  TCompressionLevel CompressionLevel = colMax;
  std::string ExtractDirectory;
  TStrings* FilesToProcess() const { return filesToProcess_.get(); }
  // Removes the blank lines from list itself, then copies it.
  void SetFilesToProcess(TStrings& list);
  std::int32_t Offset = 0;
  TOverwriteType Overwrite = owAlways;

  TNotifyEvent OnAborted;
  TlzhFileStatsEvent OnAfterAdding;
  TlzhFileStatsEvent OnBeforeAdding;
  TlzhFileStatsEvent OnAfterExtracting;  // declared for form data; no operation raises it
  TlzhFileStatsEvent OnBeforeExtracting;
  TNotifyEvent OnFullDisk;
  TlzhFileStatsEvent OnListing;  // declared for form data; no operation raises it
  TlzhNewDiskEvent OnNewDisk;
  TlzhFileStatsEvent OnReplace;
  TlzhFileStatsEvent OnStatus;

  // The file name of the next extracted entry; empty means the entry's own name.
  std::string ExtractName;

  // Stores every file named in FilesToProcess as a new entry carrying callerId. A path longer
  // than an entry holds is refused before the archive is touched. Entries are counted in the
  // directory only once they are stored whole, so a failure leaves a readable archive holding
  // the entries stored before it.
  void AddFiles(TlzhCommand command, std::int32_t callerId);
  // Extracts every entry named in FilesToProcess into ExtractDirectory under Overwrite. Each
  // file is written beside its destination first and put in place only once it is whole,
  // dated and of the stored size; a failure or abort leaves the destination as it was.
  void Extract();
  // Copies the single archive CompressedFile (at Offset) onto disk files: fileName in destDir,
  // then the same name with the extensions .2, .3 ... in the folder OnNewDisk names. Headers()
  // then holds the set's directory; the next operation reads CompressedFile's own again.
  void SpanToDisks(const std::string& destDir, const std::string& fileName);
  // Copies source to dest uncompressed, under Overwrite; dest gets source's date.
  void CopyPlainFile(const std::string& source, const std::string& dest);

  std::int32_t GetFileCount();
  // Raises ETmbrCompress "Tried to access the %dth file. This file is not defined".
  void GetFileStats(std::int32_t index, TlzhFileStats& stats);
  // The entry carrying id (0..1999); -1 for any other id or one that no entry carries.
  std::int32_t IndexOfId(std::int32_t id);

  const TFileHeaders& Headers() const { return *headers_; }

 protected:
  // A short write happened: OnFullDisk when assigned (the operation goes on), else EacDiskFull.
  virtual void DiskFull();
  // Every file the component writes is created here (mode fmCreate, or fmCreateNew for the file
  // written beside an extracted or copied file's destination), so that a test can make a disk
  // full.
  virtual std::unique_ptr<TStream> CreateOutputFile(const std::string& path, std::uint16_t mode);

 private:
  enum TLastOperation : std::uint8_t { loNone, loAdding, loExtracting };

  void LoadDirectory();
  void AddStatus();
  void OpenDiskFile(std::unique_ptr<TStream>& stream, std::int32_t diskNumber, bool forWriting,
                    std::string& path);
  std::int64_t CompressOne(TFileHeader& header, TStream& archive, std::int64_t position,
                           std::int32_t callerId);
  void ExtractOne(const std::string& line);
  void InflateOne(const TFileHeader& header, TStream& dest);
  // The disk file a span writes, and whether it is still being filled.
  struct TSpanDisk {
    std::string Path;
    bool Incomplete = false;
  };
  std::int64_t CopyChunk(TSpanCursor& cursor, std::string& folder, const std::string& fileName,
                         TSpanDisk& disk);
  void WriteAll(TStream& stream, const std::uint8_t* bytes, std::int32_t count);
  void Status();
  void Pump();
  void CheckAbort();

  std::string compressedFile_;
  std::unique_ptr<TStrings> filesToProcess_;
  std::unique_ptr<TFileHeaders> headers_;
  TLastOperation lastOperation_ = loNone;
  std::int32_t currentDisk_ = 0;
  TFileHeader* currentHeader_ = nullptr;
  TlzhFileStats fileStats_;
  bool directoryLoaded_ = false;
  TArchiveIdTable idTable_;
  std::unique_ptr<TStream> sourceFile_;  // the file being added, or the archive disk being read
  std::unique_ptr<TStream> destFile_;    // the temporary file while adding, the disk while spanning
  TStream* addSource_ = nullptr;         // the file being added, for the progress step
  std::int64_t spanEnd_ = 0;             // last byte of the entry being spanned, in the source
  std::uint32_t lastPump_ = 0;
};
