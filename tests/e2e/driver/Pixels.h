// What is on the screen: captured pixels, colour checks over regions, BMP files for inspection.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// A captured picture: width x height pixels, rows top to bottom.
class Image {
 public:
  Image() = default;
  // A picture of the given size filled with `fill`; raises DriverError for a negative size.
  Image(int width, int height, COLORREF fill = RGB(0, 0, 0));
  // A picture from pixels 0x00RRGGBB, row by row from the top; raises DriverError unless there
  // are exactly width x height of them.
  Image(int width, int height, std::vector<std::uint32_t> pixels);

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }

  // The pixel at (x, y) as an RGB() value; raises DriverError outside the picture.
  COLORREF Pixel(int x, int y) const;
  // Sets the pixel at (x, y); raises DriverError outside the picture.
  void SetPixel(int x, int y, COLORREF color);

  // The pixels as 32-bit values 0x00RRGGBB, row by row from the top (the DIB layout).
  const std::vector<std::uint32_t>& Pixels() const noexcept { return pixels_; }

 private:
  std::size_t Index(int x, int y) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Copies the screen rectangle `rect` (screen coordinates) as it is shown now, whatever window
// covers it. Parts outside the screen come out black. Raises DriverError for an empty rectangle
// or when the screen cannot be read.
Image CaptureScreen(const RECT& rect);

// The whole primary screen.
Image CaptureFullScreen();

// What the screen shows of `window`, frame included (or of its client area only). Raises
// DriverError if the window does not exist or has an empty rectangle.
Image CaptureWindow(HWND window);
Image CaptureClient(HWND window);

// What `window` shows in `clientRect` (client coordinates), read through its own device
// context, so that windows of other programs over it change nothing: for checks that run while
// other tests show windows. Raises DriverError if the window does not exist or the rectangle is
// empty.
Image CaptureOwnPixels(HWND window, const RECT& clientRect);

// Whether each of red, green and blue of `a` and `b` differ by at most `tolerance`.
bool SameColor(COLORREF a, COLORREF b, int tolerance);

// "#RRGGBB", for messages.
std::string ColorText(COLORREF color);

// The result of comparing a region with one colour.
struct RegionCheck {
  std::size_t total = 0;     // pixels in the region
  std::size_t matching = 0;  // pixels of the colour, within the tolerance
  POINT firstMismatch = {-1, -1};
  COLORREF firstMismatchColor = 0;

  // Whether every pixel of a non-empty region matched.
  bool AllMatch() const noexcept { return total > 0 && matching == total; }
  // "<matching> of <total> pixels are #RRGGBB; first other: #RRGGBB at (x, y)".
  std::string Describe(COLORREF expected) const;
};

// Compares every pixel of `region` (image coordinates, right and bottom exclusive) with
// `color`. Raises DriverError if the region is empty or reaches outside the image.
RegionCheck CompareRegion(const Image& image, const RECT& region, COLORREF color, int tolerance);

// How many pixels of the whole image, or of `region`, are `color` within `tolerance`. Raises
// DriverError for a region outside the image.
std::size_t CountPixels(const Image& image, COLORREF color, int tolerance);
std::size_t CountPixels(const Image& image, const RECT& region, COLORREF color, int tolerance);

// Writes `image` as a 24-bit bottom-up BMP file. Raises DriverError if the file cannot be
// written.
void SaveBmp(const Image& image, const std::string& path);

}  // namespace e2e
