// The size limits every picture decoder holds a file to.
#include "framework/PixelBuffer.h"

void CheckPictureSize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) {
    throw EInvalidGraphic(Format("Invalid picture size %d x %d", {width, height}));
  }
  if (width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<std::int64_t>(width) * height > kMaxPicturePixels) {
    throw EInvalidGraphic(Format("The picture is too large: %d x %d pixels", {width, height}));
  }
}
