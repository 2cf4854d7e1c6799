// The decoder of mpegdll.dll over libmpg123, reading through our own byte sources so that file
// names stay ANSI and stream callbacks fit in the same way.
#include "mpegdll/Decoder.h"

#include <windows.h>

#include <mpg123.h>

namespace mpegdll {

namespace {

class TFileSource : public TByteSource {
 public:
  explicit TFileSource(HANDLE file) : file_(file) {}
  ~TFileSource() override { CloseHandle(file_); }

  std::ptrdiff_t Read(void* buffer, std::size_t size) override {
    DWORD read = 0;
    const DWORD wanted = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    if (!ReadFile(file_, buffer, wanted, &read, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(read);
  }
  long Seek(long offset, int whence) override {
    const DWORD method = whence == 0 ? FILE_BEGIN : whence == 1 ? FILE_CURRENT : FILE_END;
    const DWORD position = SetFilePointer(file_, offset, nullptr, method);
    if (position == INVALID_SET_FILE_POINTER || position > 0x7FFFFFFF) return -1;
    return static_cast<long>(position);
  }
  bool Seekable() const override { return true; }
  bool Rewind() override { return Seek(0, 0) == 0; }

 private:
  HANDLE file_;
};

mpg123_ssize_t ReadThunk(void* source, void* buffer, size_t size) {
  return static_cast<TByteSource*>(source)->Read(buffer, size);
}

off_t SeekThunk(void* source, off_t offset, int whence) {
  return static_cast<TByteSource*>(source)->Seek(static_cast<long>(offset), whence);
}

}  // namespace

std::unique_ptr<TByteSource> OpenFileSource(const std::string& name) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<TFileSource>(file);
}

TDecoder::~TDecoder() { Release(); }

void TDecoder::Release() {
  if (handle_ != nullptr) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
    handle_ = nullptr;
  }
}

// Opens the handle over source_ again from its start (for a source that cannot seek).
bool TDecoder::Reopen() {
  mpg123_close(handle_);
  return mpg123_open_handle(handle_, source_.get()) == MPG123_OK;
}

bool TDecoder::Open(std::unique_ptr<TByteSource> source) {
  Release();
  source_ = std::move(source);
  format_ = TStreamFormat();
  if (!source_) return false;
  int error = MPG123_OK;
  handle_ = mpg123_new(nullptr, &error);
  if (handle_ == nullptr) return false;
  mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Gapless: drop the encoder's delay and padding that the stream's first frame tells, so a
  // loop of the music has no silence at its seam. Asked for on its own, since a library built
  // without it refuses the whole set of flags it comes in.
  mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0.0);
  // 16-bit signed samples at whatever rate and channel count the stream has.
  mpg123_format_none(handle_);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) {
    mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  if (mpg123_replace_reader_handle(handle_, ReadThunk, SeekThunk, nullptr) != MPG123_OK ||
      mpg123_open_handle(handle_, source_.get()) != MPG123_OK) {
    return false;
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
  // Keep that format for the whole stream, so the output never has to change.
  mpg123_format_none(handle_);
  mpg123_format(handle_, rate, channels, encoding);
  format_.Rate = static_cast<std::int32_t>(rate);
  format_.Channels = channels;
  if (source_->Seekable()) mpg123_scan(handle_);
  const off_t length = mpg123_length(handle_);
  format_.LengthSamples = length > 0 ? length : 0;
  mpg123_frameinfo info{};
  if (mpg123_info(handle_, &info) == MPG123_OK) {
    format_.Layer = info.layer;
    format_.Bitrate = info.bitrate;
    format_.Mode = info.mode;
  }
  return true;
}

TDecoder::TResult TDecoder::Decode(unsigned char* buffer, std::size_t size, std::size_t& done) {
  done = 0;
  if (handle_ == nullptr) return TResult::Failed;
  size -= size % FrameBytes();
  const int result = mpg123_read(handle_, buffer, size, &done);
  mpg123_frameinfo info{};
  if (mpg123_info(handle_, &info) == MPG123_OK && info.bitrate > 0) format_.Bitrate = info.bitrate;
  if (result == MPG123_OK || result == MPG123_NEW_FORMAT) return TResult::Ok;
  if (result == MPG123_DONE) return TResult::End;
  return done > 0 ? TResult::Ok : TResult::Failed;
}

bool TDecoder::SeekSample(std::int64_t sample) {
  if (handle_ == nullptr) return false;
  if (source_->Seekable()) return mpg123_seek(handle_, static_cast<off_t>(sample), SEEK_SET) >= 0;
  // A stream that cannot seek can only go back to its start.
  if (sample != 0 || !source_->Rewind()) return false;
  return Reopen();
}

}  // namespace mpegdll
