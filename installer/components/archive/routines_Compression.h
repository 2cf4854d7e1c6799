// zlib for the archive: the deflate output stream that stores an entry, and the inflate loop that
// gives an entry back in bounded blocks. Portable: it works on streams and callbacks only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Stream.h"

class TEnumInfo;

// How hard the add operation compresses: zlib levels 0, 1, the default (-1) and 9.
enum TCompressionLevel : std::uint8_t { colNone, colFastest, colDefault, colMax };
const TEnumInfo& EnumInfoOf(TCompressionLevel);
int ZlibLevel(TCompressionLevel level);

// zlib results: a negative one raises Exception "error"; any other is returned unchanged.
std::int32_t CheckCompress(std::int32_t code);
std::int32_t CheckDecompress(std::int32_t code);

struct TZlibState;  // the zlib stream record, kept out of this header

// A stream that passes what is written to it through zlib into DestStream, 64 KiB at a time.
class TCustomZlibStream : public TStream {
 public:
  ~TCustomZlibStream() override;
  // Called with the stream as sender each time a full output buffer has gone to DestStream.
  std::function<void(TCustomZlibStream* Sender)> OnProgress;

 protected:
  explicit TCustomZlibStream(TStream& dest);
  virtual void DoProgress();

  TStream& destStream_;
  std::int64_t destPosition_;
  std::unique_ptr<TZlibState> zlib_;
  std::vector<std::uint8_t> buffer_;
};

// Deflates everything written to it into one zlib stream (15-bit window, memory level 8, the
// default strategy). Finish writes the stream's end; a stream destroyed without Finish releases
// zlib and leaves DestStream holding a stream without end.
class TCompressionStream : public TCustomZlibStream {
 public:
  TCompressionStream(TCompressionLevel level, TStream& dest);
  ~TCompressionStream() override;

  // Compresses count bytes; a short write to DestStream raises EWriteError. Returns count.
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  // Raises Exception "Invalid stream operation".
  std::int32_t Read(void* buffer, std::int32_t count) override;
  // Seek(0, soCurrent) gives the number of bytes written so far; any other raises Exception
  // "Invalid stream operation" (so does Size).
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  // Writes the end of the zlib stream; calling it again does nothing.
  void Finish();

 private:
  void WriteBufferOut(std::size_t count);
  bool finished_ = false;
};

// The output size of one inflate block and the input size of one archive read.
constexpr std::int32_t kInflateBlockSize = 4096;
constexpr std::int32_t kArchiveReadSize = 65536;

// Inflates one entry's zlib stream. readInput fills a buffer with the entry's next stored bytes
// and returns how many (0 when they are used up); writeBlock takes each inflated block of at
// most 4096 bytes. Never hands on more than fileSize bytes: output beyond it raises
// ETmbrCompress with the size-mismatch message (sourcePath filled in); a stream whose stored
// bytes end before the stream does, or that ends short of fileSize, raises the same or
// kCorruptArchiveMessage; damaged data raises Exception "error".
void InflateEntry(std::int64_t fileSize, const std::string& sourcePath,
                  const std::function<std::int32_t(std::uint8_t*, std::int32_t)>& readInput,
                  const std::function<void(const std::uint8_t*, std::int32_t)>& writeBlock);

// "The decompressed file's size does not match ..." for the entry stored from sourcePath.
std::string SizeMismatchMessage(const std::string& sourcePath);
