// zlib for the archive: the deflate output stream and the bounded inflate loop.
#include "installer/components/archive/routines_Compression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "framework/Exception.h"
#include "framework/Properties.h"
#include "installer/components/archive/routines_ArchiveFormat.h"
#include "routines/exceptions_Tamberly.h"

namespace {

// Size of the deflate output buffer; each time it fills, it goes to the destination in one
// WriteBuffer call.
constexpr std::size_t kOutputBufferSize = 65536;
constexpr char kInvalidStreamOperation[] = "Invalid stream operation";

}  // namespace

struct TZlibState {
  // Value-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream stream{};
};

const TEnumInfo& EnumInfoOf(TCompressionLevel) {
  static const TEnumInfo info("TCompressionLevel", {{"colNone", colNone},
                                                    {"colFastest", colFastest},
                                                    {"colDefault", colDefault},
                                                    {"colMax", colMax}});
  return info;
}

int ZlibLevel(TCompressionLevel level) {
  switch (level) {
    case colNone:
      return Z_NO_COMPRESSION;
    case colFastest:
      return Z_BEST_SPEED;
    case colDefault:
      return Z_DEFAULT_COMPRESSION;
    case colMax:
      return Z_BEST_COMPRESSION;
  }
  // Reached only for a value outside the four enumerators.
  throw Exception("");
}

// Negative zlib codes such as Z_STREAM_ERROR, Z_DATA_ERROR or Z_BUF_ERROR throw; Z_OK,
// Z_STREAM_END and Z_NEED_DICT pass through.
std::int32_t CheckCompress(std::int32_t code) {
  if (code < 0) throw Exception("error");
  return code;
}

std::int32_t CheckDecompress(std::int32_t code) {
  if (code < 0) throw Exception("error");
  return code;
}

TCustomZlibStream::TCustomZlibStream(TStream& dest)
    : destStream_(dest),
      destPosition_(dest.Position()),
      zlib_(std::make_unique<TZlibState>()),
      buffer_(kOutputBufferSize) {
  // The output window must be set before the derived constructor initialises deflate.
  zlib_->stream.next_out = buffer_.data();
  zlib_->stream.avail_out = static_cast<uInt>(buffer_.size());
}

TCustomZlibStream::~TCustomZlibStream() = default;

void TCustomZlibStream::DoProgress() {
  if (OnProgress) OnProgress(this);
}

TCompressionStream::TCompressionStream(TCompressionLevel level, TStream& dest)
    : TCustomZlibStream(dest) {
  // MAX_WBITS with a positive value makes a zlib-wrapped stream, with a header and an adler32
  // trailer, rather than raw deflate or gzip.
  CheckCompress(
      deflateInit2(&zlib_->stream, ZlibLevel(level), Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
}

// Releases zlib's state whether or not Finish ran.
TCompressionStream::~TCompressionStream() { deflateEnd(&zlib_->stream); }

void TCompressionStream::WriteBufferOut(std::size_t count) {
  // Moves the destination back to the last write's end if anyone repositioned it, so the
  // compressed bytes stay contiguous.
  if (destStream_.Position() != destPosition_) destStream_.SetPosition(destPosition_);
  destStream_.WriteBuffer(buffer_.data(), static_cast<std::int32_t>(count));
  destPosition_ = destStream_.Position();
  zlib_->stream.next_out = buffer_.data();
  zlib_->stream.avail_out = static_cast<uInt>(buffer_.size());
}

std::int32_t TCompressionStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  z_stream& z = zlib_->stream;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
  z.avail_in = static_cast<uInt>(count);
  // Deflate may hold output in its buffer; a partly filled buffer waits for the next Write or for
  // Finish.
  while (z.avail_in > 0) {
    CheckCompress(deflate(&z, Z_NO_FLUSH));
    if (z.avail_out == 0) {
      WriteBufferOut(buffer_.size());
      DoProgress();
    }
  }
  return count;
}

void TCompressionStream::Finish() {
  if (finished_) return;
  z_stream& z = zlib_->stream;
  z.next_in = nullptr;
  z.avail_in = 0;
  // Z_FINISH is repeated until Z_STREAM_END, writing each full buffer on the way. If the end lands
  // exactly on a full buffer, that buffer is written and the loop breaks with nothing left over.
  for (;;) {
    const int result = CheckCompress(deflate(&z, Z_FINISH));
    if (z.avail_out == 0) {
      WriteBufferOut(buffer_.size());
      DoProgress();
      if (result != Z_STREAM_END) continue;
    }
    if (result == Z_STREAM_END) break;
  }
  // Bytes produced since the last flush; for example, 65536 - 61000 = 4536 bytes remain to write.
  const std::size_t filled = buffer_.size() - z.avail_out;
  if (filled > 0) WriteBufferOut(filled);
  finished_ = true;
}

std::int32_t TCompressionStream::Read(void*, std::int32_t) {
  throw Exception(kInvalidStreamOperation);
}

std::int64_t TCompressionStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (offset == 0 && origin == TSeekOrigin::soCurrent) {
    // total_in counts the uncompressed bytes accepted so far.
    return static_cast<std::int64_t>(zlib_->stream.total_in);
  }
  throw Exception(kInvalidStreamOperation);
}

std::string SizeMismatchMessage(const std::string& sourcePath) {
  return "The decompressed file's size does not match with the actual size of the file.  The "
         "file is " +
         sourcePath;
}

void InflateEntry(std::int64_t fileSize, const std::string& sourcePath,
                  const std::function<std::int32_t(std::uint8_t*, std::int32_t)>& readInput,
                  const std::function<void(const std::uint8_t*, std::int32_t)>& writeBlock) {
  // The state is released on every path.
  struct TInflate {
    z_stream z{};
    // Expects a zlib header and trailer, matching what TCompressionStream writes.
    TInflate() { CheckDecompress(inflateInit2(&z, MAX_WBITS)); }
    ~TInflate() { inflateEnd(&z); }
  } state;
  z_stream& z = state.z;
  std::vector<std::uint8_t> input(kArchiveReadSize);
  // zlib fills a buffer of sixteen blocks per pass (fewer calls, less copying into its window);
  // the blocks are handed on one by one.
  constexpr std::int32_t kPassSize = 16 * kInflateBlockSize;
  std::vector<std::uint8_t> pass(kPassSize);
  std::int64_t produced = 0;
  bool inputUsedUp = false;
  bool streamEnded = false;
  while (!streamEnded) {
    // A pass is filled across as many reads as it takes, or up to the stream's end.
    z.next_out = pass.data();
    z.avail_out = kPassSize;
    while (z.avail_out > 0) {
      // Reads only when zlib has used all the input; after a read returns 0, no further reads
      // happen.
      if (z.avail_in == 0 && !inputUsedUp) {
        const std::int32_t got = readInput(input.data(), kArchiveReadSize);
        // A count outside the buffer's bounds would let zlib read past it.
        if (got < 0 || got > kArchiveReadSize) throw ETmbrCompress(kCorruptArchiveMessage);
        inputUsedUp = got == 0;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(got);
      }
      const int result = inflate(&z, Z_NO_FLUSH);
      // No progress with every stored byte used: the stored bytes ended before the stream did.
      if (result == Z_BUF_ERROR && inputUsedUp) {
        throw ETmbrCompress(SizeMismatchMessage(sourcePath));
      }
      CheckDecompress(result);
      // Z_NEED_DICT is positive and passes CheckDecompress, but no dictionary is available, so it
      // is rejected here.
      if (result == Z_NEED_DICT) throw Exception("error");
      if (result == Z_STREAM_END) {
        streamEnded = true;
        break;
      }
    }
    const auto count = static_cast<std::int32_t>(kPassSize - z.avail_out);
    // Checked before any block of the pass is handed on. For example, with fileSize 10000 and a
    // full 65536-byte pass, this throws and writes nothing.
    if (count > fileSize - produced) throw ETmbrCompress(SizeMismatchMessage(sourcePath));
    // A pass of 10000 bytes goes out as blocks of 4096, 4096 and 1808.
    for (std::int32_t at = 0; at < count; at += kInflateBlockSize) {
      writeBlock(pass.data() + at, std::min(kInflateBlockSize, count - at));
    }
    produced += count;
  }
  // The stream ended with fewer bytes than fileSize.
  if (produced != fileSize) throw ETmbrCompress(SizeMismatchMessage(sourcePath));
}
