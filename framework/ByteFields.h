// Little-endian fields of stored formats, read and written at their offsets in a
// byte buffer whose size the caller has checked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace byte_fields {

inline std::uint16_t Get16(const std::uint8_t* bytes, std::int32_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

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

// A short string in a fixed field of a stored format: a length byte, then Max
// character bytes. The raw field is kept, so bytes behind the text survive a read
// and rewrite of a record that does not change the text.
template <std::size_t Max>
struct TShortStringField {
  std::array<std::uint8_t, Max + 1> Bytes{};

  // The text; a length byte beyond the field is taken as the field's maximum.
  std::string Text() const {
    const std::size_t length = Bytes[0] < Max ? Bytes[0] : Max;
    return std::string(reinterpret_cast<const char*>(Bytes.data() + 1), length);
  }
  // Stores text cut to Max characters, the rest of the field zero.
  void SetText(std::string_view text) {
    Bytes.fill(0);
    const std::size_t length = text.size() < Max ? text.size() : Max;
    Bytes[0] = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i) Bytes[1 + i] = static_cast<std::uint8_t>(text[i]);
  }
  bool operator==(const TShortStringField&) const = default;
};
