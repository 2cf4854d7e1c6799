// The banner label as the screen shows it over a backdrop: the copies of each 3-D effect at
// their offsets, a turned caption, the opaque box, and the gradient through the label.
//
// Glyph shapes differ from one machine's fonts to another's, so the copies are found by
// comparison: a flat label with the same caption and font beside the styled one gives the
// text's own pixels, and each copy must show its colour at those pixels moved by its offset,
// wherever no copy drawn after it lands.
#include "installer/components/backdrop/cmp_Rotate3DLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/unit/installer/backdrop/PaintFixture.h"

namespace {

using LabelPaintTest = backdrop_test::PaintFixture;

constexpr COLORREF kTeal = RGB(0, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// One drawing of the caption: its colour and its offset from the text.
struct Copy {
  const char* what;
  COLORREF color;
  int dx, dy;
};

struct Area {
  int left, top, width, height;
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Checks, for the copies in drawing order (the text itself last, offset 0), that styled
// shows each copy where it must be seen, taking flat (the same label drawn flat, text only)
// for where the text's pixels are. Pixels the text covers only in part are left out.
void ExpectCopies(const e2e::Image& image, const Area& flat, const Area& styled,
                  const std::vector<Copy>& copies, COLORREF background) {
  auto flatAt = [&](int x, int y) {
    return flat.Contains(x, y) ? image.Pixel(flat.left + x, flat.top + y) : background;
  };
  const COLORREF text = copies.back().color;
  for (std::size_t k = 0; k < copies.size(); ++k) {
    const Copy& copy = copies[k];
    SCOPED_TRACE(copy.what);
    int checked = 0;
    int wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < flat.height; ++y) {
      for (int x = 0; x < flat.width; ++x) {
        if (flatAt(x, y) != text) continue;
        const int qx = x + copy.dx;
        const int qy = y + copy.dy;
        if (!styled.Contains(qx, qy)) continue;
        bool covered = false;
        for (std::size_t j = k + 1; j < copies.size(); ++j) {
          covered = covered || flatAt(qx - copies[j].dx, qy - copies[j].dy) != background;
        }
        if (covered) continue;
        ++checked;
        const COLORREF seen = image.Pixel(styled.left + qx, styled.top + qy);
        if (seen != copy.color && wrong++ == 0) {
          firstWrong =
              e2e::ColorText(seen) + " at (" + std::to_string(qx) + ", " + std::to_string(qy) + ")";
        }
      }
    }
    EXPECT_GE(checked, 10) << "too few places where the copy shows alone";
    EXPECT_EQ(wrong, 0) << "of " << checked << " places, first: " << firstWrong << " instead of "
                        << e2e::ColorText(copy.color);
  }
}

// The bounding box of the pixels in area that are not background.
RECT InkBox(const e2e::Image& image, const Area& area, COLORREF background) {
  RECT box{area.width, area.height, -1, -1};
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      if (image.Pixel(area.left + x, area.top + y) == background) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

// A backdrop of one plain colour, so that every pixel that is not teal belongs to a label.
TBackdrop* PlainBackdrop(TBackdrop* backdrop) {
  backdrop->SetStartColor(static_cast<TColor>(kTeal));
  backdrop->SetEndColor(static_cast<TColor>(kTeal));
  return backdrop;
}

TEST_F(LabelPaintTest, EachEffectDrawsItsCopiesAtTheirOffsets) {
  struct Case {
    const char* name;
    T3DEffectShort effect;
    TColor upperLeftShade;
    std::vector<Copy> copies;
    bool upperLeftShadeDrawn;
  };
  const Case cases[] = {
      // The setup window's banner: white text, black upper-left and grey lower-right shade.
      {"raised",
       A3dRaised,
       clBlack,
       {{"black upper-left shade", kBlack, -1, -1},
        {"grey lower-right shade", kGrey, 1, 1},
        {"white text", kWhite, 0, 0}},
       true},
      {"sunken",
       A3dResit,
       clBlack,
       {{"black upper-left shade", kBlack, 1, 1},
        {"grey lower-right shade", kGrey, -1, -1},
        {"white text", kWhite, 0, 0}},
       true},
      {"shadowed",
       A3dShadowed,
       clBlack,
       {{"grey shadow", kGrey, 5, -5}, {"white text", kWhite, 0, 0}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBackdrop* backdrop = PlainBackdrop(AddBackdrop(Bounds(0, 0, 800, 300)));
    const Area flat{20, 20, 300, 65};
    const Area styled{20, 150, 300, 65};
    TRotate3DLabel* reference =
        AddLabel(*backdrop, Bounds(flat.left, flat.top, flat.width, flat.height), "  kestrel");
    reference->LabelStyle()->SetAStyle3D(A3dNormal);
    TRotate3DLabel* label = AddLabel(
        *backdrop, Bounds(styled.left, styled.top, styled.width, styled.height), "  kestrel");
    label->LabelStyle()->SetAShadeLeftTop(c.upperLeftShade);
    label->LabelStyle()->SetAStyle3D(c.effect);
    const e2e::Image shown = Shown();
    ExpectCopies(shown, flat, styled, c.copies, kTeal);
    if (!c.upperLeftShadeDrawn) {
      EXPECT_EQ(e2e::CountPixels(shown, RECT{20, 150, 320, 215}, kBlack, 0), 0u);
    }
    FreeControl(label);
    FreeControl(reference);
    FreeControl(backdrop);
  }
}

TEST_F(LabelPaintTest, ShadowFollowsItsOffsets) {
  TBackdrop* backdrop = PlainBackdrop(AddBackdrop(Bounds(0, 0, 800, 300)));
  const Area flat{20, 20, 300, 65};
  const Area styled{20, 150, 300, 65};
  AddLabel(*backdrop, Bounds(flat.left, flat.top, flat.width, flat.height), "  kestrel")
      ->LabelStyle()
      ->SetAStyle3D(A3dNormal);
  TRotate3DLabel* label = AddLabel(
      *backdrop, Bounds(styled.left, styled.top, styled.width, styled.height), "  kestrel");
  label->LabelStyle()->SetAStyle3D(A3dShadowed);
  label->LabelStyle()->SetAShadeRightBottom(clRed);
  label->LabelStyle()->SetAHShadeOffSet(-3);
  label->LabelStyle()->SetAVShadeOffSet(4);
  ExpectCopies(Shown(), flat, styled,
               {{"red shadow", RGB(255, 0, 0), -3, 4}, {"white text", kWhite, 0, 0}}, kTeal);
}

// At 90 degrees the caption reads upwards (counter-clockwise): centred, through the middle
// of a tall label; left-aligned, from its left edge, where a caption turned the other way
// would fall outside the label.
TEST_F(LabelPaintTest, ACaptionTurnedAQuarterIsTallerThanWide) {
  struct Case {
    const char* name;
    TAlignment alignment;
    int inkMiddleX;  // where the middle of the caption's ink lies across the label
    int tolerance;
  };
  const Area area{40, 20, 120, 360};
  const Case cases[] = {
      {"centred", taCenter, area.width / 2, 12},
      {"left-aligned", taLeftJustify, 14, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBackdrop* backdrop = PlainBackdrop(AddBackdrop(Bounds(0, 0, 800, 400)));
    TRotate3DLabel* label =
        AddLabel(*backdrop, Bounds(area.left, area.top, area.width, area.height), "kestrel setup");
    label->SetAlignment(c.alignment);
    label->LabelStyle()->SetAStyle3D(A3dNormal);
    label->LabelStyle()->SetAngle(90);
    const RECT ink = InkBox(Shown(), area, kTeal);
    ASSERT_LT(ink.left, ink.right) << "nothing drawn";
    const LONG width = ink.right - ink.left;
    const LONG height = ink.bottom - ink.top;
    EXPECT_GT(height, 3 * width) << "ink " << width << " x " << height;
    EXPECT_NEAR((ink.top + ink.bottom) / 2, area.height / 2, 6);
    EXPECT_NEAR((ink.left + ink.right) / 2, c.inkMiddleX, c.tolerance);
    EXPECT_NEAR(label->CosAngle(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(label->SinAngle(), 1.0);
    FreeControl(label);
    FreeControl(backdrop);
  }
}

// The label paints nothing but its caption: the backdrop's bands show all around the text.
TEST_F(LabelPaintTest, GradientShowsThroughTheLabel) {
  TBackdrop* backdrop = AddBackdrop(Bounds(0, 0, 800, 256));  // a band on each line
  AddLabel(*backdrop, Bounds(0, 0, 800, 65), "  kestrel")->LabelStyle()->SetAShadeLeftTop(clBlack);
  const e2e::Image shown = Shown();
  for (int y = 0; y < 65; ++y) {
    SCOPED_TRACE(y);
    const COLORREF band = RGB(0, 0, 255 - y);
    ASSERT_TRUE(e2e::CompareRegion(shown, RECT{300, y, 800, y + 1}, band, 0).AllMatch())
        << e2e::CompareRegion(shown, RECT{300, y, 800, y + 1}, band, 0).Describe(band);
    ASSERT_EQ(shown.Pixel(0, y), band) << "the two leading blanks";
  }
  EXPECT_GT(e2e::CountPixels(shown, RECT{0, 0, 300, 65}, kWhite, 0), 50u);
  EXPECT_GT(e2e::CountPixels(shown, RECT{0, 0, 300, 65}, kGrey, 0), 10u);
  EXPECT_GT(e2e::CountPixels(shown, RECT{0, 0, 300, 65}, kBlack, 0), 10u);
}

// The setup window names its product in the banner once it is on the screen: the new
// caption shows without anything else asking for a repaint.
TEST_F(LabelPaintTest, ANewCaptionShowsAtOnce) {
  TBackdrop* backdrop = PlainBackdrop(AddBackdrop(Bounds(0, 0, 800, 300)));
  TRotate3DLabel* label = AddLabel(*backdrop, Bounds(20, 20, 400, 65), "");
  const RECT area{20, 20, 420, 85};
  ASSERT_EQ(e2e::CountPixels(Shown(), area, kWhite, 0), 0u);
  label->SetCaption("  kestrel");
  UpdateWindow(backdrop->Handle());
  Application->ProcessMessages();
  EXPECT_GT(e2e::CountPixels(e2e::CaptureClient(form_->Handle()), area, kWhite, 0), 50u);
}

// Opaque, the label fills the text's box, 10 pixels wider and 7 taller, behind its caption
// (a left-aligned caption too), and stays flat from then on.
TEST_F(LabelPaintTest, AnOpaqueLabelFillsTheCaptionsBoxAndTurnsFlat) {
  TBackdrop* backdrop = PlainBackdrop(AddBackdrop(Bounds(0, 0, 800, 300)));
  const Area area{20, 20, 400, 65};
  TRotate3DLabel* label =
      AddLabel(*backdrop, Bounds(area.left, area.top, area.width, area.height), "  kestrel");
  label->SetMyTransparent(false);
  label->SetColor(clRed);
  const e2e::Image shown = Shown();
  EXPECT_EQ(label->LabelStyle()->AStyle3D(), A3dNormal);
  EXPECT_EQ(e2e::CountPixels(shown, RECT{20, 20, 420, 85}, kGrey, 0), 0u);

  // The box in the label's coordinates, from the caption's size in the requested font.
  HDC screen = GetDC(nullptr);
  LOGFONTA requested = RotatedLogFont(*label->Font(), 0);
  HFONT font = CreateFontIndirectA(&requested);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE text{};
  GetTextExtentPoint32A(screen, "  kestrel", 9, &text);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  const int top = area.height / 2 - (text.cy + 7) / 2;
  const int bottom = area.height / 2 + (text.cy + 7) / 2;
  const int right = text.cx + 5;
  auto at = [&](int x, int y) { return shown.Pixel(area.left + x, area.top + y); };
  EXPECT_EQ(at(1, top + 1), RGB(255, 0, 0)) << "upper-left corner of the box";
  EXPECT_EQ(at(1, bottom - 1), RGB(255, 0, 0)) << "lower-left corner";
  EXPECT_EQ(at(right - 1, top + 1), RGB(255, 0, 0)) << "upper-right corner";
  EXPECT_EQ(at(1, top - 2), kTeal) << "above the box";
  EXPECT_EQ(at(1, bottom + 2), kTeal) << "below the box";
  EXPECT_EQ(at(right + 2, area.height / 2), kTeal) << "right of the box";
  EXPECT_EQ(at(area.width - 2, area.height / 2), kTeal);

  label->SetMyTransparent(true);
  const e2e::Image again = Shown();
  EXPECT_EQ(label->LabelStyle()->AStyle3D(), A3dNormal) << "flat for good";
  EXPECT_EQ(e2e::CountPixels(again, RECT{20, 20, 420, 85}, RGB(255, 0, 0), 0), 0u);
  EXPECT_EQ(e2e::CountPixels(again, RECT{20, 20, 420, 85}, kGrey, 0), 0u);
}

}  // namespace
