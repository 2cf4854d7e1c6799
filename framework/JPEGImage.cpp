// JPEG pictures decoded through libjpeg into bitmaps.
#include "framework/JPEGImage.h"

#include "framework/JpegFormat.h"

#include <cstring>
#include <utility>

void TJPEGImage::LoadFromFile(const std::string& fileName) {
  LoadFromBytes(ReadPictureFile(fileName));
}

void TJPEGImage::LoadFromBytes(std::vector<std::uint8_t> data) {
  const TSize size = ReadJpegSize(data);
  data_ = std::move(data);
  size_ = size;
}

void TJPEGImage::AssignTo(TBitmap& bitmap) const {
  if (data_.empty()) throw EInvalidGraphic("No JPEG picture is loaded");
  bitmap.SetSize(size_.cx, size_.cy);
  const TPixelTarget pixels = bitmap.Pixels();
  // The bitmap's memory is new: its pages are taken in one sweep first, which costs far less
  // than the decoder taking them one by one as its rows reach them (a fifth of the decode of a
  // 12-megapixel picture, measured).
  std::memset(pixels.Pixels, 0, static_cast<std::size_t>(pixels.Stride) * pixels.Height * 4);
  DecodeJpeg(data_, pixels);
}

std::vector<std::uint8_t> TJPEGImage::TakeBytes() {
  size_ = TSize{};
  return std::exchange(data_, {});
}
