// Windows bitmap files: the headers checked against the file, then the rows converted to
// 32-bit pixels.
#include "framework/BmpFormat.h"

#include <algorithm>
#include <bit>

#include "framework/ByteFields.h"

namespace {

using byte_fields::Get16;
using byte_fields::Get32;

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxInfoHeaderSize = 124;  // the fifth version's
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

[[noreturn]] void Invalid(const char* why) {
  throw EInvalidGraphic(Format("Invalid bitmap file: %s", {why}));
}

// Bytes [offset, offset + size) of the file, or an error naming what was sought.
const std::uint8_t* Within(std::span<const std::uint8_t> file, std::uint64_t offset,
                           std::uint64_t size, const char* what) {
  if (offset > file.size() || size > file.size() - offset) Invalid(what);
  return file.data() + offset;
}

std::uint32_t U32(const std::uint8_t* p, std::int32_t offset) {
  return static_cast<std::uint32_t>(Get32(p, offset));
}

// One colour channel of a bit-field pixel, scaled to 0..255.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) * 255 / max);
}

std::uint32_t BitFieldPixel(std::uint32_t raw, const TBmpInfo& info) {
  return Channel(raw, info.Masks[0]) << 16 | Channel(raw, info.Masks[1]) << 8 |
         Channel(raw, info.Masks[2]);
}

void ReadPalette(std::span<const std::uint8_t> file, std::uint64_t offset, std::uint32_t used,
                 std::uint32_t entrySize, TBmpInfo& info) {
  const std::uint32_t count = info.BitCount <= 8 ? 1u << info.BitCount : 0u;
  if (count == 0) return;
  if (used == 0 || used > count) used = count;
  const std::uint8_t* palette = Within(file, offset, std::uint64_t{used} * entrySize, "palette");
  for (std::uint32_t i = 0; i < used; ++i) {
    const std::uint8_t* e = palette + std::uint64_t{i} * entrySize;
    info.Palette[i] = std::uint32_t{e[2]} << 16 | std::uint32_t{e[1]} << 8 | e[0];
  }
}

// One stored row (inside the file, as ReadBmpInfo checked) to info.Width pixels.
void DecodeRow(const TBmpInfo& info, const std::uint8_t* src, std::uint32_t* out) {
  const std::int32_t width = info.Width;
  switch (info.BitCount) {
    case 1:
    case 4:
    case 8: {
      const unsigned bits = info.BitCount;
      const unsigned indexMask = (1u << bits) - 1;
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
        const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
        out[x] = info.Palette[(src[bit / 8] >> shift) & indexMask];
      }
      break;
    }
    case 24:
      for (std::int32_t x = 0; x < width; ++x, src += 3)
        out[x] = std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
      break;
    case 16:
      for (std::int32_t x = 0; x < width; ++x) out[x] = BitFieldPixel(Get16(src, x * 2), info);
      break;
    default:
      for (std::int32_t x = 0; x < width; ++x) out[x] = BitFieldPixel(U32(src, x * 4), info);
      break;
  }
}

// Run-length pixels: pairs of (count, index) draw count pixels (at 4 bits the two indexes of
// the byte by turns); a count of 0 is an escape: 0 end of line, 1 end of bitmap, 2 a delta of
// (right, up) bytes, 3 to 255 that many indexes stored as they are, padded to 16 bits. Rows
// run from the bottom. Each run and delta is checked against the picture, and each read
// against the stream, before it is used.
class TRunLengthReader {
 public:
  TRunLengthReader(std::span<const std::uint8_t> stream, const TBmpInfo& info,
                   const TPixelTarget& target)
      : stream_(stream), info_(info), target_(target) {}

  void Decode() {
    for (std::int32_t y = 0; y < info_.Height; ++y)
      std::fill_n(target_.Row(y), info_.Width, info_.Palette[0]);
    while (true) {
      if (Left() < 2) {
        // A stream may end after the end of its last line without the marker.
        if (y_ >= info_.Height) return;
        Invalid("run-length pixels end before the end-of-bitmap marker");
      }
      const std::uint8_t count = stream_[pos_];
      const std::uint8_t value = stream_[pos_ + 1];
      pos_ += 2;
      if (count > 0) {
        Run(count, [&](std::uint32_t i) { return Nibbles() ? Nibble(value, i) : value; });
        continue;
      }
      switch (value) {
        case 0:  // end of line; further ones past the top row change nothing
          x_ = 0;
          y_ = std::min(y_ + 1, info_.Height);
          break;
        case 1:  // end of bitmap
          return;
        case 2: {
          if (Left() < 2) Invalid("run-length delta cut short");
          const std::uint8_t right = stream_[pos_];
          const std::uint8_t up = stream_[pos_ + 1];
          pos_ += 2;
          if (right > info_.Width - x_ || up > info_.Height - y_) {
            Invalid("run-length delta outside the picture");
          }
          x_ += right;
          y_ += up;
          break;
        }
        default: {
          const std::size_t bytes = Nibbles() ? (value + 1u) / 2 : value;
          if (bytes > Left()) Invalid("absolute run beyond the end of the pixels");
          const std::uint8_t* indexes = stream_.data() + pos_;
          Run(value,
              [&](std::uint32_t i) { return Nibbles() ? Nibble(indexes[i / 2], i) : indexes[i]; });
          // The padding byte may be missing at the very end of the stream.
          pos_ = std::min(pos_ + bytes + bytes % 2, stream_.size());
          break;
        }
      }
    }
  }

 private:
  bool Nibbles() const { return info_.BitCount == 4; }
  // The i-th pixel's index of a byte holding two, the high half first.
  static unsigned Nibble(std::uint8_t byte, std::uint32_t i) {
    return i % 2 ? byte & 0x0Fu : byte >> 4u;
  }
  std::size_t Left() const { return stream_.size() - pos_; }

  // count pixels on the current line, the i-th of palette index indexAt(i).
  template <class IndexAt>
  void Run(std::uint32_t count, IndexAt indexAt) {
    if (y_ >= info_.Height || count > static_cast<std::uint32_t>(info_.Width - x_)) {
      Invalid("run-length run outside the picture");
    }
    std::uint32_t* row = target_.Row(info_.Height - 1 - y_) + x_;
    for (std::uint32_t i = 0; i < count; ++i) row[i] = info_.Palette[indexAt(i)];
    x_ += static_cast<std::int32_t>(count);
  }

  std::span<const std::uint8_t> stream_;
  const TBmpInfo& info_;
  const TPixelTarget& target_;
  std::size_t pos_ = 0;
  std::int32_t x_ = 0;  // 0 .. Width
  std::int32_t y_ = 0;  // rows from the bottom, 0 .. Height
};

}  // namespace

TBmpInfo ReadBmpInfo(std::span<const std::uint8_t> file) {
  const std::uint8_t* fileHeader = Within(file, 0, kFileHeaderSize + 4, "file header");
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') Invalid("no \"BM\" signature");
  const std::uint32_t headerSize = U32(fileHeader, 14);
  const bool core = headerSize == kCoreHeaderSize;
  if (!core && (headerSize < kInfoHeaderSize || headerSize > kMaxInfoHeaderSize)) {
    Invalid("unknown header size");
  }
  const std::uint8_t* h = Within(file, kFileHeaderSize, headerSize, "information header");

  TBmpInfo info;
  std::int64_t height;
  std::uint16_t planes;
  std::uint32_t compression = kBiRgb;
  std::uint32_t used = 0;
  if (core) {
    info.Width = Get16(h, 4);
    height = Get16(h, 6);
    planes = Get16(h, 8);
    info.BitCount = Get16(h, 10);
  } else {
    info.Width = Get32(h, 4);
    height = Get32(h, 8);
    planes = Get16(h, 12);
    info.BitCount = Get16(h, 14);
    compression = U32(h, 16);
    used = U32(h, 32);
  }
  if (planes != 1) Invalid("planes is not 1");
  info.TopDown = height < 0;
  if (height < 0) height = -height;
  if (height > kMaxPictureSide) Invalid("height out of range");
  info.Height = static_cast<std::int32_t>(height);
  CheckPictureSize(info.Width, info.Height);

  switch (info.BitCount) {
    case 4:
    case 8:
      info.RunLength = compression == (info.BitCount == 8 ? kBiRle8 : kBiRle4);
      if (compression != kBiRgb && !info.RunLength) Invalid("compression not supported");
      // Run-length rows always start at the bottom.
      if (info.RunLength && info.TopDown) Invalid("run-length pixels stored top-down");
      break;
    case 1:
    case 24:
      if (compression != kBiRgb) Invalid("compression not supported");
      break;
    case 16:
      info.Masks = {0x7C00, 0x03E0, 0x001F};
      break;
    case 32:
      info.Masks = {0xFF0000, 0x00FF00, 0x0000FF};
      break;
    default:
      Invalid("unsupported bits per pixel");
  }
  if ((info.BitCount == 16 || info.BitCount == 32) && compression != kBiRgb) {
    if (compression != kBiBitfields) Invalid("compression not supported");
    // The masks follow a plain information header, or are part of a longer one.
    const std::uint8_t* masks = headerSize >= kInfoHeaderSize + 12
                                    ? h + kInfoHeaderSize
                                    : Within(file, kFileHeaderSize + headerSize, 12, "masks");
    info.Masks = {U32(masks, 0), U32(masks, 4), U32(masks, 8)};
  }

  const std::uint64_t paletteOffset =
      kFileHeaderSize + headerSize + (compression == kBiBitfields && headerSize < 52 ? 12 : 0);
  ReadPalette(file, paletteOffset, used, core ? 3 : 4, info);

  info.PixelOffset = U32(fileHeader, 10);
  info.RowSize =
      (std::uint64_t{static_cast<std::uint32_t>(info.Width)} * info.BitCount + 31) / 32 * 4;
  if (info.RunLength) {
    // The stream's size is the image size; 0 (allowed by older writers) means the rest of
    // the file.
    const std::uint32_t imageSize = U32(h, 20);
    Within(file, info.PixelOffset, 0, "compressed pixels beyond the end of the file");
    info.PixelBytes = imageSize != 0 ? imageSize : file.size() - info.PixelOffset;
    Within(file, info.PixelOffset, info.PixelBytes, "compressed pixels beyond the end of the file");
  } else {
    info.PixelBytes = info.RowSize * static_cast<std::uint64_t>(info.Height);
    Within(file, info.PixelOffset, info.PixelBytes, "pixel rows beyond the end of the file");
  }
  return info;
}

void DecodeBmpPixels(std::span<const std::uint8_t> file, const TBmpInfo& info,
                     const TPixelTarget& target) {
  if (target.Width != info.Width || target.Height != info.Height) {
    throw EInvalidGraphic("The bitmap does not fit the picture it is decoded into");
  }
  if (info.RunLength) {
    const std::uint8_t* stream = Within(file, info.PixelOffset, info.PixelBytes,
                                        "compressed pixels beyond the end of the file");
    TRunLengthReader({stream, static_cast<std::size_t>(info.PixelBytes)}, info, target).Decode();
    return;
  }
  const std::uint8_t* rows =
      Within(file, info.PixelOffset, info.PixelBytes, "pixel rows beyond the end of the file");
  for (std::int32_t y = 0; y < info.Height; ++y) {
    const std::int32_t storedRow = info.TopDown ? y : info.Height - 1 - y;
    DecodeRow(info, rows + info.RowSize * static_cast<std::uint64_t>(storedRow), target.Row(y));
  }
}
