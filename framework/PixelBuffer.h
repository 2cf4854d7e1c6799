// Decoded pictures in memory: where a decoder writes its pixels, and the limits every decoder
// holds a picture file to before it allocates anything (portable).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/Exception.h"

// A picture file that cannot be decoded: not of its format, damaged, lying about its sizes,
// or larger than the limits below.
DECLARE_EXCEPTION(EInvalidGraphic, Exception);

// The largest picture accepted: a side and the pixel count (about 128 MiB decoded).
constexpr std::int32_t kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = 32 * 1024 * 1024;

// Raises EInvalidGraphic unless width and height are positive and within the limits.
void CheckPictureSize(std::int32_t width, std::int32_t height);

// Pixels as 32-bit values 0x00RRGGBB (blue first in memory), rows from the top, Stride pixels
// from the start of one row to the next.
struct TPixelTarget {
  std::uint32_t* Pixels = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::ptrdiff_t Stride = 0;

  std::uint32_t* Row(std::int32_t y) const { return Pixels + Stride * y; }
};
