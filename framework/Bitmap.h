// Off-screen pictures: a 32-bit bitmap in memory with a canvas of its own, loaded from
// Windows bitmap files or filled by a decoder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/Graphics.h"
#include "framework/PixelBuffer.h"

// The largest picture file read into memory for decoding.
constexpr std::int64_t kMaxPictureFileSize = 256 * 1024 * 1024;

// The bytes of a picture file. Raises EFOpenError when it cannot be opened or read, and
// EInvalidGraphic when it is larger than kMaxPictureFileSize.
std::vector<std::uint8_t> ReadPictureFile(const std::string& fileName);

// Draws a Windows bitmap file (see BmpFormat.h) stretched into dest on canvas, straight from
// the file's checked rows without a bitmap of its own (run-length pixels are decoded into one
// first); returns the picture's size. Raises EInvalidGraphic for a file that does not hold a
// bitmap or whose compressed pixels are damaged; then nothing is drawn.
TSize DrawBmpFile(TCanvas& canvas, const TRect& dest, std::span<const std::uint8_t> file);
// The size of the picture in a bitmap file, checked as DrawBmpFile checks it.
TSize BmpFileSize(std::span<const std::uint8_t> file);

// A device-independent 32-bit bitmap (rows from the top, 0x00RRGGBB) with a memory device
// context as its canvas. Draw it onto another canvas with that canvas's CopyRect or Draw,
// which stretch when the sizes differ. Belongs to one thread at a time.
class TBitmap {
 public:
  TBitmap() = default;  // empty: 0 x 0, no canvas
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // A new black picture of that size (0 x 0 empties it). Raises EInvalidGraphic for a size
  // outside the picture limits and EOutOfResources when the system refuses the memory.
  void SetSize(std::int32_t width, std::int32_t height);
  // The canvas over the picture; raises EInvalidGraphicOperation for an empty bitmap.
  TCanvas& Canvas();
  // The pixels, for a decoder to write; GDI's pending drawing is finished first.
  TPixelTarget Pixels();

  // Reads a Windows bitmap file (see BmpFormat.h). Raises EFOpenError or EInvalidGraphic;
  // the bitmap is unchanged then.
  void LoadFromFile(const std::string& fileName);
  void LoadFromBytes(std::span<const std::uint8_t> file);

 private:
  void Release();

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  HBITMAP bitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  std::unique_ptr<TCanvas> canvas_;
};
