// The backdrop's gradient as the screen shows it: its bands for each direction, and a
// backdrop lower than the 256 bands.
#include "installer/components/backdrop/cmp_TBackDrop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/installer/backdrop/PaintFixture.h"

namespace {

class BackdropPaintTest : public backdrop_test::PaintFixture {
 protected:
  // A backdrop at bounds going from red (StartColor) to blue (EndColor) in direction.
  TBackdrop* AddRedToBlue(const TRect& bounds, TDirection direction) {
    TBackdrop* backdrop = AddBackdrop(bounds);
    backdrop->SetStartColor(clRed);
    backdrop->SetEndColor(clBlue);
    backdrop->SetDirection(direction);
    return backdrop;
  }
};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// On a 256 x 256 backdrop every band is one row (or column) wide, so band i lies at
// position i. With red as StartColor and blue as EndColor, band i of a plain gradient is
// RGB(255 - i, 0, i) going from red, and RGB(i, 0, 255 - i) going from blue; a mirrored one
// runs over 128 bands each way, band 64 being 129/255 of the way (129 = 64 x 255 / 127
// rounded).
TEST_F(BackdropPaintTest, BandsLieWhereTheDirectionPutsThem) {
  struct Probe {
    int x, y;
    COLORREF color;
  };
  struct Case {
    TDirection direction;
    const char* name;
    std::vector<Probe> probes;
  };
  const COLORREF redQuarter = RGB(191, 0, 64);   // a plain gradient's band 64, from red
  const COLORREF blueQuarter = RGB(64, 0, 191);  // the same from blue
  const COLORREF mirroredFromRed = RGB(126, 0, 129);
  const COLORREF mirroredFromBlue = RGB(129, 0, 126);
  const Case cases[] = {
      {bdUp, "bdUp", {{10, 0, kRed}, {250, 64, redQuarter}, {0, 255, kBlue}, {255, 255, kBlue}}},
      {bdDown, "bdDown", {{10, 0, kBlue}, {250, 64, blueQuarter}, {0, 255, kRed}}},
      {bdLeft, "bdLeft", {{0, 10, kRed}, {64, 250, redQuarter}, {255, 0, kBlue}}},
      {bdRight, "bdRight", {{0, 10, kBlue}, {64, 250, blueQuarter}, {255, 255, kRed}}},
      {bdHorzIn,
       "bdHorzIn",
       {{10, 0, kBlue},
        {250, 64, mirroredFromBlue},
        {10, 127, kRed},
        {10, 128, kRed},
        {250, 191, mirroredFromBlue},
        {10, 255, kBlue}}},
      {bdHorzOut,
       "bdHorzOut",
       {{10, 0, kRed},
        {250, 64, mirroredFromRed},
        {10, 127, kBlue},
        {10, 128, kBlue},
        {250, 191, mirroredFromRed},
        {10, 255, kRed}}},
      {bdVertIn,
       "bdVertIn",
       {{0, 10, kRed},
        {64, 250, mirroredFromRed},
        {127, 10, kBlue},
        {128, 10, kBlue},
        {191, 250, mirroredFromRed},
        {255, 10, kRed}}},
      {bdVertOut,
       "bdVertOut",
       {{0, 10, kBlue},
        {64, 250, mirroredFromBlue},
        {127, 10, kRed},
        {128, 10, kRed},
        {191, 250, mirroredFromBlue},
        {255, 10, kBlue}}},
  };
  TBackdrop* backdrop = AddBackdrop(Bounds(0, 0, 256, 256));
  backdrop->SetStartColor(clRed);
  backdrop->SetEndColor(clBlue);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backdrop->SetDirection(c.direction);
    const e2e::Image shown = Shown();
    for (const Probe& p : c.probes) {
      EXPECT_EQ(e2e::ColorText(shown.Pixel(p.x, p.y)), e2e::ColorText(p.color))
          << "at (" << p.x << ", " << p.y << ")";
    }
  }
}

// 256 bands over 100 pixels: band 0 and every other empty band paint nothing, band 1 gives
// the first line, band 254 the last, and band 255 is empty; nothing of the gradient spills
// past the control and no line is left out.
TEST_F(BackdropPaintTest, ALowBackdropEndsItsLastBandAtItsEdge) {
  struct Case {
    const char* name;
    TDirection direction;
    TRect bounds;
    bool vertical;
  };
  const Case cases[] = {
      {"100 pixels high", bdUp, Bounds(0, 0, 256, 100), false},
      {"100 pixels wide", bdLeft, Bounds(0, 0, 100, 256), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBackdrop* backdrop = AddRedToBlue(c.bounds, c.direction);
    const e2e::Image shown = Shown();
    auto at = [&](int position) {
      return c.vertical ? shown.Pixel(position, 40) : shown.Pixel(40, position);
    };
    EXPECT_EQ(e2e::ColorText(at(0)), e2e::ColorText(RGB(254, 0, 1)));
    EXPECT_EQ(e2e::ColorText(at(99)), e2e::ColorText(RGB(1, 0, 254)));
    EXPECT_EQ(e2e::ColorText(at(100)), e2e::ColorText(backdrop_test::kFormColor));
    int lastRed = 256;
    for (int position = 0; position < 100; ++position) {
      const COLORREF color = at(position);
      ASSERT_TRUE(GetGValue(color) == 0 && GetRValue(color) + GetBValue(color) == 255)
          << "line " << position << " is " << e2e::ColorText(color);
      ASSERT_LT(GetRValue(color), lastRed) << "line " << position;
      lastRed = GetRValue(color);
    }
    FreeControl(backdrop);
  }
}

// Every band moves with the size: a backdrop made smaller repaints all of itself, not only
// what was uncovered (shrinking uncovers nothing of it).
TEST_F(BackdropPaintTest, ResizingRepaintsEveryBand) {
  TBackdrop* backdrop = AddBackdrop(Bounds(0, 0, 256, 256));
  backdrop->SetStartColor(clRed);
  backdrop->SetEndColor(clBlue);
  Shown();
  backdrop->SetBounds(0, 0, 128, 128);
  UpdateWindow(form_->Handle());
  Application->ProcessMessages();
  const e2e::Image shown = e2e::CaptureClient(form_->Handle());
  // Band i of 256 over 128 lines starts at line i / 2 rounded: line 127 holds band 254.
  EXPECT_EQ(e2e::ColorText(shown.Pixel(10, 127)), e2e::ColorText(RGB(1, 0, 254)));
  EXPECT_EQ(e2e::ColorText(shown.Pixel(10, 64)), e2e::ColorText(RGB(127, 0, 128)));
  EXPECT_EQ(e2e::ColorText(shown.Pixel(10, 200)), e2e::ColorText(backdrop_test::kFormColor));
}

// A part of the backdrop uncovered again (a dialog closing over it) is painted with the bands
// that lie there, the bands cut by its edges included and, when the gradient is mirrored,
// those whose partner lies outside; what stays covered is left as it was. Each band is two
// lines (or columns) wide here, and the parts begin and end inside a band.
TEST_F(BackdropPaintTest, AnUncoveredPartIsPaintedWithTheBandsThatLieThere) {
  struct Case {
    const char* name;
    TDirection direction;
    TRect bounds;
    TRect part;  // in the backdrop, inside its bounds
  };
  const Case cases[] = {
      {"rows", bdUp, Bounds(0, 0, 256, 512), Rect(0, 101, 256, 151)},
      {"columns", bdLeft, Bounds(0, 0, 512, 256), Rect(101, 0, 151, 256)},
      {"mirrored rows, lower half", bdHorzIn, Bounds(0, 0, 256, 512), Rect(30, 301, 200, 343)},
      {"mirrored columns, across the middle", bdVertOut, Bounds(0, 0, 512, 256),
       Rect(241, 20, 271, 230)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBackdrop* backdrop = AddRedToBlue(c.bounds, c.direction);
    const e2e::Image whole = Shown();
    // Covered over with the form's colour, then the part made invalid and painted.
    HWND window = backdrop->Handle();
    HDC dc = GetDC(window);
    const RECT all{0, 0, c.bounds.Width(), c.bounds.Height()};
    HBRUSH cover = CreateSolidBrush(backdrop_test::kFormColor);
    FillRect(dc, &all, cover);
    DeleteObject(cover);
    ReleaseDC(window, dc);
    const RECT part{c.part.Left, c.part.Top, c.part.Right, c.part.Bottom};
    InvalidateRect(window, &part, FALSE);
    UpdateWindow(window);
    Application->ProcessMessages();
    const e2e::Image shown = e2e::CaptureClient(form_->Handle());
    int wrong = 0;
    for (int y = 0; y < c.bounds.Height(); ++y) {
      for (int x = 0; x < c.bounds.Width(); ++x) {
        const bool inside =
            x >= c.part.Left && x < c.part.Right && y >= c.part.Top && y < c.part.Bottom;
        const COLORREF expected = inside ? whole.Pixel(x, y) : backdrop_test::kFormColor;
        if (shown.Pixel(x, y) != expected && wrong++ < 3) {
          ADD_FAILURE() << "at (" << x << ", " << y << "): " << e2e::ColorText(shown.Pixel(x, y))
                        << ", expected " << e2e::ColorText(expected);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    FreeControl(backdrop);
  }
}

}  // namespace
