// The placement rule of setup's dialogs: the nine anchors with their offsets, the centring's
// rounding of halves to the even neighbour, and values at the ends of the range.
#include "installer/dialogs/routines_DialogPlacement.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Caption bar height used in the bottom anchors. A bottom edge sits this far above the screen's
// bottom edge.
constexpr std::int32_t kCaption = 19;

// Left and top offsets are added, right and bottom offsets subtracted. For example, right is
// 800-474-10 = 316 and bottom is 600-19-146-20 = 415.
TEST(DialogPlacement, EachAnchorOfTheGridWithItsOffsets) {
  // 474 x 146 on 800 x 600: centred left 163, centred top 227; offsets 10 and 20.
  const struct {
    TTamberlyDialogPosition position;
    TPoint topLeft;
  } cases[] = {
      {tdpCenterLeft, {10, 247}}, {tdpCenter, {173, 247}},       {tdpCenterRight, {316, 247}},
      {tdpBottomLeft, {10, 415}}, {tdpBottomCenter, {173, 415}}, {tdpBottomRight, {316, 415}},
      {tdpTopLeft, {10, 20}},     {tdpTopCenter, {173, 20}},     {tdpTopRight, {316, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.position));
    const TDialogPlacement dialog{c.position, 10, 20, 474, 146};
    EXPECT_EQ(DialogTopLeft(dialog, TSize{800, 600}, kCaption), c.topLeft);
  }
}

TEST(DialogPlacement, TheCopyProgressDialogAndTheScreensCorners) {
  // Bottom centre with a top offset of 30 gives top 600-19-146-30 = 405.
  EXPECT_EQ(DialogTopLeft({tdpBottomCenter, 0, 30, 474, 146}, TSize{800, 600}, kCaption),
            (TPoint{163, 405}));
  EXPECT_EQ(DialogTopLeft({tdpTopLeft, 0, 0, 478, 395}, TSize{1024, 768}, kCaption),
            (TPoint{0, 0}));
  // The right edge on the screen's, the bottom edge one caption bar above the screen's.
  const TPoint corner = DialogTopLeft({tdpBottomRight, 0, 0, 478, 395}, TSize{1024, 768}, kCaption);
  EXPECT_EQ(corner.X + 478, 1024);
  EXPECT_EQ(corner.Y + 395, 768 - kCaption);
  EXPECT_EQ(DialogTopLeft({tdpTopLeft, -5, -7, 478, 395}, TSize{1024, 768}, kCaption),
            (TPoint{-5, -7}));
}

// The start is half of screen minus size, with .5 rounded to the even neighbour. For example,
// 801-474 = 327 gives 163.5, which rounds to 164, and 800-475 = 325 gives 162.5, which rounds to
// 162. Negative halves do the same: -163.5 gives -164 and -0.5 gives 0.
TEST(DialogPlacement, CentringRoundsHalvesToTheEvenNeighbour) {
  const struct {
    std::int32_t screen;
    std::int32_t size;
    std::int32_t start;
  } cases[] = {
      {800, 474, 163},  {801, 474, 164},  {803, 474, 164}, {800, 475, 162}, {800, 477, 162},
      {474, 801, -164}, {474, 803, -164}, {100, 101, 0},   {100, 103, -2},  {100, 105, -2},
      {0, 0, 0},        {1, 0, 0},        {3, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen) + " / " + std::to_string(c.size));
    // The same rule is checked on the X axis with tdpCenter and on the Y axis with tdpCenterLeft.
    EXPECT_EQ(DialogTopLeft({tdpCenter, 0, 0, c.size, 10}, TSize{c.screen, 10}, kCaption).X,
              c.start);
    EXPECT_EQ(DialogTopLeft({tdpCenterLeft, 0, 0, 10, c.size}, TSize{10, c.screen}, kCaption).Y,
              c.start);
  }
}

// A position value outside the nine anchors falls back to centring with both offsets added, giving
// (173, 247).
TEST(DialogPlacement, APositionOffTheGridIsCentredAndExtremesAreHeld) {
  const auto offGrid = static_cast<TTamberlyDialogPosition>(9);
  EXPECT_EQ(DialogTopLeft({offGrid, 10, 20, 474, 146}, TSize{800, 600}, kCaption),
            (TPoint{173, 247}));
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The results here fall outside the 32-bit range, and each is expected to be held at the nearest
  // end of the range instead of wrapping.
  EXPECT_EQ(DialogTopLeft({tdpTopRight, 0, 0, kMin, 0}, TSize{800, 600}, kCaption).X, kMax);
  EXPECT_EQ(DialogTopLeft({tdpCenter, kMax, kMax, 0, 0}, TSize{800, 600}, kCaption),
            (TPoint{kMax, kMax}));
  EXPECT_EQ(DialogTopLeft({tdpBottomLeft, kMin, kMax, 0, kMax}, TSize{800, 600}, kCaption),
            (TPoint{kMin, kMin}));
}

}  // namespace
