// The music tests' shared helpers: tones, the sound sink, and a full-screen run with music.
#include "tests/e2e/saver/MusicSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "tests/e2e/driver/Input.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/driver/Window.h"
#include "tests/e2e/saver/NotedChanges.h"
#include "tests/e2e/saver/SaverRunningFlag.h"

namespace music {

namespace {

// The full-screen window's caption, trailing space included; RunFor finds the run's window by this
// caption and the saver's process id.
constexpr const char* kCaption = "Full Screen - Screen Saver Window ";
// The kinds of music the cases put in their packages.
constexpr const char* kMusicExtensions[] = {".mp3", ".wav", ".mid"};

// The bench folder comes from KESTREL_BENCH; without it this throws, so ClearSink, SinkBursts and
// SinkSeams all fail the case instead of reading some other file.
std::string SinkPath() {
  const char* bench = std::getenv("KESTREL_BENCH");
  if (bench == nullptr) throw std::runtime_error("KESTREL_BENCH is not set: run on the bench");
  return e2e::UnixToWindowsPath(std::string(bench) + "/SINK.wav");
}

// A sink that does not exist reads as an empty sound, which SinkBursts turns into no bursts.
sinksound::TSound ReadSink() {
  const std::string sink = SinkPath();
  if (!e2e::FileExists(sink)) return sinksound::TSound();
  return sinksound::ReadWav(e2e::ReadWholeFile(sink));
}

}  // namespace

std::string ToneFile(const std::string& name) {
  return e2e::UnixToWindowsPath(std::string(MUSIC_TONE_DIR) + "/" + name);
}

TFileBytes ToneBytes(const std::string& name) { return ReadFileBytes(ToneFile(name)); }

// The sink is emptied to zero bytes rather than removed; when it does not exist, nothing is done.
void ClearSink() {
  const std::string sink = SinkPath();
  if (e2e::FileExists(sink)) e2e::WriteWholeFile(sink, "");
}

// The first channel is cut into windows of Rate/200 samples (220 at 44100 Hz), and each run of
// loud windows becomes one burst; samples after the last whole window are ignored.
std::vector<TBurst> SinkBursts() {
  std::vector<TBurst> bursts;
  const sinksound::TSound sound = ReadSink();
  // Windows of 5 ms: loud when their peak passes a tenth of the tone's.
  const std::size_t window = static_cast<std::size_t>(sound.Rate / 200);
  // A rate below 200 gives windows of zero samples, so no bursts are reported and the division by
  // `window` below is never reached.
  if (window == 0) return bursts;
  const std::size_t count = sound.Left.size() / window;
  std::size_t i = 0;
  while (i < count) {
    auto loud = [&](std::size_t w) {
      float peak = 0;
      for (std::size_t k = w * window; k < (w + 1) * window; ++k) {
        peak = std::max(peak, std::fabs(sound.Left[k]));
      }
      return sinksound::Loud(peak);
    };
    if (!loud(i)) {
      ++i;
      continue;
    }
    // The burst ends at the first quiet window, or at the last whole window.
    std::size_t end = i;
    while (end < count && loud(end)) ++end;
    // The frequency from the middle half: coded tones ring at their edges.
    const std::size_t first = i * window, last = end * window;
    // Only the middle half is counted: a burst over samples 0 to 26400 is measured from 6600 to
    // 19800.
    const std::size_t from = first + (last - first) / 4, to = last - (last - first) / 4;
    std::size_t crossings = 0;
    for (std::size_t k = from + 1; k < to; ++k) {
      if ((sound.Left[k - 1] < 0) != (sound.Left[k] < 0)) ++crossings;
    }
    TBurst burst;
    burst.StartSeconds = static_cast<double>(first) / sound.Rate;
    burst.Seconds = static_cast<double>(last - first) / sound.Rate;
    // Each cycle crosses zero twice, so 264 crossings over 0.3 s give 132 / 0.3 = 440 Hz; a middle
    // half with no samples gives 0.
    burst.FrequencyHz =
        to > from ? crossings / 2.0 / (static_cast<double>(to - from) / sound.Rate) : 0.0;
    bursts.push_back(burst);
    // The quiet window that ended the burst is checked again on the next pass, where it only
    // advances `i`.
    i = end;
  }
  return bursts;
}

// Earlier leftovers are put back before anything is noted, so TearDown restores the package, each
// music temporary file and the decoder library to their state before this case.
void MusicRun::SetUp() {
  program_ = folder_.File("e2emusic.scr");
  e2e::CopyFileTo(e2e::UnixToWindowsPath(KESTREL_SCR), program_);
  package_ = e2e::JoinPath(e2e::SystemDirectory(), "e2emusic.vpk");
  saver_test::PutBackWhatAnEndedCaseLeft();
  saver_test::NoteFile(package_);
  for (const char* extension : kMusicExtensions) saver_test::NoteFile(MusicTempFile(extension));
  saver_test::NoteFile(DecoderPath());
  e2e::MoveMouseTo(1000, 700);
  ClearSink();
}

void MusicRun::TearDown() {
  saver_test::PutBackNotedChanges();
  saver_test::ExpectNoSaverLeftItsRunningFlag();
}

std::string MusicRun::MusicTempFile(const std::string& extension) {
  return e2e::JoinPath(e2e::SystemDirectory(), "vpkcurrf" + extension);
}

void MusicRun::RemoveWrittenFiles() {
  for (const char* extension : kMusicExtensions) e2e::RemoveFile(MusicTempFile(extension));
  e2e::RemoveFile(DecoderPath());
}

void MusicRun::WritePackage(const std::string& musicName, const TFileBytes& music, bool soundOff) {
  TPackageWriter writer;
  writer.Header.SoundOff = soundOff ? 1 : 0;
  writer.AddPicture("Blue.bmp", TFileBytes(64, 0x11));
  writer.AddMusic(musicName, music);
  const TFileBytes bytes = writer.Build();
  e2e::WriteWholeFile(package_, std::string(bytes.begin(), bytes.end()));
}

e2e::Process MusicRun::StartFullScreen() { return e2e::Process::Start(program_, "/s"); }

// FAIL returns from RunFor at once; WaitForExit(0) only asks whether the saver has already ended.
// A dialog-class window (#32770) in the saver's process counts as a message box over the run.
void MusicRun::RunFor(e2e::Process& saver, std::uint32_t ms) {
  HWND window = e2e::WaitForTopLevel({.caption = kCaption, .processId = saver.Id()}, 10000);
  e2e::Pause(ms);
  if (const std::optional<std::uint32_t> code = saver.WaitForExit(0)) {
    FAIL() << "the screen saver ended by itself with exit code " << *code;
  }
  EXPECT_EQ(e2e::FindTopLevel({.className = "#32770", .processId = saver.Id()}), nullptr)
      << "a message box appeared over the run";
  e2e::Activate(window, 3000);
  e2e::PressKey(VK_SPACE);
  EXPECT_EQ(saver.ExitCode(5000), 0u);
}

std::string MusicRun::DecoderPath() { return e2e::JoinPath(e2e::SystemDirectory(), "Mpegdll.dll"); }

std::string MusicRun::BuiltDecoderPath() { return e2e::UnixToWindowsPath(MPEGDLL_DLL); }

// The sink is read after the run, so the saver must already have ended.
void MusicRun::ExpectSilenceWithTheFilesWritten() {
  EXPECT_TRUE(SinkBursts().empty());
  EXPECT_TRUE(e2e::SameContents(MusicTempFile(".mp3"), ToneFile("tone.mp3")));
  EXPECT_TRUE(e2e::SameContents(DecoderPath(), BuiltDecoderPath()));
}

std::vector<sinksound::TSeam> SinkSeams(double playSeconds) {
  return sinksound::FindSeams(ReadSink(), playSeconds);
}

}  // namespace music
