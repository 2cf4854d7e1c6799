// The decoder of mpegdll.dll: MPEG audio layers 1 to 3 through libmpg123, read from a file or
// through a caller's stream callbacks, decoded to 16-bit signed samples.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct mpg123_handle_struct;

namespace mpegdll {

// Where the coded bytes come from.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  // Up to size bytes into buffer; the count read (0 at the end), or -1 on failure.
  virtual std::ptrdiff_t Read(void* buffer, std::size_t size) = 0;
  // Moves like lseek (whence 0 start, 1 current, 2 end); the new position or -1.
  virtual long Seek(long offset, int whence) = 0;
  virtual bool Seekable() const = 0;
  // Goes back to the start of a source that cannot seek; false when it cannot.
  virtual bool Rewind() = 0;
};

// A file opened for reading by its ANSI name; null when it cannot be opened.
std::unique_ptr<TByteSource> OpenFileSource(const std::string& name);

// What the decoder knows of the stream.
struct TStreamFormat {
  std::int32_t Rate = 0;           // Hz
  std::int32_t Channels = 0;       // 1 or 2
  std::int64_t LengthSamples = 0;  // per channel; 0 when unknown
  std::int32_t Layer = 0;
  std::int32_t Bitrate = 0;  // kbit/s of the last frame decoded
  std::int32_t Mode = 0;     // stereo, joint stereo, dual channel, mono (libmpg123's numbers)
};

class TDecoder {
 public:
  enum class TResult { Ok, End, Failed };

  // Opens the stream and reads its format; false when it is no MPEG audio stream or libmpg123
  // cannot be set up. The decoder keeps source.
  bool Open(std::unique_ptr<TByteSource> source);
  ~TDecoder();

  const TStreamFormat& Format() const { return format_; }
  // Bytes per sample frame (all channels).
  std::size_t FrameBytes() const { return static_cast<std::size_t>(format_.Channels) * 2; }

  // Decodes up to size bytes of samples into buffer (a whole number of sample frames);
  // done receives the count written.
  TResult Decode(unsigned char* buffer, std::size_t size, std::size_t& done);
  // Moves to sample (per channel) from the start; false when the stream cannot go there.
  bool SeekSample(std::int64_t sample);

 private:
  void Release();
  bool Reopen();

  std::unique_ptr<TByteSource> source_;
  mpg123_handle_struct* handle_ = nullptr;
  TStreamFormat format_;
};

}  // namespace mpegdll
