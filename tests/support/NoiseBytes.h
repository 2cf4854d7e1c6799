// Bytes that do not compress, the same for the same count and seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string NoiseBytes(std::size_t count, std::uint32_t seed = 0) {
  std::string bytes(count, '\0');
  std::uint32_t state = 2463534242u + seed;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}
