// Little-endian fields of stored formats, read and written at their offsets in a
// byte buffer whose size the caller has checked.
#pragma once

#include <cstdint>
#include <cstring>

namespace byte_fields {

inline std::int32_t Get32(const std::uint8_t* bytes, std::int32_t offset) {
  const std::uint8_t* p = bytes + offset;
  const std::uint32_t value =
      static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(value);
}

inline void Put32(std::uint8_t* bytes, std::int32_t offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  std::uint8_t* p = bytes + offset;
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline std::uint64_t Get64(const std::uint8_t* bytes, std::int32_t offset) {
  std::uint64_t value = 0;
  for (std::int32_t i = 7; i >= 0; --i) value = value << 8 | bytes[offset + i];
  return value;
}

inline void Put64(std::uint8_t* bytes, std::int32_t offset, std::uint64_t value) {
  for (std::int32_t i = 0; i < 8; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Raw fields (short strings with their length byte, padding) copied byte for byte.
template <typename Field>
void GetField(const std::uint8_t* bytes, std::int32_t offset, Field& field) {
  std::memcpy(field.data(), bytes + offset, field.size());
}

template <typename Field>
void PutField(std::uint8_t* bytes, std::int32_t offset, const Field& field) {
  std::memcpy(bytes + offset, field.data(), field.size());
}

}  // namespace byte_fields
