// Music on a machine without a wave-out device (run with the bench's device hidden): nothing
// plays and nothing is shown, but the music and the decoder library are still written.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/saver/MusicSupport.h"

namespace music {
namespace {

TEST_F(MusicRun, WithoutAWaveOutDeviceNothingPlaysButTheFilesAreWritten) {
  ASSERT_EQ(waveOutGetNumDevs(), 0u) << "run with the bench's wave-out device hidden";
  WritePackage("Song.mp3", ToneBytes("tone.mp3"), false);
  e2e::Process saver = StartFullScreen();
  RunFor(saver, 2000);
  ExpectSilenceWithTheFilesWritten();
}

}  // namespace
}  // namespace music
