// A process out of GDI objects, and a small picture in memory to paint into meanwhile.
#pragma once

#include <windows.h>

#include <vector>

namespace backdrop_test {

// Takes every GDI handle the process has left while it lives, so that no font, brush or pen
// can be made; GiveBackOne frees one of them again.
class TGdiHandlesTaken {
 public:
  TGdiHandlesTaken() {
    for (HBRUSH brush; (brush = CreateSolidBrush(RGB(1, 2, 3))) != nullptr;) {
      taken_.push_back(brush);
    }
  }
  ~TGdiHandlesTaken() {
    for (HBRUSH brush : taken_) DeleteObject(brush);
  }
  TGdiHandlesTaken(const TGdiHandlesTaken&) = delete;
  TGdiHandlesTaken& operator=(const TGdiHandlesTaken&) = delete;

  // False when none is left to give back.
  bool GiveBackOne() {
    if (taken_.empty()) return false;
    DeleteObject(taken_.back());
    taken_.pop_back();
    return true;
  }

 private:
  std::vector<HBRUSH> taken_;
};

// A black 200 x 40 picture; made before the handles are taken, it needs none of its own to
// be painted, cleared or read.
class TBlackPicture {
 public:
  TBlackPicture() {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  ~TBlackPicture() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  TBlackPicture(const TBlackPicture&) = delete;
  TBlackPicture& operator=(const TBlackPicture&) = delete;

  HDC Dc() const { return dc_; }
  void Clear() { PatBlt(dc_, 0, 0, kWidth, kHeight, BLACKNESS); }
  // The pixels that a paint turned another colour than black.
  int Painted() const {
    return CountIf([](COLORREF pixel) { return pixel != RGB(0, 0, 0); });
  }
  // The pixels of exactly color.
  int Count(COLORREF color) const {
    return CountIf([color](COLORREF pixel) { return pixel == color; });
  }
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 40;

 private:
  template <class Test>
  int CountIf(Test test) const {
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) count += test(GetPixel(dc_, x, y)) ? 1 : 0;
    }
    return count;
  }

  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

}  // namespace backdrop_test
