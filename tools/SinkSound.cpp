// The bench's sink read back: WAV samples and the seams of a looped tone.
#include "tools/SinkSound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace sinksound {

namespace {

// Returns size little-endian bytes starting at at, with no bounds check, so callers make sure they
// are present. The bytes 10 27 give 10000.
std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Below a hundredth of full scale: a 440 Hz sine of the tones' level passes that within a sample
// at each zero crossing, so longer runs are silence.
bool Quiet(float sample) { return std::fabs(sample) < 0.01f; }

}  // namespace

bool Loud(float sample) { return std::fabs(sample) > 0.035f; }

TSound ReadWav(const std::string& bytes) {
  TSound sound;
  // Bytes too short or without "RIFF" give an empty sound with Rate 0.
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return sound;
  std::size_t at = 12;
  int channels = 0, bits = 0, tag = 0;
  double rate = 0;
  bool data = false;
  // Chunks start after the 12-byte RIFF header; a chunk with an odd size is followed by a pad
  // byte.
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const std::uint32_t size = Le(bytes, at + 4, 4);
    if (id == "fmt " && at + 24 <= bytes.size()) {
      tag = static_cast<int>(Le(bytes, at + 8, 2));
      channels = static_cast<int>(Le(bytes, at + 10, 2));
      rate = Le(bytes, at + 12, 4);
      bits = static_cast<int>(Le(bytes, at + 22, 2));
      // For the extensible format tag, the real format code is the first two bytes of the
      // sub-format at chunk offset 32.
      if (tag == 0xFFFE && at + 34 <= bytes.size()) tag = static_cast<int>(Le(bytes, at + 32, 2));
    } else if (id == "data") {
      at += 8;
      data = true;
      break;
    }
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  // Any other layout, or a file without a data chunk, also gives Rate 0 and no samples.
  if (!data || channels <= 0 || rate <= 0 || (bits != 16 && bits != 32)) return sound;
  sound.Rate = rate;
  // Only the first sample of each frame is kept. 16-bit stereo has 4-byte frames, of which 2 bytes
  // are read.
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

std::vector<TSeam> FindSeams(const TSound& sound, double playSeconds) {
  std::vector<TSeam> seams;
  const std::vector<float>& left = sound.Left;
  const auto first = std::find_if(left.begin(), left.end(), Loud);
  if (first == left.end() || playSeconds <= 0) return seams;
  const std::size_t last = static_cast<std::size_t>(
      std::find_if(left.rbegin(), left.rend(), Loud).base() - left.begin());
  const std::size_t play = static_cast<std::size_t>(playSeconds * sound.Rate);
  // slack is 5 ms of samples, which is 220 at 44100 Hz.
  const std::size_t slack = static_cast<std::size_t>(sound.Rate / 200);
  std::size_t start = static_cast<std::size_t>(first - left.begin());
  // A seam is listed only when its whole slack window lies before the last loud sample.
  while (start + play + slack < last) {
    const std::size_t expected = start + play;
    // The longest silent run that touches the slack around where this play should end.
    std::size_t runStart = expected, runEnd = expected;
    for (std::size_t k = expected - slack; k <= expected + slack; ++k) {
      if (!Quiet(left[k])) continue;
      std::size_t from = k, to = k;
      while (from > start && Quiet(left[from - 1])) --from;
      while (to < last && Quiet(left[to])) ++to;
      // The longest run wins, and on a tie the first one found is kept.
      if (to - from > runEnd - runStart) {
        runStart = from;
        runEnd = to;
      }
      // Setting k to the run's end skips the samples already counted in that run.
      k = to;
    }
    // One near-zero sample is the sine crossing zero, not silence.
    const std::size_t silent = runEnd - runStart > 1 ? runEnd - runStart : 0;
    TSeam seam;
    seam.AtSeconds = static_cast<double>(expected) / sound.Rate;
    seam.SilentSamples = silent;
    seam.SilentMs = static_cast<double>(silent) * 1000.0 / sound.Rate;
    seams.push_back(seam);
    // The next play is counted from the end of the silence (or from expected when there is none),
    // so small timing errors do not add up over many plays.
    start = silent > 0 ? runEnd : expected;
  }
  return seams;
}

}  // namespace sinksound
