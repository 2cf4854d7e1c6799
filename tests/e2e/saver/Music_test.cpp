// Music in the full-screen run, heard at the bench's sound sink: MP3 loops through the decoder
// library, other music plays once through the media control interface, and nothing plays or
// pops up when the sound is off or the music cannot be played.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Pixels.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/saver/MusicSupport.h"
#include "tests/support/driver_hold/DriverHold.h"
#include "tools/TestPictures.h"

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

// A MIDI file of one short note.
TFileBytes OneNoteMidi() {
  using namespace std::string_literals;
  const std::string midi =
      "MThd\0\0\0\x06\0\0\0\x01\0\x60"s  // format 0, one track, 96 ticks a beat
      "MTrk\0\0\0\x0C"s                  // the track's 12 bytes:
      "\0\x90\x3C\x40"s                  // at once middle C on,
      "\x60\x80\x3C\x40"s                // a beat later off,
      "\0\xFF\x2F\0"s;                   // end of track
  return TFileBytes(midi.begin(), midi.end());
}

// What a row and a column across the middle of the screen show of the two pictures.
enum class Seen { first, second, other };
Seen WhatTheScreenShows(COLORREF first, COLORREF second) {
  const e2e::Image row = e2e::CaptureScreen(RECT{0, 384, 1024, 385});
  const e2e::Image column = e2e::CaptureScreen(RECT{512, 0, 513, 768});
  bool allFirst = true;
  for (const e2e::Image* line : {&row, &column}) {
    for (int y = 0; y < line->Height(); ++y) {
      for (int x = 0; x < line->Width(); ++x) {
        if (e2e::SameColor(line->Pixel(x, y), second, 16)) return Seen::second;
        allFirst = allFirst && e2e::SameColor(line->Pixel(x, y), first, 16);
      }
    }
  }
  return allFirst ? Seen::first : Seen::other;
}

// The slideshow draws its first picture at once, also while the window is not yet on the
// screen (with music the window shows only once the music has started): that picture is on the
// screen from the window's first paint and stays there until the second one wipes in.
TEST_F(MusicRun, TheFirstPictureShowsUntilTheFirstWipeWhateverTheMusic) {
  constexpr TRgb kFirst = 0xE01010, kSecond = 0x10C010;
  const COLORREF first = RGB(0xE0, 0x10, 0x10), second = RGB(0x10, 0xC0, 0x10);
  struct Case {
    const char* music;  // none when empty
    TFileBytes bytes;
    bool firstIsJpeg;
  };
  const Case cases[] = {
      {"", {}, true},
      {"Song.mp3", ToneBytes("tone.mp3"), true},
      {"Song.mp3", ToneBytes("tone.mp3"), false},
      {"Tune.wav", ToneBytes("tone.wav"), false},
      {"Tune.mid", OneNoteMidi(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.music[0] ? c.music : "no music") +
                 (c.firstIsJpeg ? ", a JPEG first" : ", a bitmap first"));
    RemoveWrittenFiles();
    ClearSink();
    TPackageWriter writer;
    writer.Header.SoundOff = 0;
    writer.Header.Sequential = kSequentialOn;
    writer.Header.IntervalSeconds = 2;
    writer.AddPicture(c.firstIsJpeg ? "First.jpg" : "First.bmp",
                      c.firstIsJpeg ? SolidJpeg(64, 48, kFirst) : SolidBmp(64, 48, kFirst));
    writer.AddPicture("Second.bmp", SolidBmp(64, 48, kSecond));
    if (c.music[0] != 0) writer.AddMusic(c.music, c.bytes);
    const TFileBytes bytes = writer.Build();
    e2e::WriteWholeFile(package_, std::string(bytes.begin(), bytes.end()));

    // The screen shows neither picture before the run: the run before it has gone.
    ASSERT_TRUE(
        e2e::WaitUntil([&] { return WhatTheScreenShows(first, second) == Seen::other; }, 5000));
    e2e::Process saver = StartFullScreen();
    bool firstSeen = false;
    Seen seen = Seen::other;
    const std::uint64_t deadline = e2e::NowMs() + 20000;
    while (e2e::NowMs() < deadline && saver.IsRunning()) {
      seen = WhatTheScreenShows(first, second);
      if (seen == Seen::second) break;
      if (seen == Seen::first) firstSeen = true;
      if (seen == Seen::other && firstSeen) break;
    }
    EXPECT_TRUE(firstSeen) << "the first picture was never on the whole screen";
    EXPECT_EQ(seen, Seen::second) << (firstSeen ? "the first picture went before the first wipe"
                                                : "the second picture never came");
    RunFor(saver, 0);
  }
}

}  // namespace
}  // namespace music
