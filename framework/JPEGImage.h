// JPEG pictures: the compressed file held in memory, decoded into a bitmap on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/Geometry.h"

class TJPEGImage {
 public:
  std::int32_t Width() const { return size_.cx; }
  std::int32_t Height() const { return size_.cy; }

  // Reads the file and checks its header. Raises EFOpenError, or EInvalidGraphic for data
  // that is not a JPEG or a picture beyond the size limits; the image is unchanged then.
  void LoadFromFile(const std::string& fileName);
  // The same for a file's bytes already in memory.
  void LoadFromBytes(std::vector<std::uint8_t> data);
  // Decodes the picture at full size into bitmap, which is resized to it. Raises
  // EInvalidGraphic for damage that libjpeg cannot work around, or when nothing is loaded.
  void AssignTo(TBitmap& bitmap) const;
  // Hands the file's bytes back, for their memory to be used again; nothing is loaded after.
  std::vector<std::uint8_t> TakeBytes();

 private:
  std::vector<std::uint8_t> data_;
  TSize size_;
};
