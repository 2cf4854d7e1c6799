// A picture stored inside a form description: the bytes of a Windows bitmap file,
// checked, decoded and kept as 32-bit pixels for drawing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/Component.h"
#include "framework/Geometry.h"
#include "framework/PixelBuffer.h"
#include "framework/Types.h"

// Set in a form description as "Picture.Data = { 424D... }": the whole file, in any
// form the bitmap decoder reads (uncompressed or bit fields, 1 to 32 bits per pixel).
class TStoredPicture : public TPersistent {
  DECLARE_CLASS(TStoredPicture, TPersistent)

  TStoredPicture() = default;
  // Publishes Data (binary).
  static void DescribeClass(TClassBuilder<TStoredPicture>& c);
  void Assign(const TPersistent& source) override;

  // Takes a bitmap file's bytes; every size, count and offset is checked against
  // them first. Raises EInvalidGraphic (saying what is wrong) and keeps the picture
  // it had. Empty bytes clear the picture.
  void SetData(const std::vector<std::uint8_t>& bytes);
  // Takes a packed bitmap as a bitmap resource holds it (the information header,
  // the masks and colours, the pixels; no file header), checked as SetData checks
  // a file. Raises EInvalidGraphic and keeps the picture it had.
  void SetDibData(std::span<const std::uint8_t> dib);
  // Takes the bitmap resource (RT_BITMAP) name of module, such as a picture a
  // program carries for its dialogs. Raises EResNotFound when there is none, and
  // EInvalidGraphic as SetDibData.
  void LoadFromResourceName(HINSTANCE module, const std::string& name);
  void Clear();

  bool Empty() const { return pixels_.empty(); }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  // Draws the picture scaled into rect of dc (nothing when empty).
  void StretchDraw(HDC dc, const TRect& rect) const;
  // Draws the leftmost width pixels of each row at (x, y), leaving out the pixels
  // of the picture's bottom-left colour (the classic glyph transparency).
  void DrawTransparent(HDC dc, std::int32_t x, std::int32_t y, std::int32_t width) const;

  TNotifyEvent OnChange;

 private:
  BITMAPINFO DibHeader() const;

  std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB, rows from the top
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};
