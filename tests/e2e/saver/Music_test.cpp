// Music in the full-screen run, heard at the bench's sound sink: MP3 loops through the decoder
// library, other music plays once through the media control interface, and nothing plays or
// pops up when the sound is off or the music cannot be played.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/saver/MusicSupport.h"
#include "tests/support/driver_hold/DriverHold.h"

namespace music {
namespace {

void ExpectTheTone(const TBurst& burst) {
  EXPECT_NEAR(burst.Seconds, kToneSeconds, 0.08);
  EXPECT_NEAR(burst.FrequencyHz, kToneHz, 10.0);
}

TEST_F(MusicRun, Mp3MusicLoopsAndAForeignDecoderLibraryIsReplacedFirst) {
  // A file of the library's name that is not ours must never be loaded.
  e2e::WriteWholeFile(DecoderPath(), "MZ not the decoder library");
  WritePackage("Song.mp3", ToneBytes("tone.mp3"), false);
  e2e::Process saver = StartFullScreen();
  RunFor(saver, 3800);

  EXPECT_TRUE(e2e::SameContents(DecoderPath(), BuiltDecoderPath()));
  const std::vector<TBurst> bursts = SinkBursts();
  ASSERT_GE(bursts.size(), 2u) << "the music did not start again after its end";
  // The last burst may have been cut by the end of the run.
  for (std::size_t i = 0; i + 1 < bursts.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectTheTone(bursts[i]);
    EXPECT_GE(bursts[i + 1].StartSeconds - bursts[i].StartSeconds, 0.95);
  }
}

// The loop tone is one unbroken sine when looped without a gap; each seam's silence is counted
// in the sink. It lasts 3 s because the bench's device plays four times faster than real time:
// the screen saver restarts once per tick of its half-second timer, 2 s of the bench's sound,
// so a shorter tone would run dry here whatever the decoder library does.
TEST_F(MusicRun, LoopedMp3MusicRunsOnAcrossItsSeamsWithoutSilence) {
  WritePackage("Loop.mp3", ToneBytes("loop.mp3"), false);
  e2e::Process saver = StartFullScreen();
  RunFor(saver, 4000);

  const std::vector<sinksound::TSeam> seams = SinkSeams(kLoopSeconds);
  ASSERT_GE(seams.size(), 3u) << "the loop did not play four times";
  for (const sinksound::TSeam& seam : seams) {
    std::printf("seam at %.3f s: %zu silent samples (%.1f ms)\n", seam.AtSeconds,
                seam.SilentSamples, seam.SilentMs);
    EXPECT_LE(seam.SilentMs, 30.0) << "at " << seam.AtSeconds << " s";
  }
  const std::vector<TBurst> bursts = SinkBursts();
  ASSERT_FALSE(bursts.empty());
  EXPECT_NEAR(bursts[0].FrequencyHz, kToneHz, 10.0);
}

TEST_F(MusicRun, OtherMusicPlaysOnceThroughTheMediaControl) {
  WritePackage("Tune.wav", ToneBytes("tone.wav"), false);
  e2e::Process saver = StartFullScreen();
  RunFor(saver, 3000);

  const std::vector<TBurst> bursts = SinkBursts();
  ASSERT_EQ(bursts.size(), 1u);
  ExpectTheTone(bursts[0]);
}

// The media control's driver reports the end of a play from a thread of its own, which then
// still has to go back through the driver's code. Here that thread is held at the end of the
// play for a while, and at the driver's close of its wave output: the run goes on, and a key
// ends it, also one pressed the moment the thread is held.
TEST_F(MusicRun, OtherMusicKeepsTheRunGoingWhileItsDriverFinishesThePlay) {
  for (const bool keyAtOnce : {false, true}) {
    SCOPED_TRACE(keyAtOnce ? "a key the moment the driver is held" : "a key after the holds");
    RemoveWrittenFiles();
    ClearSink();
    const driverhold::THoldSignal held;
    WritePackage("Tune.wav", ToneBytes("tone.wav"), false);
    e2e::Process saver = StartFullScreen();
    // The saver writes its music, then waits a second before it plays it: time to load the
    // hold into it.
    ASSERT_TRUE(e2e::WaitUntil([] { return e2e::FileExists(MusicTempFile(".wav")); }, 10000));
    e2e::LoadLibraryInto(saver, e2e::UnixToWindowsPath(DRIVER_HOLD_DLL), 5000);
    ASSERT_TRUE(held.WaitFor(10000)) << "the driver's thread was never held";
    RunFor(saver, keyAtOnce ? 0 : 3 * driverhold::kHoldMs);
    ASSERT_EQ(SinkBursts().size(), 1u);
  }
}

TEST_F(MusicRun, WithTheSoundOffNothingPlaysButTheFilesAreWritten) {
  WritePackage("Song.mp3", ToneBytes("tone.mp3"), true);
  e2e::Process saver = StartFullScreen();
  RunFor(saver, 2000);
  ExpectSilenceWithTheFilesWritten();
}

TEST_F(MusicRun, MusicThatCannotBePlayedLeavesASilentRunWithoutAnErrorBox) {
  struct Case {
    const char* name;
    TFileBytes bytes;
  };
  const Case cases[] = {
      {"Noise.mp3", TFileBytes(20000, 0x00)},
      {"Noise.wav", TFileBytes(20000, 0x55)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSink();
    WritePackage(c.name, c.bytes, false);
    e2e::Process saver = StartFullScreen();
    RunFor(saver, 1500);
    EXPECT_TRUE(SinkBursts().empty());
  }
}

}  // namespace
}  // namespace music
