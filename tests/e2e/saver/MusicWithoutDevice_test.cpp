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
  WritePackage("Song.mp3", ReadFileBytes(ToneFile("tone.mp3")), false);
  e2e::Process saver = StartFullScreen();
  RunFor(saver, 2000);

  EXPECT_TRUE(SinkBursts().empty());
  EXPECT_TRUE(e2e::SameContents(e2e::JoinPath(e2e::SystemDirectory(), "vpkcurrf.mp3"),
                                ToneFile("tone.mp3")));
  EXPECT_TRUE(e2e::SameContents(DecoderPath(), BuiltDecoderPath()));
}

}  // namespace
}  // namespace music
