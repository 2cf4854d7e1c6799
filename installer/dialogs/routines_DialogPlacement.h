// Where setup's dialogs and wizard go on the screen: one of nine anchors (a 3 x 3 grid) with
// offsets from it. Pure, so the rule is tested natively; callers give the screen's size and the
// caption bar's height (GetSystemMetrics).
#pragma once

#include <cstdint>

#include "framework/Geometry.h"

// Values 0 to 2 are the centre row, 3 to 5 the bottom row, 6 to 8 the top row; 0, 3, 6 the
// left column, 1, 4, 7 the centre column, 2, 5, 8 the right column.
enum TTamberlyDialogPosition : std::uint8_t {
  tdpCenterLeft,
  tdpCenter,
  tdpCenterRight,
  tdpBottomLeft,
  tdpBottomCenter,
  tdpBottomRight,
  tdpTopLeft,
  tdpTopCenter,
  tdpTopRight,
};

// A dialog's placement settings, as the dialog components and managers hold them.
struct TDialogPlacement {
  TTamberlyDialogPosition Position = tdpCenter;
  std::int32_t RelativeLeftOffset = 0;
  std::int32_t RelativeTopOffset = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// The dialog's top-left corner on a screen of that size. Left: the left column is the left
// offset, the centre column the centred left (half the screen less half the dialog, rounded to
// the nearest integer with halves to the even one) plus the offset, the right column the screen
// width less the dialog's width and the offset. Top: the centre row is the centred top plus the
// top offset, the bottom row the screen height less the caption bar, the dialog's height and the
// offset, the top row the top offset. A position outside the grid is placed as tdpCenter;
// results beyond 32 bits are held at the nearest 32-bit value.
TPoint DialogTopLeft(const TDialogPlacement& dialog, TSize screen, std::int32_t captionHeight);
