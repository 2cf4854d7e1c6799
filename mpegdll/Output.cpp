// The outputs of mpegdll.dll: wave-out buffers kept in the queue in turn, or a PCM file.
#include "mpegdll/Output.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace mpegdll {

namespace {

// The wave mapper's queue: sixteen blocks of a quarter second. Its depth is what lets looped
// music run on without a gap: the end of a play is reported as soon as its last block is queued,
// and the caller's restart (which the screen saver sees on a half-second timer of its main
// thread) has the whole queue's four seconds to follow on before the device runs dry. Pausing,
// stopping and seeking act on the device at once, whatever is queued.
constexpr std::uint32_t kBlockMs = 250;
constexpr std::size_t kBlockCount = 16;
// What a block of the PCM file holds.
constexpr std::size_t kFileBlockBytes = 16384;

class TWaveOutput : public TAudioOutput {
 public:
  TWaveOutput(HWAVEOUT device, HANDLE event, std::size_t blockBytes)
      : device_(device), event_(event), blockBytes_(blockBytes) {
    for (std::size_t i = 0; i < kBlockCount; ++i) {
      blocks_[i].resize(blockBytes_);
      WAVEHDR& header = headers_[i];
      header = WAVEHDR{};
      header.lpData = reinterpret_cast<LPSTR>(blocks_[i].data());
      header.dwBufferLength = static_cast<DWORD>(blockBytes_);
      waveOutPrepareHeader(device_, &header, sizeof header);
    }
  }
  ~TWaveOutput() override {
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) waveOutUnprepareHeader(device_, &header, sizeof header);
    waveOutClose(device_);
    CloseHandle(event_);
  }

  bool WaitReady(std::uint32_t waitMs) override {
    if (FreeBlock() >= 0) return true;
    WaitForSingleObject(event_, waitMs);
    return FreeBlock() >= 0;
  }
  bool Write(const unsigned char* data, std::size_t size) override {
    const int index = FreeBlock();
    if (index < 0 || size > blockBytes_) return false;
    WAVEHDR& header = headers_[static_cast<std::size_t>(index)];
    std::copy(data, data + size, blocks_[static_cast<std::size_t>(index)].begin());
    header.dwBufferLength = static_cast<DWORD>(size);
    header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    return waveOutWrite(device_, &header, sizeof header) == MMSYSERR_NOERROR;
  }
  void Reset() override { waveOutReset(device_); }
  void Pause() override { waveOutPause(device_); }
  void Resume() override { waveOutRestart(device_); }
  std::int64_t PlayedSamples() const override {
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR ||
        time.wType != TIME_SAMPLES) {
      return 0;
    }
    return time.u.sample;
  }
  std::size_t BlockBytes() const override { return blockBytes_; }

 private:
  static bool Queued(const WAVEHDR& header) {
    return (std::atomic_ref<const DWORD>(header.dwFlags).load() & WHDR_INQUEUE) != 0;
  }
  int FreeBlock() const {
    for (std::size_t i = 0; i < kBlockCount; ++i) {
      if (!Queued(headers_[i])) return static_cast<int>(i);
    }
    return -1;
  }
  HWAVEOUT device_;
  HANDLE event_;
  std::size_t blockBytes_;
  std::array<std::vector<unsigned char>, kBlockCount> blocks_;
  std::array<WAVEHDR, kBlockCount> headers_;
};

class TPcmFileOutput : public TAudioOutput {
 public:
  TPcmFileOutput(HANDLE file, std::int32_t channels) : file_(file), frameBytes_(channels * 2) {}
  ~TPcmFileOutput() override { CloseHandle(file_); }

  bool WaitReady(std::uint32_t) override { return true; }
  bool Write(const unsigned char* data, std::size_t size) override {
    DWORD written = 0;
    if (!WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr) || written != size) {
      return false;
    }
    samples_ += static_cast<std::int64_t>(size) / frameBytes_;
    return true;
  }
  void Reset() override { samples_ = 0; }
  void Pause() override {}
  void Resume() override {}
  std::int64_t PlayedSamples() const override { return samples_.load(); }
  std::size_t BlockBytes() const override { return kFileBlockBytes; }

 private:
  HANDLE file_;
  std::int64_t frameBytes_;
  std::atomic<std::int64_t> samples_{0};
};

}  // namespace

std::unique_ptr<TAudioOutput> OpenWaveOutput(std::int32_t rate, std::int32_t channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(channels * 2);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return nullptr;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    CloseHandle(event);
    return nullptr;
  }
  const std::size_t blockBytes = format.nAvgBytesPerSec / (1000 / kBlockMs);
  return std::make_unique<TWaveOutput>(device, event, blockBytes - blockBytes % format.nBlockAlign);
}

std::unique_ptr<TAudioOutput> OpenPcmFileOutput(const std::string& path, std::int32_t channels) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<TPcmFileOutput>(file, channels);
}

}  // namespace mpegdll
