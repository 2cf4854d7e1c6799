// The player inside mpegdll.dll: one open stream, played on a thread of its own to the wave
// mapper or a PCM file, driven by the exports from the caller's thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "mpegdll/Decoder.h"
#include "mpegdll/MpegDecoderInterface.h"
#include "mpegdll/Output.h"

namespace mpegdll {

class TPlayback {
 public:
  TPlayback() = default;
  ~TPlayback();
  TPlayback(const TPlayback&) = delete;
  TPlayback& operator=(const TPlayback&) = delete;

  // Closes what is open, then opens source; errInputStream when it is no MPEG audio stream.
  ErrorCode Open(std::unique_ptr<TByteSource> source);
  // Ends playing and forgets the stream.
  void Close();

  // Opens the output chosen by SetOutput and starts the thread; on a stream that already
  // plays, plays it again from startMs. ended is set to 1 when endMs (0: the end) is reached.
  ErrorCode Play(std::int32_t startMs, std::int32_t endMs, std::uint8_t* ended);
  ErrorCode Pause(bool pause);
  ErrorCode Restart();
  ErrorCode Stop();
  ErrorCode Seek(std::int32_t positionMs);

  void SetPriority(std::int32_t priority);
  void SetOutput(std::int32_t device, std::string fileName);

  std::int32_t PositionMs() const;
  std::int32_t LengthMs() const;
  std::int32_t Frequency() const;
  std::int32_t Bitrate() const { return bitrate_.load(); }
  std::int32_t Layer() const;
  std::int32_t Mode() const;
  void ResetMode();

 private:
  enum class TCommand { None, Restart, Stop, Seek, Quit };

  static DWORD WINAPI ThreadEntry(LPVOID self);
  void Run();
  // Carries out command_ on the playing thread; mutex_ is held.
  void Obey(std::int64_t& decodedTo, bool& decoderEnded);
  std::int64_t MsToSample(std::int32_t ms) const;
  std::int32_t SampleToMs(std::int64_t sample) const;
  void StopThread();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::unique_ptr<TDecoder> decoder_;
  std::unique_ptr<TAudioOutput> output_;
  HANDLE thread_ = nullptr;

  // Written under mutex_ by both threads; read without it where only the caller changes it.
  std::atomic<PlayerMode> mode_{pmClosed};
  TCommand command_ = TCommand::None;
  std::int64_t startSample_ = 0;
  std::int64_t endSample_ = 0;  // 0: the end of the stream
  std::int64_t seekSample_ = 0;
  // The output's sample count where the current play begins (0 after the output's reset) and
  // the stream's sample there.
  std::int64_t seamAt_ = 0;
  std::int64_t baseSample_ = 0;
  // The playing thread's own: samples written since the output's reset, and whether the current
  // play has been written to its end (so a restart follows on instead of dropping the queue).
  std::int64_t written_ = 0;
  bool playQueued_ = false;
  std::uint8_t* ended_ = nullptr;
  std::atomic<std::int32_t> bitrate_{0};

  std::int32_t priority_ = THREAD_PRIORITY_NORMAL;
  std::int32_t device_ = deviceWaveMapper;
  std::string outFileName_;
};

}  // namespace mpegdll
