// Pixels read back from the screen through GDI, and a plain 24-bit BMP writer.
#include "tests/e2e/driver/Pixels.h"

#include <cstdio>
#include <utility>
#include <cstdlib>

#include "framework/DeviceContext.h"
#include "tests/e2e/driver/Error.h"
#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Window.h"

namespace e2e {

namespace {

class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ object) : object_(object) {}
  ~GdiObject() {
    if (object_) DeleteObject(object_);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  HGDIOBJ Get() const { return object_; }

 private:
  HGDIOBJ object_;
};

std::uint32_t Packed(COLORREF color) {
  return (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

COLORREF Unpacked(std::uint32_t pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

void RequireRegion(const Image& image, const RECT& region) {
  if (region.left < 0 || region.top < 0 || region.right > image.Width() ||
      region.bottom > image.Height() || region.left >= region.right ||
      region.top >= region.bottom) {
    throw DriverError("region " + RectText(region) + " is empty or outside the " +
                      std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
                      " image");
  }
}

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

Image::Image(int width, int height, COLORREF fill) {
  if (width < 0 || height < 0) {
    throw DriverError("an image cannot be " + std::to_string(width) + " x " +
                      std::to_string(height));
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Packed(fill));
}

Image::Image(int width, int height, std::vector<std::uint32_t> pixels) : Image(width, height) {
  if (pixels.size() != pixels_.size()) {
    throw DriverError(std::to_string(pixels.size()) + " pixels cannot make a " +
                      std::to_string(width) + " x " + std::to_string(height) + " image");
  }
  pixels_ = std::move(pixels);
  for (std::uint32_t& pixel : pixels_) pixel &= 0x00FFFFFF;
}

std::size_t Image::Index(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw DriverError("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") is outside the " + std::to_string(width_) + " x " +
                      std::to_string(height_) + " image");
  }
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
         static_cast<std::size_t>(x);
}

COLORREF Image::Pixel(int x, int y) const { return Unpacked(pixels_[Index(x, y)]); }

void Image::SetPixel(int x, int y, COLORREF color) { pixels_[Index(x, y)] = Packed(color); }

namespace {

// Copies `rect` (in `source`'s coordinates) out of the device context of `source`, the screen
// when it is null.
Image CaptureFrom(HWND source, const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0)
    throw DriverError("cannot capture the empty rectangle " + RectText(rect));
  const TWindowDC sourceDC(source);
  if (!sourceDC.Handle()) ThrowLastError(source ? "GetDC(window)" : "GetDC(screen)");
  const TMemoryDC memory(sourceDC.Handle());
  if (!memory.Handle()) ThrowLastError("CreateCompatibleDC");
  const BITMAPINFO info = Dib32Header(width, height);
  void* bits = nullptr;
  GdiObject bitmap(CreateDIBSection(sourceDC.Handle(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap.Get() || !bits) ThrowLastError("CreateDIBSection " + RectText(rect));
  {
    const TSelectedObject selected(memory.Handle(), bitmap.Get());
    if (!BitBlt(memory.Handle(), 0, 0, width, height, sourceDC.Handle(), rect.left, rect.top,
                SRCCOPY | CAPTUREBLT)) {
      ThrowLastError("BitBlt " + RectText(rect));
    }
  }
  GdiFlush();
  const std::uint32_t* first = static_cast<const std::uint32_t*>(bits);
  return Image(width, height,
               std::vector<std::uint32_t>(first, first + static_cast<std::size_t>(width) *
                                                             static_cast<std::size_t>(height)));
}

}  // namespace

Image CaptureScreen(const RECT& rect) { return CaptureFrom(nullptr, rect); }

Image CaptureOwnPixels(HWND window, const RECT& clientRect) {
  if (!IsWindow(window)) throw DriverError("cannot capture a window that does not exist");
  return CaptureFrom(window, clientRect);
}

Image CaptureFullScreen() {
  return CaptureScreen(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

Image CaptureWindow(HWND window) { return CaptureScreen(WindowRectOf(window)); }

Image CaptureClient(HWND window) { return CaptureScreen(ClientRectOnScreen(window)); }

bool SameColor(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

std::string ColorText(COLORREF color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color),
                GetBValue(color));
  return text;
}

std::string RegionCheck::Describe(COLORREF expected) const {
  std::string text = std::to_string(matching) + " of " + std::to_string(total) + " pixels are " +
                     ColorText(expected);
  if (firstMismatch.x >= 0) {
    text += "; first other: " + ColorText(firstMismatchColor) + " at (" +
            std::to_string(firstMismatch.x) + ", " + std::to_string(firstMismatch.y) + ")";
  }
  return text;
}

RegionCheck CompareRegion(const Image& image, const RECT& region, COLORREF color, int tolerance) {
  RequireRegion(image, region);
  RegionCheck check;
  for (int y = region.top; y < region.bottom; ++y) {
    for (int x = region.left; x < region.right; ++x) {
      ++check.total;
      COLORREF pixel = image.Pixel(x, y);
      if (SameColor(pixel, color, tolerance)) {
        ++check.matching;
      } else if (check.firstMismatch.x < 0) {
        check.firstMismatch = POINT{x, y};
        check.firstMismatchColor = pixel;
      }
    }
  }
  return check;
}

std::size_t CountPixels(const Image& image, const RECT& region, COLORREF color, int tolerance) {
  return CompareRegion(image, region, color, tolerance).matching;
}

std::size_t CountPixels(const Image& image, COLORREF color, int tolerance) {
  if (image.Width() == 0 || image.Height() == 0) return 0;
  return CountPixels(image, RECT{0, 0, image.Width(), image.Height()}, color, tolerance);
}

void SaveBmp(const Image& image, const std::string& path) {
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.Width()) * 3 + 3) & ~3u;
  const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(image.Height());
  const std::uint32_t headerBytes = 14 + 40;
  std::string file;
  file.reserve(headerBytes + dataBytes);
  file += "BM";
  PutLe(file, headerBytes + dataBytes, 4);
  PutLe(file, 0, 4);
  PutLe(file, headerBytes, 4);
  PutLe(file, 40, 4);  // BITMAPINFOHEADER
  PutLe(file, static_cast<std::uint32_t>(image.Width()), 4);
  PutLe(file, static_cast<std::uint32_t>(image.Height()), 4);  // positive: bottom-up rows
  PutLe(file, 1, 2);
  PutLe(file, 24, 2);
  PutLe(file, BI_RGB, 4);
  PutLe(file, dataBytes, 4);
  PutLe(file, 2835, 4);  // 72 dpi
  PutLe(file, 2835, 4);
  PutLe(file, 0, 4);
  PutLe(file, 0, 4);
  for (int y = image.Height() - 1; y >= 0; --y) {
    const std::size_t start = file.size();
    for (int x = 0; x < image.Width(); ++x) {
      const std::uint32_t pixel =
          image.Pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width()) +
                         static_cast<std::size_t>(x)];
      file += static_cast<char>(pixel & 0xFF);
      file += static_cast<char>((pixel >> 8) & 0xFF);
      file += static_cast<char>((pixel >> 16) & 0xFF);
    }
    file.append(rowBytes - (file.size() - start), '\0');
  }
  WriteWholeFile(path, file);
}

}  // namespace e2e
