// A picture stored inside a form description, kept as a device-independent bitmap.
#include "framework/StoredPicture.h"

#include <algorithm>

#include "framework/BmpFormat.h"
#include "framework/DeviceContext.h"
#include "framework/Properties.h"

IMPLEMENT_CLASS(TStoredPicture)

void TStoredPicture::DescribeClass(TClassBuilder<TStoredPicture>& c) {
  c.BinaryProperty("Data", &TStoredPicture::SetData);
}

void TStoredPicture::Assign(const TPersistent& source) {
  const auto* picture = dynamic_cast<const TStoredPicture*>(&source);
  if (picture == nullptr) return TPersistent::Assign(source);
  pixels_ = picture->pixels_;
  width_ = picture->width_;
  height_ = picture->height_;
  if (OnChange) OnChange(this);
}

void TStoredPicture::Clear() {
  pixels_.clear();
  width_ = height_ = 0;
  if (OnChange) OnChange(this);
}

void TStoredPicture::SetData(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return Clear();
  const TBmpInfo info = ReadBmpInfo(bytes);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(info.Width) * info.Height);
  DecodeBmpPixels(bytes, info, {pixels.data(), info.Width, info.Height, info.Width});
  pixels_ = std::move(pixels);
  width_ = info.Width;
  height_ = info.Height;
  if (OnChange) OnChange(this);
}

BITMAPINFO TStoredPicture::DibHeader() const { return Dib32Header(width_, height_); }

void TStoredPicture::StretchDraw(HDC dc, const TRect& rect) const {
  if (Empty()) return;
  const BITMAPINFO info = DibHeader();
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), 0, 0, width_, height_,
                pixels_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void TStoredPicture::DrawTransparent(HDC dc, std::int32_t x, std::int32_t y,
                                     std::int32_t width) const {
  if (Empty()) return;
  width = std::clamp(width, 1, width_);
  const TMemoryDC memory(dc);
  HBITMAP bitmap = memory.Handle() ? CreateCompatibleBitmap(dc, width_, height_) : nullptr;
  if (bitmap) {
    {
      const TSelectedObject selectBitmap(memory.Handle(), bitmap);
      const BITMAPINFO info = DibHeader();
      StretchDIBits(memory.Handle(), 0, 0, width_, height_, 0, 0, width_, height_, pixels_.data(),
                    &info, DIB_RGB_COLORS, SRCCOPY);
      COLORREF transparent = GetPixel(memory.Handle(), 0, height_ - 1);
      GdiTransparentBlt(dc, x, y, width, height_, memory.Handle(), 0, 0, width, height_,
                        transparent);
    }
    DeleteObject(bitmap);
  }
}
