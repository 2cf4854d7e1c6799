// What the music tests share: the test tones made for the run, the bench's sound sink read back
// as tone bursts, and a full-screen run of a copy of kestrel.scr with music in its package.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Process.h"
#include "tools/PackageWriter.h"
#include "tools/SinkSound.h"

namespace music {

// The test tone of this run (tests/support/music/make_tone.py): 440 Hz for 0.6 s, then 0.4 s of
// silence, as "tone.wav" and "tone.mp3".
constexpr double kToneHz = 440.0;
constexpr double kToneSeconds = 0.6;
// The loop tone, "loop.wav" and "loop.mp3": 440 Hz for 3 s without silence, ending where its
// sine starts again, so a seamless loop of it is one unbroken sine.
constexpr double kLoopSeconds = 3;
std::string ToneFile(const std::string& name);
TFileBytes ToneBytes(const std::string& name);

// One stretch of sound between silences in the sink.
struct TBurst {
  double StartSeconds = 0;
  double Seconds = 0;
  double FrequencyHz = 0;  // from the zero crossings of the first channel
};

// The bench's sound sink (what the wave-out device played) as bursts; none when the sink holds
// no sound or does not exist.
std::vector<TBurst> SinkBursts();
// The seams of the sink's sound as a tone of playSeconds looped (tools/SinkSound.h).
std::vector<sinksound::TSeam> SinkSeams(double playSeconds);

// Empties the sink before a run.
void ClearSink();

// A copy of kestrel.scr under a name of its own whose package (in the system directory) holds a
// picture and the given music; the package, the music's temporary file and the decoder library
// go at the end.
class MusicRun : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WritePackage(const std::string& musicName, const TFileBytes& music, bool soundOff);
  e2e::Process StartFullScreen();
  // Waits for the window, lets the run go on for ms, ends it with a key and expects exit code 0.
  void RunFor(e2e::Process& saver, std::uint32_t ms);
  // The music's temporary file in the system directory, which the saver writes as it starts;
  // `extension` is the music's (".wav").
  static std::string MusicTempFile(const std::string& extension);
  // Removes the music's temporary files and the decoder library a run wrote.
  static void RemoveWrittenFiles();
  // Nothing reached the sink, yet the tone's MP3 and the decoder library were written to the
  // system directory.
  static void ExpectSilenceWithTheFilesWritten();

  static std::string DecoderPath();
  static std::string BuiltDecoderPath();

  e2e::TempFolder folder_{"music"};
  std::string program_;
  std::string package_;
};

}  // namespace music
