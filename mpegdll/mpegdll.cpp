// mpegdll.dll, the MPEG audio decoder library that kestrel carries and writes to disk before it
// plays music: the nineteen exports of MpegDecoderInterface.h over one player. No failure leaves
// an export: each one answers through LastError.
#include <windows.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "mpegdll/Decoder.h"
#include "mpegdll/MpegDecoderInterface.h"
#include "mpegdll/Playback.h"

using namespace mpegdll;

namespace {

// Made by init, gone with deinit. A library released without deinit leaves it behind on
// purpose: its thread cannot be waited for while the system unloads the library.
TPlayback* player = nullptr;
std::int32_t lastError = errNone;

// Runs call on the player, keeping its error; before init every call is out of place.
template <class Call>
void Guarded(Call call) {
  if (player == nullptr) {
    lastError = errIncorrectMode;
    return;
  }
  try {
    lastError = call(*player);
  } catch (...) {
    lastError = errInternal;
  }
}

// Text from a caller's buffer of size bytes, stopping at its zero or the buffer's end.
std::string BoundedText(const char* text, std::size_t size) {
  if (text == nullptr) return std::string();
  const void* zero = std::memchr(text, 0, size);
  const std::size_t length =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : size;
  return std::string(text, length);
}

// The caller's stream callbacks as a byte source (the size callback is not needed to decode).
class TCallbackSource : public TByteSource {
 public:
  TCallbackSource(void* context, OpenStreamProc open, CloseStreamProc close,
                  RestartStreamProc restart, ReadStreamProc read, SeekStreamProc seek)
      : context_(context), close_(close), restart_(restart), read_(read), seek_(seek) {
    std::uint8_t nonSeekable = 0;
    open(context_, &nonSeekable, &stream_);
    seekable_ = nonSeekable == 0;
  }
  ~TCallbackSource() override { close_(context_, stream_); }

  std::ptrdiff_t Read(void* buffer, std::size_t size) override {
    const std::int32_t wanted = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(size);
    std::int32_t got = 0;
    std::uint8_t ok = 0;
    read_(context_, stream_, buffer, wanted, &got, &ok);
    if (ok == 0 || got < 0 || got > wanted) return -1;
    return got;
  }
  long Seek(long offset, int whence) override {
    if (!seekable_) return -1;
    std::int32_t position = -1;
    seek_(context_, stream_, static_cast<std::int32_t>(offset), whence, &position);
    return position;
  }
  bool Seekable() const override { return seekable_; }
  bool Rewind() override {
    std::uint8_t ok = 0;
    restart_(context_, stream_, &ok);
    return ok != 0;
  }

 private:
  void* context_;
  void* stream_ = nullptr;
  CloseStreamProc close_;
  RestartStreamProc restart_;
  ReadStreamProc read_;
  SeekStreamProc seek_;
  bool seekable_ = true;
};

// The answers of the queries below; 0 when the query failed.
template <class Query>
std::int32_t Answer(Query query) {
  std::int32_t result = 0;
  Guarded([&](TPlayback& p) {
    result = query(p);
    return errNone;
  });
  return result;
}

}  // namespace

extern "C" {

BOOL WINAPI init() {
  try {
    if (player == nullptr) player = new TPlayback();
    lastError = errNone;
    return TRUE;
  } catch (...) {
    lastError = errInternal;
    return FALSE;
  }
}

void WINAPI deinit() {
  delete player;
  player = nullptr;
  lastError = errNone;
}

void WINAPI Open(const char* name, std::int32_t mode, OpenStreamProc openStream,
                 CloseStreamProc closeStream, RestartStreamProc restartStream,
                 ReadStreamProc readStream, SeekStreamProc seekStream,
                 GetStreamSizeProc getStreamSize, void* context) {
  Guarded([&](TPlayback& p) {
    if (mode == modeStream) {
      if (!openStream || !closeStream || !restartStream || !readStream || !seekStream ||
          !getStreamSize) {
        return errInputStream;
      }
      return p.Open(std::make_unique<TCallbackSource>(context, openStream, closeStream,
                                                      restartStream, readStream, seekStream));
    }
    if (mode != modeFile || name == nullptr) return errInputStream;
    return p.Open(OpenFileSource(BoundedText(name, kStreamNameSize)));
  });
}

void WINAPI Pause(std::int32_t value) {
  Guarded([&](TPlayback& p) { return p.Pause(value == 0); });
}

void WINAPI Restart() {
  Guarded([](TPlayback& p) { return p.Restart(); });
}

void WINAPI Stop() {
  Guarded([](TPlayback& p) { return p.Stop(); });
}

void WINAPI SetPriority(std::int32_t priority) {
  Guarded([&](TPlayback& p) {
    p.SetPriority(priority);
    return errNone;
  });
}

void WINAPI SetOutputDevice(std::int32_t device, const char* fileName) {
  Guarded([&](TPlayback& p) {
    if (device != deviceWaveMapper && device != devicePcmFile) return errOutputDevice;
    p.SetOutput(device, BoundedText(fileName, kOutFilenameSize));
    return errNone;
  });
}

std::int32_t WINAPI Play(std::int32_t startPos, std::int32_t endPos, std::uint8_t* ended) {
  Guarded([&](TPlayback& p) { return p.Play(startPos, endPos, ended); });
  return lastError == errNone ? 0 : -1;
}

void WINAPI Close() {
  Guarded([](TPlayback& p) {
    p.Close();
    return errNone;
  });
}

std::int32_t WINAPI GetFrequency() {
  return Answer([](TPlayback& p) { return p.Frequency(); });
}
std::int32_t WINAPI GetBitrate() {
  return Answer([](TPlayback& p) { return p.Bitrate(); });
}
std::int32_t WINAPI GetLayer() {
  return Answer([](TPlayback& p) { return p.Layer(); });
}
std::int32_t WINAPI GetPlayerMode() {
  return Answer([](TPlayback& p) { return p.Mode(); });
}
std::int32_t WINAPI GetCurrentPos() {
  return Answer([](TPlayback& p) { return p.PositionMs(); });
}
std::int32_t WINAPI GetLength() {
  return Answer([](TPlayback& p) { return p.LengthMs(); });
}

void WINAPI ResetPlayerMode() {
  Guarded([](TPlayback& p) {
    p.ResetMode();
    return errNone;
  });
}

void WINAPI Seek(std::int32_t position) {
  Guarded([&](TPlayback& p) { return p.Seek(position); });
}

std::int32_t WINAPI LastError() { return lastError; }

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
