// The placement rule of setup's dialogs.
#include "installer/dialogs/routines_DialogPlacement.h"

#include <algorithm>
#include <limits>

namespace {

// (screen - size) / 2 to the nearest integer, a half going to the even neighbour.
std::int64_t CentredStart(std::int64_t screen, std::int64_t size) {
  const std::int64_t twice = screen - size;
  std::int64_t half = twice / 2;          // rounds towards zero
  if (twice % 2 != 0 && half % 2 != 0) {  // exactly between half and its neighbour away from 0
    half += twice > 0 ? 1 : -1;
  }
  return half;
}

std::int32_t Held(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TPoint DialogTopLeft(const TDialogPlacement& dialog, TSize screen, std::int32_t captionHeight) {
  const int position = dialog.Position <= tdpTopRight ? dialog.Position : tdpCenter;
  const int row = position / 3;     // 0 centre, 1 bottom, 2 top
  const int column = position % 3;  // 0 left, 1 centre, 2 right
  const std::int64_t leftOffset = dialog.RelativeLeftOffset;
  const std::int64_t topOffset = dialog.RelativeTopOffset;

  std::int64_t left;
  switch (column) {
    case 0:
      left = leftOffset;
      break;
    case 1:
      left = CentredStart(screen.cx, dialog.Width) + leftOffset;
      break;
    default:
      left = std::int64_t{screen.cx} - dialog.Width - leftOffset;
      break;
  }
  std::int64_t top;
  switch (row) {
    case 0:
      top = CentredStart(screen.cy, dialog.Height) + topOffset;
      break;
    case 1:
      top = std::int64_t{screen.cy} - captionHeight - dialog.Height - topOffset;
      break;
    default:
      top = topOffset;
      break;
  }
  return TPoint{Held(left), Held(top)};
}
