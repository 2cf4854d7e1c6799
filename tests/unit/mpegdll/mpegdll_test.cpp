// The decoder library itself, driven through the player: what it writes in pcmfile mode against
// a bare libmpg123 decode of the same file, looping, play ranges, stream mode and its errors, the
// player's lifecycle step by step, and a restart heard at the bench's sound sink.
#include <windows.h>

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "saver/MPEGPlay.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/saver/MusicSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using TBytes = std::vector<unsigned char>;

std::string WindowsPath(std::string unixPath) {
  for (char& c : unixPath) {
    if (c == '/') c = '\\';
  }
  return "Z:" + unixPath;
}

const std::string kLibraryFolder = WindowsPath(MPEGDLL_DIR);
const std::string kTone = WindowsPath(std::string(MUSIC_TONE_DIR) + "/tone.mp3");
// 3 s of sine without silence, and the samples lame encoded it from.
const std::string kLoopTone = WindowsPath(std::string(MUSIC_TONE_DIR) + "/loop.mp3");
const std::string kLoopOriginal = WindowsPath(std::string(MUSIC_TONE_DIR) + "/loop.wav");
// 0.4 s of the tone at the start of 10 s: longer than the library queues ahead of the device.
const std::string kStartTone = WindowsPath(std::string(MUSIC_TONE_DIR) + "/start.mp3");

TBytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample data of a PCM WAV file (its "data" chunk); empty when there is none.
TBytes WavSamples(const TBytes& wav) {
  auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 |
                                      wav[at + 3] << 24);
  };
  for (std::size_t at = 12; at + 8 <= wav.size(); at += 8 + le32(at + 4) + (le32(at + 4) & 1)) {
    if (std::memcmp(&wav[at], "data", 4) != 0) continue;
    const std::size_t size = std::min<std::size_t>(le32(at + 4), wav.size() - at - 8);
    return TBytes(wav.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  wav.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
  }
  return TBytes();
}

// The loudest sample of the first channel among `count` stereo frames from frame `first`.
int PeakOfFrames(const TBytes& pcm, std::size_t first, std::size_t count) {
  int peak = 0;
  for (std::size_t frame = first; frame < first + count && frame * 4 + 1 < pcm.size(); ++frame) {
    const auto sample = static_cast<std::int16_t>(pcm[frame * 4] | pcm[frame * 4 + 1] << 8);
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak;
}

// The coded bytes of a reference decode, read from memory.
struct TMemoryFile {
  TBytes bytes;
  std::size_t position = 0;
};

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t size) {
  auto& file = *static_cast<TMemoryFile*>(handle);
  const std::size_t count = std::min(size, file.bytes.size() - file.position);
  std::memcpy(buffer, file.bytes.data() + file.position, count);
  file.position += count;
  return static_cast<mpg123_ssize_t>(count);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  auto& file = *static_cast<TMemoryFile*>(handle);
  const off_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<off_t>(file.position)
                                          : static_cast<off_t>(file.bytes.size());
  if (base + offset < 0 || static_cast<std::size_t>(base + offset) > file.bytes.size()) return -1;
  file.position = static_cast<std::size_t>(base + offset);
  return static_cast<off_t>(file.position);
}

// The whole file decoded by a bare libmpg123 loop, as 16-bit samples.
TBytes ReferenceDecode(const std::string& path) {
  TMemoryFile file{ReadBytes(path)};
  TBytes pcm;
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(handle);
  mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_replace_reader_handle(handle, ReadMemory, SeekMemory, nullptr);
  if (mpg123_open_handle(handle, &file) == MPG123_OK) {
    unsigned char block[16384];
    size_t done = 0;
    int result;
    do {
      result = mpg123_read(handle, block, sizeof block, &done);
      pcm.insert(pcm.end(), block, block + done);
    } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
    mpg123_close(handle);
  }
  mpg123_delete(handle);
  return pcm;
}

// The message of the TMPEGError call raised; empty when it raised none.
std::string RaisedMessage(const std::function<void()>& call) {
  try {
    call();
  } catch (const TMPEGError& e) {
    return e.Message();
  }
  return std::string();
}

template <class Proc>
Proc Export(const char* name) {
  HMODULE library = GetModuleHandleA((kLibraryFolder + "\\mpegdll.dll").c_str());
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// A stream served through the player's stream events from memory, with a gate: once held at an
// offset, the library's read that would pass it waits there until the gate is opened, so a play
// stands in the middle of its stream for as long as a case needs, without any timing.
class TGatedStream {
 public:
  explicit TGatedStream(TBytes bytes) : bytes_(std::move(bytes)) {}

  // Gives the player the stream events; one that cannot seek has no restart event either.
  void Serve(TMPEGPlayer& player, bool canSeek = true) {
    player.SetFromStream(true);
    player.OnOpenStream = [this, canSeek](bool& nonseekable, void*& context) {
      nonseekable = !canSeek;
      context = this;
    };
    player.OnReadStream = [this](void*, void* buffer, std::int32_t count, std::int32_t& read,
                                 bool& res) {
      read = static_cast<std::int32_t>(Read(buffer, static_cast<std::size_t>(count)));
      res = true;
    };
    player.OnSeekStream = [this](void*, std::int32_t numbytes, std::int32_t moveMethod,
                                 std::int32_t& res) { res = Seek(numbytes, moveMethod); };
    player.OnGetStreamSize = [this](void*, std::int32_t& res) {
      res = static_cast<std::int32_t>(bytes_.size());
    };
  }
  std::size_t Size() const { return bytes_.size(); }

  // From now on a read past offset waits at the gate.
  void Hold(std::size_t offset) {
    std::lock_guard lock(mutex_);
    gate_ = offset;
  }
  // Whether the library's playing thread has come to the gate (within 5 s).
  bool WaitHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return waiting_; });
  }
  // Lets the waiting read go on, and every read after it.
  void Open() {
    std::lock_guard lock(mutex_);
    gate_ = kOpen;
    changed_.notify_all();
  }

 private:
  static constexpr std::size_t kOpen = std::numeric_limits<std::size_t>::max();

  std::size_t Read(void* buffer, std::size_t count) {
    std::unique_lock lock(mutex_);
    if (position_ + count > gate_) {
      waiting_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return gate_ == kOpen; });
      waiting_ = false;
    }
    const std::size_t read = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, read);
    position_ += read;
    return read;
  }
  std::int32_t Seek(std::int32_t offset, std::int32_t origin) {
    std::lock_guard lock(mutex_);
    const std::int64_t base = origin == 0   ? 0
                              : origin == 1 ? static_cast<std::int64_t>(position_)
                                            : static_cast<std::int64_t>(bytes_.size());
    const std::int64_t target = base + offset;
    if (target < 0 || target > static_cast<std::int64_t>(bytes_.size())) return -1;
    position_ = static_cast<std::size_t>(target);
    return static_cast<std::int32_t>(target);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const TBytes bytes_;
  std::size_t position_ = 0;
  std::size_t gate_ = kOpen;
  bool waiting_ = false;
};

// Whether pcm is the plays that pattern names one after the other: "W" the whole of reference,
// "P" a part of it from its start, cut short (at most one). Empty when it is; else what differs.
std::string DescribeMismatch(const TBytes& pcm, const TBytes& reference,
                             const std::string& pattern) {
  const std::size_t whole =
      static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), 'W'));
  if (pcm.size() < whole * reference.size()) {
    return "the output is " + std::to_string(pcm.size()) + " bytes, shorter than " +
           std::to_string(whole) + " whole plays";
  }
  const std::size_t cut = pcm.size() - whole * reference.size();
  const bool hasCut = pattern.find('P') != std::string::npos;
  if (!hasCut && cut != 0) return std::to_string(cut) + " bytes more than " + pattern;
  if (hasCut && (cut == 0 || cut >= reference.size())) {
    return "the cut play is " + std::to_string(cut) + " bytes";
  }
  std::size_t at = 0;
  for (std::size_t play = 0; play < pattern.size(); ++play) {
    const std::size_t size = pattern[play] == 'W' ? reference.size() : cut;
    if (!std::equal(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                    pcm.begin() + static_cast<std::ptrdiff_t>(at + size), reference.begin())) {
      return "play " + std::to_string(play + 1) + " is not the stream from its start";
    }
    at += size;
  }
  return std::string();
}

class DecoderLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    player_.SetPathToDLL(kLibraryFolder);
    player_.SetStreamName(kTone);
    player_.SetOutFilename(pcm_);
    player_.SetOutputDevice(TOutputDevice::pcmfile);
    player_.SetUseTimer(true);
    player_.SetTimerFreq(10);
    player_.OnPlayEnd = [this](TObject*) { ++ends_; };
    player_.LoadDecoder();
  }
  // Nothing may stay held: the player's close waits for the library's thread.
  void TearDown() override { tone_.Open(); }

  // Runs messages until OnPlayEnd has come count times in all; false on timeout.
  bool WaitForEnds(int count) {
    const DWORD until = GetTickCount() + 5000;
    while (ends_<count&& static_cast<LONG>(until - GetTickCount())> 0) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
      Sleep(2);
    }
    return ends_ >= count;
  }

  // Runs messages until the play position has reached ms; false on timeout.
  bool WaitForPosition(std::int32_t ms) {
    const DWORD until = GetTickCount() + 5000;
    while (player_.GetPosition() < ms && static_cast<LONG>(until - GetTickCount()) > 0) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
      Sleep(2);
    }
    return player_.GetPosition() >= ms;
  }

  TempFolder folder_;
  std::string pcm_ = folder_.File("out.pcm");
  // Outlives the player, whose thread may read it to the last.
  TGatedStream tone_{ReadBytes(kTone)};
  TMPEGPlayer player_{nullptr};
  int ends_ = 0;
};

TEST_F(DecoderLibraryTest, PcmFileHoldsTheReferenceDecodeAndTheStreamFacts) {
  const TBytes reference = ReferenceDecode(kTone);
  ASSERT_GT(reference.size(), 100000u);
  player_.Open();
  // The tone is one second: 0.6 s of sine and 0.4 s of silence.
  EXPECT_NEAR(player_.GetLength(), 1000, 30);
  EXPECT_EQ(Export<mpegdll::GetFrequencyProc>("GetFrequency")(), 44100);
  EXPECT_EQ(Export<mpegdll::GetLayerProc>("GetLayer")(), 3);
  EXPECT_EQ(Export<mpegdll::GetBitrateProc>("GetBitrate")(), 128);
  player_.Play();
  ASSERT_TRUE(WaitForEnds(1));
  EXPECT_NEAR(player_.GetPosition(), player_.GetLength(), 5);
  EXPECT_EQ(Export<mpegdll::GetPlayerModeProc>("GetPlayerMode")(), mpegdll::pmEnded);
  player_.Close();
  EXPECT_EQ(ReadBytes(pcm_), reference);
}

TEST_F(DecoderLibraryTest, RestartPlaysTheWholeStreamAgain) {
  const TBytes reference = ReferenceDecode(kTone);
  player_.Open();
  player_.Play();
  ASSERT_TRUE(WaitForEnds(1));
  player_.Play();  // played once already: a restart
  ASSERT_TRUE(WaitForEnds(2));
  EXPECT_EQ(player_.PlayedXTimes(), 3);
  player_.Close();
  TBytes twice = reference;
  twice.insert(twice.end(), reference.begin(), reference.end());
  EXPECT_EQ(ReadBytes(pcm_), twice);
}

TEST_F(DecoderLibraryTest, ARestartBeforeTheEndStartsOverAtOnceOnTheDevice) {
  music::ClearSink();
  player_.SetOutputDevice(TOutputDevice::wavemapper);
  player_.SetStreamName(kStartTone);
  player_.Open();
  player_.Play();
  // Past the tone, with seconds of the stream still queued for the device.
  ASSERT_TRUE(WaitForPosition(1500));
  const std::int32_t restartedAt = player_.GetPosition();
  ASSERT_EQ(ends_, 0);
  player_.Restart();
  // Well into the new play, wherever it began.
  ASSERT_TRUE(WaitForPosition(3000));
  player_.Close();

  const std::vector<music::TBurst> bursts = music::SinkBursts();
  ASSERT_EQ(bursts.size(), 2u) << "the tone was not heard twice";
  for (const music::TBurst& burst : bursts) {
    EXPECT_NEAR(burst.Seconds, 0.4, 0.08);
    EXPECT_NEAR(burst.FrequencyHz, music::kToneHz, 10.0);
  }
  // The start sounds again where the restart came, not after what was queued before it.
  EXPECT_NEAR(bursts[1].StartSeconds - bursts[0].StartSeconds, restartedAt / 1000.0, 0.5);
}

TEST_F(DecoderLibraryTest, TheDecodeIsExactlyAsLongAsTheEncodedOriginal) {
  // The encoder's delay and padding (told in the stream's first frame) are dropped, so what
  // plays is the original to the sample, and a loop of it has no silence at its seam.
  const TBytes original = WavSamples(ReadBytes(kLoopOriginal));
  ASSERT_EQ(original.size(), 3u * 44100 * 4);
  player_.SetStreamName(kLoopTone);
  player_.Open();
  EXPECT_EQ(player_.GetLength(), 3000);
  player_.Play();
  ASSERT_TRUE(WaitForEnds(1));
  player_.Close();
  const TBytes decoded = ReadBytes(pcm_);
  EXPECT_EQ(decoded.size(), original.size());
  // The tone sounds from its first 5 ms to its last: no silence is left at either end.
  const std::size_t frames = decoded.size() / 4, edge = 44100 / 200;
  const int level = PeakOfFrames(original, 0, frames);
  EXPECT_GT(PeakOfFrames(decoded, 0, edge), level / 2);
  EXPECT_GT(PeakOfFrames(decoded, frames - edge, edge), level / 2);
}

TEST_F(DecoderLibraryTest, StartAndEndPositionsAreMilliseconds) {
  const TBytes reference = ReferenceDecode(kTone);
  player_.SetStartPos(200);
  player_.SetEndPos(500);
  player_.Open();
  player_.Play();
  ASSERT_TRUE(WaitForEnds(1));
  player_.Close();
  const std::size_t from = 200 * 441 / 10 * 4, to = 500 * 441 / 10 * 4;
  EXPECT_EQ(ReadBytes(pcm_), TBytes(reference.begin() + from, reference.begin() + to));
}

// Pausing, or resuming, while nothing plays (after the open, before any play, and after a stop)
// is out of place: it is answered so and changes nothing, and a play after it plays as ever.
TEST_F(DecoderLibraryTest, PauseWhileNothingPlaysIsIncorrectModeAndChangesNothing) {
  const auto pause = Export<mpegdll::PauseProc>("Pause");
  const auto lastError = Export<mpegdll::LastErrorProc>("LastError");
  const auto mode = Export<mpegdll::GetPlayerModeProc>("GetPlayerMode");
  const auto position = Export<mpegdll::GetCurrentPosProc>("GetCurrentPos");
  const auto expectRefused = [&](const char* when) {
    for (const std::int32_t value : {0, 1}) {
      SCOPED_TRACE(std::string(when) + (value == 0 ? ", pause" : ", resume"));
      const std::int32_t before = position();
      pause(value);
      EXPECT_EQ(lastError(), mpegdll::errIncorrectMode);
      EXPECT_EQ(mode(), mpegdll::pmStopped);
      EXPECT_EQ(position(), before);
    }
  };
  const TBytes reference = ReferenceDecode(kTone);
  player_.Open();
  expectRefused("opened");

  player_.Play();
  ASSERT_TRUE(WaitForEnds(1));
  Export<mpegdll::StopProc>("Stop")();
  ASSERT_EQ(lastError(), mpegdll::errNone);
  // The playing thread takes the stop back to the start.
  const DWORD stoppedBy = GetTickCount() + 5000;
  while (position() != 0 && static_cast<LONG>(stoppedBy - GetTickCount()) > 0) Sleep(2);
  ASSERT_EQ(position(), 0);
  expectRefused("stopped");

  // The library keeps the byte's address while the stream is open.
  struct TEndedByte {
    std::uint8_t value = 0;
    ~TEndedByte() { Export<mpegdll::CloseProc>("Close")(); }
  } ended;
  ASSERT_EQ(Export<mpegdll::PlayProc>("Play")(0, 0, &ended.value), 0);
  const DWORD playedBy = GetTickCount() + 5000;
  while (std::atomic_ref<std::uint8_t>(ended.value).load() == 0 &&
         static_cast<LONG>(playedBy - GetTickCount()) > 0) {
    Sleep(2);
  }
  ASSERT_EQ(std::atomic_ref<std::uint8_t>(ended.value).load(), 1) << "the play after did not end";
  EXPECT_EQ(mode(), mpegdll::pmEnded);
  player_.Close();
  TBytes twice = reference;
  twice.insert(twice.end(), reference.begin(), reference.end());
  EXPECT_EQ(ReadBytes(pcm_), twice);
}

TEST_F(DecoderLibraryTest, StreamModeReadsThroughTheEvents) {
  player_.SetFromStream(true);
  player_.OnOpenStream = [](bool& nonseekable, void*& context) {
    context = new TFileStream(kTone, fmOpenRead | fmShareDenyWrite);
    nonseekable = false;
  };
  player_.OnCloseStream = [](void* context) { delete static_cast<TFileStream*>(context); };
  player_.OnReadStream = [](void* context, void* buffer, std::int32_t count, std::int32_t& read,
                            bool& res) {
    read = static_cast<TFileStream*>(context)->Read(buffer, count);
    res = true;
  };
  player_.OnSeekStream = [](void* context, std::int32_t numbytes, std::int32_t moveMethod,
                            std::int32_t& res) {
    res = static_cast<std::int32_t>(
        static_cast<TFileStream*>(context)->Seek(numbytes, static_cast<TSeekOrigin>(moveMethod)));
  };
  player_.Open();
  player_.Play();
  ASSERT_TRUE(WaitForEnds(1));
  player_.Close();
  EXPECT_EQ(ReadBytes(pcm_), ReferenceDecode(kTone));
}

// The player's lifecycle walked one transition at a time over the library itself, each ending with
// what its caller sees. The stream is held at its middle wherever a step needs a play that has not
// ended yet.
TEST_F(DecoderLibraryTest, EveryTransitionOfTheLifecycleLeavesPlayerAndLibraryAgreeing) {
  const TBytes reference = ReferenceDecode(kTone);
  const auto mode = Export<mpegdll::GetPlayerModeProc>("GetPlayerMode");
  const auto seek = Export<mpegdll::SeekProc>("Seek");
  const auto lastError = Export<mpegdll::LastErrorProc>("LastError");
  const std::size_t middle = tone_.Size() / 2;
  tone_.Serve(player_);
  std::int32_t position = 0;  // where the step before left the play
  const auto holdAtTheMiddle = [&] { EXPECT_TRUE(tone_.WaitHeld()) << "no read came to the gate"; };
  const auto playToEnd = [&](int ends) { EXPECT_TRUE(WaitForEnds(ends)) << "no end came"; };
  const auto moveOnFrom = [&](std::int32_t from) {
    EXPECT_TRUE(e2e::WaitUntil([&] { return player_.GetPosition() != from; }, 5000))
        << "the position stayed at " << from;
  };

  enum class TPlace { Start, Same, Inside, End };
  struct TStep {
    const char* transition;
    std::function<void()> take;
    // What the caller sees then (before the player's next poll has changed anything).
    bool opened, playing, paused;
    std::int32_t mode;
    TPlace position;
    const char* output;  // the plays in the PCM file: "W" a whole one, "P" one cut short
    int ends;            // OnPlayEnd so far
  };
  using namespace mpegdll;
  const TStep steps[] = {
      {"closed -> opened: Open", [&] { player_.Open(); },  //
       true, false, false, pmStopped, TPlace::Start, "", 0},
      {"opened -> playing: Play",
       [&] {
         tone_.Hold(middle);
         player_.Play();
         holdAtTheMiddle();
       },
       true, true, false, pmPlaying, TPlace::Inside, "P", 0},
      {"playing -> paused: Pause(True)", [&] { player_.Pause(true); },  //
       true, true, true, pmPaused, TPlace::Same, "P", 0},
      // What was being decoded still comes out; then the playing thread stands still until the
      // resume wakes it.
      {"paused, its held read let go",
       [&] {
         tone_.Open();
         moveOnFrom(position);
       },
       true, true, true, pmPaused, TPlace::Inside, "P", 0},
      {"paused -> playing -> ended: Play resumes",
       [&] {
         player_.Play();
         playToEnd(1);
       },
       true, false, false, pmEnded, TPlace::End, "W", 1},
      {"ended -> playing again: Play restarts",
       [&] {
         tone_.Hold(middle);
         player_.Play();
         holdAtTheMiddle();
       },
       true, true, false, pmPlaying, TPlace::Inside, "WP", 1},
      {"playing -> ended",
       [&] {
         tone_.Open();
         playToEnd(2);
       },
       true, false, false, pmEnded, TPlace::End, "WW", 2},
      {"ended -> playing again: Restart",
       [&] {
         tone_.Hold(middle);
         player_.Restart();
         holdAtTheMiddle();
       },
       true, true, false, pmPlaying, TPlace::Inside, "WWP", 2},
      {"playing -> paused: Pause(True)", [&] { player_.Pause(true); },  //
       true, true, true, pmPaused, TPlace::Same, "WWP", 2},
      // Still paused, as the player says; its held thread has not gone back to the start yet.
      {"paused -> paused: Restart", [&] { player_.Restart(); },  //
       true, true, true, pmPaused, TPlace::Same, "WWP", 2},
      {"paused -> playing -> ended: Play resumes the restarted play",
       [&] {
         player_.Play();
         tone_.Open();
         playToEnd(3);
       },
       true, false, false, pmEnded, TPlace::End, "WWPW", 3},
      {"ended -> closed: Close", [&] { player_.Close(); },  //
       false, false, false, pmClosed, TPlace::Start, "WWPW", 3},
      {"closed -> opened: Open, and a seek to -1 ms and a play from -1 ms refused",
       [&] {
         player_.Open();
         seek(-1);
         EXPECT_EQ(lastError(), errIncorrectMode);
         player_.SetStartPos(-1);
         EXPECT_EQ(RaisedMessage([&] { player_.Play(); }), "Incorrect mode");
         player_.SetStartPos(0);
       },
       true, false, false, pmStopped, TPlace::Start, "WWPW", 3},
      // A seek while nothing plays does not cut the next play from StartPos 0.
      {"opened -> playing -> ended: a seek to 500 ms, Play",
       [&] {
         seek(500);
         EXPECT_EQ(lastError(), errNone);
         player_.Play();
         playToEnd(4);
       },
       true, false, false, pmEnded, TPlace::End, "W", 4},
      {"ended -> playing again -> paused: Play, Pause(True)",
       [&] {
         tone_.Hold(middle);
         player_.Play();
         holdAtTheMiddle();
         player_.Pause(true);
       },
       true, true, true, pmPaused, TPlace::Inside, "WP", 4},
      {"paused -> closed: Close",
       [&] {
         tone_.Open();
         player_.Close();
       },
       false, false, false, pmClosed, TPlace::Start, "WP", 4},
      // Nothing of the pause is left: the play opens the stream and plays it.
      {"closed -> playing -> ended: Play",
       [&] {
         player_.Play();
         playToEnd(5);
       },
       true, false, false, pmEnded, TPlace::End, "W", 5},
      {"ended -> closed: Close", [&] { player_.Close(); },  //
       false, false, false, pmClosed, TPlace::Start, "W", 5},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.transition);
    try {
      step.take();
    } catch (const TMPEGError& e) {
      tone_.Open();
      ADD_FAILURE() << "raised \"" << e.Message() << "\"";
    }
    // The player's own poll, once: it must see no end that has not come.
    player_.TimerTick(&player_);
    EXPECT_EQ(player_.Opened(), step.opened);
    EXPECT_EQ(player_.Playing(), step.playing);
    EXPECT_EQ(player_.Paused(), step.paused);
    EXPECT_EQ(mode(), step.mode);
    const std::int32_t now = player_.GetPosition();
    switch (step.position) {
      case TPlace::Start:
        EXPECT_EQ(now, 0);
        break;
      case TPlace::Same:
        EXPECT_EQ(now, position);
        break;
      case TPlace::Inside:
        EXPECT_GT(now, 0);
        EXPECT_LT(now, player_.GetLength());
        break;
      case TPlace::End:
        EXPECT_NEAR(now, player_.GetLength(), 5);
        break;
    }
    position = now;
    EXPECT_EQ(DescribeMismatch(ReadBytes(pcm_), reference, step.output), "");
    EXPECT_EQ(ends_, step.ends);
  }
}

// The library's restart, and its play after a close and an open, clear the caller's ended byte at
// once and set it again only at the end of the play they start, not while that play is held in
// the middle of the stream. (The player clears its byte itself before it restarts, and when it
// sees the end; another caller of the library need not.)
TEST_F(DecoderLibraryTest, APlayOrRestartClearsTheCallersEndedByteUntilItsOwnEnd) {
  using namespace mpegdll;
  const TBytes reference = ReferenceDecode(kTone);
  const std::size_t middle = tone_.Size() / 2;
  tone_.Serve(player_);
  player_.Open();
  Export<SetOutputDeviceProc>("SetOutputDevice")(devicePcmFile, pcm_.c_str());
  // The library keeps the byte's address while the stream is open; nothing is held at its close.
  struct TEndedByte {
    TGatedStream& tone;
    std::uint8_t value = 0;
    ~TEndedByte() {
      tone.Open();
      Export<CloseProc>("Close")();
    }
  } ended{tone_};
  const auto endedNow = [&] { return std::atomic_ref<std::uint8_t>(ended.value).load(); };
  const auto waitForTheEnd = [&] { return e2e::WaitUntil([&] { return endedNow() == 1; }, 5000); };
  ASSERT_EQ(Export<PlayProc>("Play")(0, 0, &ended.value), 0);
  ASSERT_TRUE(waitForTheEnd());

  struct TStart {
    const char* what;
    std::function<void()> start;
    const char* output;  // the plays in the PCM file at its end, as DescribeMismatch has them
  };
  const TStart starts[] = {
      {"a restart after the end",
       [&] {
         tone_.Hold(middle);
         Export<RestartProc>("Restart")();
       },
       "WW"},
      // The same byte, still set from the end of the stream closed before.
      {"a play after a close and an open",
       [&] {
         player_.Close();
         player_.Open();
         tone_.Hold(middle);
         Export<PlayProc>("Play")(0, 0, &ended.value);
       },
       "W"},
  };
  for (const TStart& start : starts) {
    SCOPED_TRACE(start.what);
    ASSERT_EQ(endedNow(), 1);
    start.start();
    EXPECT_EQ(Export<LastErrorProc>("LastError")(), errNone);
    EXPECT_EQ(endedNow(), 0) << "the end of the play before is left set";
    ASSERT_TRUE(tone_.WaitHeld());
    EXPECT_EQ(endedNow(), 0) << "set in the middle of the play";
    EXPECT_EQ(Export<GetPlayerModeProc>("GetPlayerMode")(), pmPlaying);
    tone_.Open();
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_EQ(DescribeMismatch(ReadBytes(pcm_), reference, start.output), "");
  }
}

// A stream that cannot seek is played from its start as it comes, without a rewind (it could not
// give one: it has no restart event), and a seek into it is refused.
TEST_F(DecoderLibraryTest, AStreamThatCannotSeekPlaysWholeWithoutARewind) {
  tone_.Serve(player_, false);
  player_.Open();
  Export<mpegdll::SeekProc>("Seek")(500);
  EXPECT_EQ(Export<mpegdll::LastErrorProc>("LastError")(), mpegdll::errNonSeekable);
  player_.Play();
  ASSERT_TRUE(WaitForEnds(1));
  player_.Close();
  EXPECT_EQ(ReadBytes(pcm_), ReferenceDecode(kTone));
}

TEST_F(DecoderLibraryTest, StreamsAndOutputsThatFailAreReported) {
  const std::string noise = folder_.File("noise.mp3");
  std::ofstream(noise, std::ios::binary) << std::string(50000, '\0');
  player_.SetStreamName(noise);
  try {
    player_.Open();
    ADD_FAILURE() << "noise opened";
  } catch (const TMPEGError& e) {
    EXPECT_EQ(e.ErrorCode(), 3);
  }
  player_.SetStreamName(folder_.File("missing.mp3"));
  EXPECT_THROW(player_.Open(), TMPEGError);

  player_.SetStreamName(kTone);
  player_.SetOutFilename(folder_.File("no such folder\\out.pcm"));
  player_.Open();
  try {
    player_.Play();
    ADD_FAILURE() << "played into a missing folder";
  } catch (const TMPEGError& e) {
    EXPECT_EQ(e.Message(), "Output device failure");
  }
  EXPECT_FALSE(player_.Playing());

  // Devices other than the wave mapper and the PCM file.
  const auto setOutputDevice = Export<mpegdll::SetOutputDeviceProc>("SetOutputDevice");
  for (const std::int32_t device : {1, 3, -1}) {
    SCOPED_TRACE(device);
    setOutputDevice(device, pcm_.c_str());
    EXPECT_EQ(Export<mpegdll::LastErrorProc>("LastError")(), mpegdll::errOutputDevice);
  }
}

}  // namespace
