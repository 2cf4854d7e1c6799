// Where mpegdll.dll puts decoded samples: the wave mapper, or a file of raw PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mpegdll {

// Accepts blocks of 16-bit samples. Every call comes from the playing thread except Pause,
// Resume and PlayedSamples, which the caller's thread may make at any time.
class TAudioOutput {
 public:
  virtual ~TAudioOutput() = default;
  // Whether a block can be written now; waits up to waitMs for one when not.
  virtual bool WaitReady(std::uint32_t waitMs) = 0;
  // Writes size bytes (at most BlockBytes) after WaitReady said yes; false on failure.
  virtual bool Write(const unsigned char* data, std::size_t size) = 0;
  // Drops what waits to be played; PlayedSamples starts again at 0.
  virtual void Reset() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Sample frames played (or written) since the output was made or last Reset.
  virtual std::int64_t PlayedSamples() const = 0;
  // The largest block Write takes.
  virtual std::size_t BlockBytes() const = 0;
};

// The system's wave mapper for 16-bit samples at rate and channels, kept fed up to about four
// seconds ahead of what is heard; null when it cannot be opened.
std::unique_ptr<TAudioOutput> OpenWaveOutput(std::int32_t rate, std::int32_t channels);
// A file of raw PCM created anew at path (ANSI); null when it cannot be created.
std::unique_ptr<TAudioOutput> OpenPcmFileOutput(const std::string& path, std::int32_t channels);

}  // namespace mpegdll
