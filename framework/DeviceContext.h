// Device contexts and selections given back on every path, and the header of the 32-bit
// bitmaps the library draws. Header only, so that plain Win32 code (the test driver) can
// use it too.
#pragma once

#include <windows.h>

#include <cstdint>

// BeginPaint now, EndPaint when the scope ends. Handle() is null when painting could not
// begin.
class TPaintDC {
 public:
  explicit TPaintDC(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~TPaintDC() { EndPaint(window_, &paint_); }
  TPaintDC(const TPaintDC&) = delete;
  TPaintDC& operator=(const TPaintDC&) = delete;

  HDC Handle() const { return dc_; }
  const PAINTSTRUCT& Paint() const { return paint_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// GetDC now (a null window: the screen), ReleaseDC when the scope ends. Handle() is null
// when the system gave none.
class TWindowDC {
 public:
  explicit TWindowDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
  ~TWindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;

  HDC Handle() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// CreateCompatibleDC now (null: compatible with the screen), DeleteDC when the scope ends.
// Handle() is null when none could be made.
class TMemoryDC {
 public:
  explicit TMemoryDC(HDC compatibleWith = nullptr) : dc_(CreateCompatibleDC(compatibleWith)) {}
  ~TMemoryDC() {
    if (dc_) DeleteDC(dc_);
  }
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;

  HDC Handle() const { return dc_; }

 private:
  HDC dc_;
};

// Selects an object into a device context now and the one it replaced back when the scope
// ends, so that the object can be deleted afterwards.
class TSelectedObject {
 public:
  TSelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~TSelectedObject() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  TSelectedObject(const TSelectedObject&) = delete;
  TSelectedObject& operator=(const TSelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// The header of a 32-bit colour bitmap of width x height pixels, rows from the top
// (negative height), no compression: what CreateDIBSection, GetDIBits and StretchDIBits
// take for the library's pixel buffers.
inline BITMAPINFO Dib32Header(std::int32_t width, std::int32_t height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}
