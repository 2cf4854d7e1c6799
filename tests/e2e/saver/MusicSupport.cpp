// The music tests' shared helpers: tones, the sound sink, and a full-screen run with music.
#include "tests/e2e/saver/MusicSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/e2e/driver/Input.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/driver/Window.h"

namespace music {

namespace {

constexpr const char* kCaption = "Full Screen - Screen Saver Window ";

std::string SinkPath() {
  const char* bench = std::getenv("KESTREL_BENCH");
  if (bench == nullptr) throw std::runtime_error("KESTREL_BENCH is not set: run on the bench");
  return e2e::UnixToWindowsPath(std::string(bench) + "/SINK.wav");
}

std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

struct TSound {
  double Rate = 0;
  std::vector<float> Left;
};

// The first channel of a WAV file as written by the sink: PCM of 16 or 32 bits or 32-bit float.
// The sink may still hold its provisional sizes, so the data runs to the end of the file.
TSound ReadWav(const std::string& bytes) {
  TSound sound;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return sound;
  std::size_t at = 12;
  int channels = 0, bits = 0, tag = 0;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const std::uint32_t size = Le(bytes, at + 4, 4);
    if (id == "fmt " && at + 24 <= bytes.size()) {
      tag = static_cast<int>(Le(bytes, at + 8, 2));
      channels = static_cast<int>(Le(bytes, at + 10, 2));
      sound.Rate = Le(bytes, at + 12, 4);
      bits = static_cast<int>(Le(bytes, at + 22, 2));
      if (tag == 0xFFFE && at + 34 <= bytes.size()) tag = static_cast<int>(Le(bytes, at + 32, 2));
    } else if (id == "data") {
      at += 8;
      break;
    }
    at += 8 + size + (size & 1);
  }
  if (channels <= 0 || sound.Rate <= 0 || (bits != 16 && bits != 32)) return sound;
  const std::size_t frame = static_cast<std::size_t>(channels * bits / 8);
  for (; at + frame <= bytes.size(); at += frame) {
    if (bits == 16) {
      sound.Left.push_back(static_cast<std::int16_t>(Le(bytes, at, 2)) / 32768.0f);
    } else if (tag == 3) {
      const std::uint32_t raw = Le(bytes, at, 4);
      float value;
      std::memcpy(&value, &raw, sizeof value);
      sound.Left.push_back(value);
    } else {
      sound.Left.push_back(
          static_cast<float>(static_cast<std::int32_t>(Le(bytes, at, 4)) / 2147483648.0));
    }
  }
  return sound;
}

}  // namespace

std::string ToneFile(const std::string& name) {
  return e2e::UnixToWindowsPath(std::string(MUSIC_TONE_DIR) + "/" + name);
}

TFileBytes ToneBytes(const std::string& name) { return ReadFileBytes(ToneFile(name)); }

void ClearSink() {
  const std::string sink = SinkPath();
  if (e2e::FileExists(sink)) e2e::WriteWholeFile(sink, "");
}

std::vector<TBurst> SinkBursts() {
  std::vector<TBurst> bursts;
  const std::string sink = SinkPath();
  if (!e2e::FileExists(sink)) return bursts;
  const TSound sound = ReadWav(e2e::ReadWholeFile(sink));
  // Windows of 5 ms: loud when their peak passes a tenth of the tone's.
  const std::size_t window = static_cast<std::size_t>(sound.Rate / 200);
  if (window == 0) return bursts;
  const std::size_t count = sound.Left.size() / window;
  std::size_t i = 0;
  while (i < count) {
    auto loud = [&](std::size_t w) {
      float peak = 0;
      for (std::size_t k = w * window; k < (w + 1) * window; ++k) {
        peak = std::max(peak, std::fabs(sound.Left[k]));
      }
      return peak > 0.035f;
    };
    if (!loud(i)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < count && loud(end)) ++end;
    // The frequency from the middle half: coded tones ring at their edges.
    const std::size_t first = i * window, last = end * window;
    const std::size_t from = first + (last - first) / 4, to = last - (last - first) / 4;
    std::size_t crossings = 0;
    for (std::size_t k = from + 1; k < to; ++k) {
      if ((sound.Left[k - 1] < 0) != (sound.Left[k] < 0)) ++crossings;
    }
    TBurst burst;
    burst.StartSeconds = static_cast<double>(first) / sound.Rate;
    burst.Seconds = static_cast<double>(last - first) / sound.Rate;
    burst.FrequencyHz =
        to > from ? crossings / 2.0 / (static_cast<double>(to - from) / sound.Rate) : 0.0;
    bursts.push_back(burst);
    i = end;
  }
  return bursts;
}

void MusicRun::SetUp() {
  program_ = folder_.File("e2emusic.scr");
  e2e::CopyFileTo(e2e::UnixToWindowsPath(KESTREL_SCR), program_);
  package_ = e2e::JoinPath(e2e::SystemDirectory(), "e2emusic.vpk");
  e2e::MoveMouseTo(1000, 700);
  ClearSink();
}

void MusicRun::TearDown() {
  e2e::RemoveFile(package_);
  for (const char* name : {"vpkcurrf.mp3", "vpkcurrf.wav"}) {
    e2e::RemoveFile(e2e::JoinPath(e2e::SystemDirectory(), name));
  }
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

void MusicRun::RunFor(e2e::Process& saver, std::uint32_t ms) {
  HWND window = e2e::WaitForTopLevel({.caption = kCaption, .processId = saver.Id()}, 10000);
  e2e::Pause(ms);
  EXPECT_EQ(e2e::FindTopLevel({.className = "#32770", .processId = saver.Id()}), nullptr)
      << "a message box appeared over the run";
  e2e::Activate(window, 3000);
  e2e::PressKey(VK_SPACE);
  EXPECT_EQ(saver.ExitCode(5000), 0u);
}

std::string MusicRun::DecoderPath() { return e2e::JoinPath(e2e::SystemDirectory(), "Mpegdll.dll"); }

std::string MusicRun::BuiltDecoderPath() { return e2e::UnixToWindowsPath(MPEGDLL_DLL); }

void MusicRun::ExpectSilenceWithTheFilesWritten() {
  EXPECT_TRUE(SinkBursts().empty());
  EXPECT_TRUE(e2e::SameContents(e2e::JoinPath(e2e::SystemDirectory(), "vpkcurrf.mp3"),
                                ToneFile("tone.mp3")));
  EXPECT_TRUE(e2e::SameContents(DecoderPath(), BuiltDecoderPath()));
}

}  // namespace music
