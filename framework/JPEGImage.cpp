// JPEG pictures decoded through libjpeg into bitmaps.
#include "framework/JPEGImage.h"

#include "framework/JpegFormat.h"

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
  DecodeJpeg(data_, bitmap.Pixels());
}
