// The slideshow's rules that need no window: which picture and which wipe come next, the wipe
// steps, where a picture is drawn and how long it stays.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "framework/Geometry.h"
#include "saver/PackageFile.h"

// The transition that brings a later picture onto the screen.
enum TWipeEffect : std::int32_t {
  weWipeLeft = 1,   // the revealed part grows from the left edge
  weWipeRight = 2,  // from the right edge
  weWipeUp = 3,     // from the bottom edge upwards
  weWipeDown = 4,   // from the top edge downwards
};

// Bit 0 WipeLeft, bit 1 WipeRight, bit 2 WipeUp, bit 3 WipeDown, each set when the header's
// flag is exactly 1; no other effect flag is consulted.
std::uint8_t GetEffectMask(const TPackageHeader& header);

// The next wipe of the cycle of enabled effects (left, right, up, down), advancing
// effectCounter and wrapping after the last enabled one. A mask without any of the four bits
// gives weWipeLeft every time. Any counter value is accepted.
TWipeEffect NextEffect(std::uint8_t effectMask, std::int32_t& effectCounter);

// A source of random numbers: a value in [0, n) for n >= 1. Values outside are reduced into
// the range, so a faulty source can never index outside the picture bag.
using TRandomBelow = std::function<std::int32_t(std::int32_t n)>;

// A random source seeded once from the clock, for one thread's lifetime.
TRandomBelow MakeClockRandom();

// The order of the pictures: in stored order, or in shuffled rounds that show every picture
// once and never begin with the picture that ended the previous round.
class TPictureOrder {
 public:
  // A negative count is taken as 0.
  TPictureOrder(std::int32_t pictureCount, bool sequential, TRandomBelow random);

  // The index of the next picture, which becomes the current one; none when the package holds
  // no picture.
  std::optional<std::int32_t> NextPicture();
  // The picture picked last; -1 before the first.
  std::int32_t CurrentPicture() const { return current_; }
  // The pictures not yet shown in the current shuffled round.
  const std::vector<std::int32_t>& Bag() const { return bag_; }

 private:
  std::int32_t Pick(std::int32_t n);

  std::int32_t count_;
  bool sequential_;
  TRandomBelow random_;
  bool first_ = true;
  std::int32_t current_ = -1;
  std::vector<std::int32_t> bag_;
};

// Widths in pixels of one wipe step: m across, o down. Both are always at least 1.
struct TWipeSteps {
  std::int32_t m = 1;
  std::int32_t o = 1;
};

// The steps for a thread of width W over an area reaching to right and bottom. The usual
// screen widths have their own divisors; any other width uses right / 32 and bottom / 24;
// an area narrower than 200 pixels steps by 4 pixels.
TWipeSteps WipeSteps(std::int32_t width, std::int32_t right, std::int32_t bottom);

// The last step number of a wipe (steps run from 0 up to and including it): right / m for the
// horizontal wipes, bottom / o for the vertical ones; 0 for an empty area.
std::int32_t WipeLastStep(TWipeEffect effect, std::int32_t right, std::int32_t bottom,
                          const TWipeSteps& steps);

// The part of the new picture revealed at step u (the whole revealed part, not only the new
// strip); step 0 gives an empty rectangle, and a step beyond the last gives the last one's.
TRect WipeRect(TWipeEffect effect, std::int32_t u, std::int32_t right, std::int32_t bottom,
               const TWipeSteps& steps);

// Where a picture is drawn on the off-screen image. With ImageSize "Original" (1) each axis
// is decided on its own: a picture smaller than the screen is shrunk by the area's ratio to
// the screen and centred (on the full screen it keeps its size), one as large as the screen
// fills the screen's extent (areas of width >= 300) or the area; any other ImageSize ("Fit to
// screen") gives the whole area. A screen size of 0 or less gives the area's extent.
TRect PictureBox(std::int32_t imageSize, TSize screen, TSize picture, std::int32_t width,
                 std::int32_t height, const TRect& area);

// Longest pause after a picture: one day. Longer intervals, never written by the settings,
// are cut to it; it keeps the milliseconds well inside 32 bits.
constexpr std::int32_t kMaxIntervalSeconds = 24 * 60 * 60;

// The pause after a picture in milliseconds: IntervalSeconds clamped to 0 ..
// kMaxIntervalSeconds (a negative value gives no pause), times 1000.
std::uint32_t IntervalMilliseconds(std::int32_t intervalSeconds);
