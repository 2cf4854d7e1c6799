// The sink's sound read back: the seams of a looped sine are found where silence lies between
// its plays, counted to the sample, and a loop without silence reads as such. A measurement that
// missed silence would let the music tests pass over a gap.
#include "tools/SinkSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

void Put(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A WAV file as the sink writes it: 16-bit stereo, or 32-bit float stereo.
std::string Wav(const std::vector<float>& samples, bool floatSamples) {
  const std::uint32_t bits = floatSamples ? 32 : 16, frame = 2 * bits / 8;
  std::string data;
  for (float sample : samples) {
    for (int channel = 0; channel < 2; ++channel) {
      if (floatSamples) {
        std::uint32_t raw;
        static_assert(sizeof raw == sizeof sample);
        std::memcpy(&raw, &sample, sizeof raw);
        Put(data, raw, 4);
      } else {
        Put(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample * 32767)), 2);
      }
    }
  }
  std::string bytes = "RIFF";
  Put(bytes, static_cast<std::uint32_t>(36 + data.size()), 4);
  bytes += "WAVEfmt ";
  Put(bytes, 16, 4);
  Put(bytes, floatSamples ? 3 : 1, 2);
  Put(bytes, 2, 2);
  Put(bytes, static_cast<std::uint32_t>(kRate), 4);
  Put(bytes, static_cast<std::uint32_t>(kRate) * frame, 4);
  Put(bytes, frame, 2);
  Put(bytes, bits, 2);
  bytes += "data";
  Put(bytes, static_cast<std::uint32_t>(data.size()), 4);
  return bytes + data;
}

// Plays of a 440 Hz sine of playSamples each (whole cycles, so plays join as one sine), with
// the given silence (in samples) after each play but the last, led in by 100 silent samples.
std::vector<float> Loop(std::size_t playSamples, const std::vector<std::size_t>& silences) {
  std::vector<float> samples(100, 0.0f);
  for (std::size_t play = 0; play <= silences.size(); ++play) {
    for (std::size_t k = 0; k < playSamples; ++k) {
      samples.push_back(static_cast<float>(0.37 * std::sin(2 * kPi * 440 * k / kRate)));
    }
    if (play < silences.size()) samples.insert(samples.end(), silences[play], 0.0f);
  }
  return samples;
}

TEST(SinkSound, SeamsCountTheSilenceBetweenPlays) {
  // 0.5 s is 220 whole cycles of 440 Hz.
  const std::size_t play = 22050;
  struct Case {
    const char* name;
    std::vector<std::size_t> silences;
    bool floatSamples;
  };
  const Case cases[] = {
      {"no silence", {0, 0, 0}, false},
      {"one seam of 10 ms among silent-free ones", {0, 441, 0}, false},
      {"the old loop's 120 ms at every seam", {5292, 5292, 5292}, false},
      {"floating-point samples", {441, 0, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sinksound::TSound sound = sinksound::ReadWav(Wav(Loop(play, c.silences), c.floatSamples));
    ASSERT_EQ(sound.Rate, kRate);
    const std::vector<sinksound::TSeam> seams = sinksound::FindSeams(sound, play / kRate);
    ASSERT_EQ(seams.size(), c.silences.size());
    double at = 100 / kRate;
    for (std::size_t i = 0; i < seams.size(); ++i) {
      at += play / kRate;
      // Plays are timed from the first loud sample, a few samples into the sine.
      EXPECT_NEAR(seams[i].AtSeconds, at, 3 / kRate) << "seam " << i;
      // A single zero sample is the sine's own zero crossing.
      const std::size_t expected = c.silences[i] > 1 ? c.silences[i] : 0;
      EXPECT_NEAR(static_cast<double>(seams[i].SilentSamples), static_cast<double>(expected), 2.0)
          << "seam " << i;
      EXPECT_NEAR(seams[i].SilentMs, expected * 1000 / kRate, 0.05) << "seam " << i;
      at += c.silences[i] / kRate;
    }
  }
}

TEST(SinkSound, WhatIsNoSoundGivesNoSeams) {
  EXPECT_EQ(sinksound::ReadWav("").Rate, 0);
  EXPECT_EQ(sinksound::ReadWav("RIFF\x04\0\0\0WAVE").Rate, 0);
  // Silence only, and a single play that ends with the sound.
  EXPECT_TRUE(
      sinksound::FindSeams(sinksound::ReadWav(Wav(std::vector<float>(5000, 0.0f), false)), 0.05)
          .empty());
  EXPECT_TRUE(sinksound::FindSeams(sinksound::ReadWav(Wav(Loop(22050, {}), false)), 0.5).empty());
}

}  // namespace
