// Sound as the bench's sink writes it (a WAV file of what the wave-out device played), read back
// for the music tests and the music benchmark: its first channel, and where a looped tone of
// known length started again and how much silence lies there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sinksound {

struct TSound {
  double Rate = 0;          // Hz; 0 when the bytes hold no sound we read
  std::vector<float> Left;  // the first channel, full scale 1
};

// PCM of 16 or 32 bits or 32-bit float, from the bytes of a WAV file. The sink may still hold
// its provisional sizes, so the data runs to the end of the bytes.
TSound ReadWav(const std::string& bytes);

// Loud: above a thirtieth of full scale, well below the test tones' level.
bool Loud(float sample);

// One place where a looped tone started again: the run of near-zero samples there (0 when the
// sine runs on unbroken).
struct TSeam {
  double AtSeconds = 0;
  std::size_t SilentSamples = 0;
  double SilentMs = 0;
};

// The seams of a tone of playSeconds played over and over from the first loud sample on; only
// seams with sound after them are listed. Each play is taken to end within 5 ms of where its
// length says; the next one starts after the silence found there.
std::vector<TSeam> FindSeams(const TSound& sound, double playSeconds);

}  // namespace sinksound
