// A picture stored inside a form description, kept as a device-independent bitmap.
#include "framework/StoredPicture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/ByteFields.h"
#include "framework/Properties.h"

namespace {

using byte_fields::Get32;
using byte_fields::Put32;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::int32_t kMaxSide = 16384;

std::uint32_t U32(const std::uint8_t* bytes, std::int32_t offset) {
  return static_cast<std::uint32_t>(Get32(bytes, offset));
}
std::uint16_t U16(const std::uint8_t* bytes, std::int32_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

[[noreturn]] void Invalid(const char* what) {
  throw EInvalidGraphic(std::string("Bitmap image is not valid: ") + what);
}

}  // namespace

IMPLEMENT_CLASS(TStoredPicture)

void TStoredPicture::DescribeClass(TClassBuilder<TStoredPicture>& c) {
  c.BinaryProperty("Data", &TStoredPicture::SetData);
}

void TStoredPicture::Assign(const TPersistent& source) {
  const auto* picture = dynamic_cast<const TStoredPicture*>(&source);
  if (picture == nullptr) return TPersistent::Assign(source);
  info_ = picture->info_;
  bits_ = picture->bits_;
  width_ = picture->width_;
  height_ = picture->height_;
  if (OnChange) OnChange(this);
}

void TStoredPicture::Clear() {
  info_.clear();
  bits_.clear();
  width_ = height_ = 0;
  if (OnChange) OnChange(this);
}

void TStoredPicture::SetData(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return Clear();
  const std::size_t size = bytes.size();
  if (size < kFileHeaderSize + kInfoHeaderSize) Invalid("too short");
  if (bytes[0] != 'B' || bytes[1] != 'M') Invalid("no bitmap file header");
  const std::uint8_t* data = bytes.data();
  const std::uint32_t bitsOffset = U32(data, 10);
  const std::uint32_t headerSize = U32(data, 14);
  const std::int32_t width = Get32(data, 18);
  const std::int32_t height = Get32(data, 22);
  const std::uint16_t planes = U16(data, 26);
  const std::uint16_t bitCount = U16(data, 28);
  const std::uint32_t compression = U32(data, 30);
  const std::uint32_t colorsUsed = U32(data, 46);

  if (headerSize < kInfoHeaderSize || headerSize > size - kFileHeaderSize) {
    Invalid("bad header size");
  }
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) {
    Invalid("bad dimensions");
  }
  if (planes != 1) Invalid("bad plane count");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32) {
    Invalid("unsupported bits per pixel");
  }
  if (compression != BI_RGB) Invalid("compressed bitmaps are not supported");

  std::uint64_t colors = 0;
  if (bitCount <= 8) {
    const std::uint64_t most = std::uint64_t{1} << bitCount;
    colors = colorsUsed == 0 ? most : colorsUsed;
    if (colors > most) Invalid("too many colours");
  }
  const std::uint64_t tableOffset = kFileHeaderSize + headerSize;
  const std::uint64_t tableEnd = tableOffset + colors * 4;
  if (tableEnd > size) Invalid("colour table beyond the end");

  const std::uint64_t rows =
      static_cast<std::uint64_t>(height < 0 ? -std::int64_t{height} : height);
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  const std::uint64_t imageSize = stride * rows;
  if (bitsOffset < kFileHeaderSize + kInfoHeaderSize || bitsOffset > size ||
      imageSize > size - bitsOffset) {
    Invalid("pixels beyond the end");
  }

  std::vector<std::uint8_t> info(kInfoHeaderSize + colors * 4);
  std::memcpy(info.data(), data + kFileHeaderSize, kInfoHeaderSize);
  Put32(info.data(), 0, static_cast<std::int32_t>(kInfoHeaderSize));  // the extra fields stay out
  Put32(info.data(), 32, static_cast<std::int32_t>(colors));
  if (colors > 0) std::memcpy(info.data() + kInfoHeaderSize, data + tableOffset, colors * 4);

  info_ = std::move(info);
  bits_.assign(data + bitsOffset, data + bitsOffset + imageSize);
  width_ = width;
  height_ = static_cast<std::int32_t>(rows);
  if (OnChange) OnChange(this);
}

void TStoredPicture::StretchDraw(HDC dc, const TRect& rect) const {
  if (Empty()) return;
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), 0, 0, width_, height_,
                bits_.data(), reinterpret_cast<const BITMAPINFO*>(info_.data()), DIB_RGB_COLORS,
                SRCCOPY);
}

void TStoredPicture::DrawTransparent(HDC dc, std::int32_t x, std::int32_t y,
                                     std::int32_t width) const {
  if (Empty()) return;
  width = std::clamp(width, 1, width_);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, width_, height_) : nullptr;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    StretchDIBits(memory, 0, 0, width_, height_, 0, 0, width_, height_, bits_.data(),
                  reinterpret_cast<const BITMAPINFO*>(info_.data()), DIB_RGB_COLORS, SRCCOPY);
    COLORREF transparent = GetPixel(memory, 0, height_ - 1);
    GdiTransparentBlt(dc, x, y, width, height_, memory, 0, 0, width, height_, transparent);
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
}
