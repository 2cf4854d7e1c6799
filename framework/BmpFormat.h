// Windows bitmap files (".bmp") decoded from bytes in memory (portable). Every size, offset and
// count of the headers is checked against the file before a pixel is read: a header that lies
// is an EInvalidGraphic, never a read outside the file.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "framework/PixelBuffer.h"

// What the headers of a bitmap file say, checked.
struct TBmpInfo {
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // always positive; TopDown tells the row order
  bool TopDown = false;
  std::uint16_t BitCount = 0;  // 1, 4, 8, 16, 24 or 32
  // Run-length compressed (RLE8 at 8 bits, RLE4 at 4 bits), always bottom-up.
  bool RunLength = false;
  std::array<std::uint32_t, 3> Masks{};      // red, green, blue of 16- and 32-bit pixels
  std::array<std::uint32_t, 256> Palette{};  // 0x00RRGGBB; entries the file lacks are black
  std::uint64_t PixelOffset = 0;             // first stored row, or the compressed stream
  std::uint64_t RowSize = 0;                 // bytes per stored row, padded to four
  std::uint64_t PixelBytes = 0;              // from PixelOffset: the rows, or the stream
};

// Reads and checks the file and information headers (the core, information and later header
// sizes; uncompressed pixels, bit fields for 16 and 32 bits, run-length pixels for 4 and 8).
// Raises EInvalidGraphic for anything else, for sizes outside kMaxPictureSide /
// kMaxPicturePixels, for a top-down run-length picture, and for pixel rows, a compressed
// stream (its image size, or the rest of the file when that is 0) or a palette that do not
// lie inside the file.
TBmpInfo ReadBmpInfo(std::span<const std::uint8_t> file);

// Writes the picture into target, which must be info.Width x info.Height (EInvalidGraphic
// otherwise). Palette indexes beyond the stored palette give black. A run-length stream
// whose run or delta leaves the picture, that ends inside a run or before its last row
// without the end-of-bitmap marker, raises EInvalidGraphic; pixels it skips (delta, end of
// line or of bitmap) keep colour index 0, as in a cleared bitmap of the file's own depth.
void DecodeBmpPixels(std::span<const std::uint8_t> file, const TBmpInfo& info,
                     const TPixelTarget& target);
