// The slideshow's rules: picture order, wipe cycle and steps, picture box and interval.
#include "saver/SlideshowRules.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

namespace {

// Bit i of an effect mask stands for kEffectOrder[i] and is taken from header flag
// kEffectFlagOfBit[i], so the two tables must stay in the same order.
constexpr TWipeEffect kEffectOrder[] = {weWipeLeft, weWipeRight, weWipeUp, weWipeDown};
constexpr std::int32_t kEffectFlagOfBit[] = {efWipeLeft, efWipeRight, efWipeUp, efWipeDown};

// Divisors of the area for the screen widths that have their own.
struct TStepRule {
  std::int32_t width;
  std::int32_t across;
  std::int32_t down;
};
// WipeSteps uses these divisors only on an exact width match, otherwise kDefaultStepRule.
constexpr TStepRule kStepRules[] = {
    {640, 32, 24}, {800, 40, 30}, {1024, 32, 24}, {1152, 32, 24}, {1280, 32, 32}, {1600, 40, 40},
};
constexpr TStepRule kDefaultStepRule = {0, 32, 24};
// An area narrower than this gets fixed 4-pixel steps on both axes.
constexpr std::int32_t kNarrowArea = 200;
constexpr std::int32_t kNarrowStep = 4;

// One axis of the "Original" box: screen and picture extents, and the area's.
void OriginalAxis(std::int32_t screen, std::int32_t picture, std::int32_t extent, bool wideArea,
                  std::int32_t& from, std::int32_t& to) {
  // A zero or negative screen extent fills the whole area extent.
  if (screen <= 0) {
    from = 0;
    to = extent;
  } else if (picture >= screen && wideArea) {
    from = 0;
    to = screen;
  } else if (static_cast<double>(picture) / screen > 1.0) {
    from = 0;
    to = extent;
  } else {
    // Centres by margins in proportion: screen 1024, picture 512, extent 200 gives ratio 0.5, d
    // 50, box 50 to 150.
    const double ratio = static_cast<double>(picture) / screen;
    const auto d = static_cast<std::int32_t>((1.0 - ratio) * extent * 0.5);
    from = d;
    to = extent - d;
  }
}

}  // namespace

// Only the four wipe flags count, and each only when it equals kEffectOn exactly.
std::uint8_t GetEffectMask(const TPackageHeader& header) {
  std::uint8_t mask = 0;
  for (std::size_t bit = 0; bit < std::size(kEffectFlagOfBit); ++bit)
    if (header.EffectFlags[kEffectFlagOfBit[bit]] == kEffectOn)
      mask = static_cast<std::uint8_t>(mask | (1u << bit));
  return mask;
}

// Cycles through the enabled effects in kEffectOrder. Mask 0b0101 enables left and up; counter 3
// gives position 1, up, and leaves the counter at 0. The counter is reduced modulo count first, so
// a changed mask or a negative counter still indexes inside enabled.
TWipeEffect NextEffect(std::uint8_t effectMask, std::int32_t& effectCounter) {
  TWipeEffect enabled[std::size(kEffectOrder)];
  std::int32_t count = 0;
  for (std::size_t bit = 0; bit < std::size(kEffectOrder); ++bit)
    if (effectMask & (1u << bit)) enabled[count++] = kEffectOrder[bit];
  if (count == 0) return weWipeLeft;
  std::int32_t position = effectCounter % count;
  if (position < 0) position += count;
  effectCounter = (position + 1) % count;
  return enabled[position];
}

// The engine is shared, so every copy of the returned function draws from one sequence.
TRandomBelow MakeClockRandom() {
  const auto seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  auto engine =
      std::make_shared<std::mt19937>(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
  return [engine](std::int32_t n) {
    if (n <= 1) return 0;
    std::uniform_int_distribution<std::int32_t> pick(0, n - 1);
    return pick(*engine);
  };
}

TPictureOrder::TPictureOrder(std::int32_t pictureCount, bool sequential, TRandomBelow random)
    : count_(pictureCount < 0 ? 0 : pictureCount),
      sequential_(sequential),
      random_(std::move(random)) {}

// Folds any value from the source into 0 to n-1, negatives included; without a source it always
// gives 0.
std::int32_t TPictureOrder::Pick(std::int32_t n) {
  if (n <= 1 || !random_) return 0;
  std::int32_t value = random_(n) % n;
  if (value < 0) value += n;
  return value;
}

std::optional<std::int32_t> TPictureOrder::NextPicture() {
  if (count_ == 0) return std::nullopt;
  // Shuffled order draws without replacement and refills once every index has been drawn.
  if (bag_.empty()) {
    bag_.reserve(static_cast<std::size_t>(count_));
    for (std::int32_t i = 0; i < count_; ++i) bag_.push_back(i);
  }
  std::int32_t index;
  if (sequential_) {
    index = first_ || current_ + 1 >= count_ ? 0 : current_ + 1;
  } else {
    const auto size = static_cast<std::int32_t>(bag_.size());
    std::int32_t position;
    std::int32_t excluded = -1;
    // current_ is only still in the bag right after a refill, so only the first draw of a new
    // round avoids repeating the last picture. Count 3, last 2: Pick(2) chooses 0 or 1.
    if (!first_ && count_ != 1) {
      for (std::int32_t p = 0; p < size; ++p)
        if (bag_[p] == current_) excluded = p;
    }
    if (excluded < 0) {
      position = Pick(size);
    } else {
      // Uniform over the other positions: the same choice as picking again until it differs,
      // but bounded whatever the random source does.
      position = Pick(size - 1);
      if (position >= excluded) ++position;
    }
    index = bag_[static_cast<std::size_t>(position)];
    bag_.erase(bag_.begin() + position);
  }
  first_ = false;
  current_ = index;
  return index;
}

TWipeSteps WipeSteps(std::int32_t width, std::int32_t right, std::int32_t bottom) {
  if (right < kNarrowArea) return TWipeSteps{kNarrowStep, kNarrowStep};
  TStepRule rule = kDefaultStepRule;
  for (const TStepRule& r : kStepRules)
    if (r.width == width) rule = r;
  TWipeSteps steps;
  // Width 1024, right 1024 and bottom 768 give steps of 32 and 32; each step is at least 1.
  steps.m = std::max<std::int32_t>(1, right / rule.across);
  steps.o = std::max<std::int32_t>(1, bottom / rule.down);
  return steps;
}

std::int32_t WipeLastStep(TWipeEffect effect, std::int32_t right, std::int32_t bottom,
                          const TWipeSteps& steps) {
  const bool across = effect == weWipeLeft || effect == weWipeRight;
  const std::int32_t extent = across ? right : bottom;
  const std::int32_t step = std::max<std::int32_t>(1, across ? steps.m : steps.o);
  // Right 1024 with step 32 gives 32 steps.
  return extent <= 0 ? 0 : extent / step;
}

TRect WipeRect(TWipeEffect effect, std::int32_t u, std::int32_t right, std::int32_t bottom,
               const TWipeSteps& steps) {
  // Each rectangle grows from the named effect's edge, with u clamped to 0 to the last step.
  u = std::clamp(u, 0, WipeLastStep(effect, right, bottom, steps));
  switch (effect) {
    case weWipeRight:
      return Rect(right - steps.m * u, 0, right, bottom);
    case weWipeUp:
      return Rect(0, bottom - steps.o * u, right, bottom);
    case weWipeDown:
      return Rect(0, 0, right, steps.o * u);
    case weWipeLeft:
    default:
      return Rect(0, 0, steps.m * u, bottom);
  }
}

TRect PictureBox(std::int32_t imageSize, TSize screen, TSize picture, std::int32_t width,
                 std::int32_t height, const TRect& area) {
  if (imageSize != kImageSizeOriginal) return area;
  // Both axes ask whether the area is as wide as a screen, as the original rule does.
  const bool wideArea = width >= 300;
  TRect box;
  OriginalAxis(screen.cx, picture.cx, width, wideArea, box.Left, box.Right);
  OriginalAxis(screen.cy, picture.cy, height, wideArea, box.Top, box.Bottom);
  return box;
}

std::uint32_t IntervalMilliseconds(std::int32_t intervalSeconds) {
  // Clamped before multiplying, so a negative interval gives 0 and the product stays inside 32
  // bits.
  const std::int32_t seconds = std::clamp<std::int32_t>(intervalSeconds, 0, kMaxIntervalSeconds);
  return static_cast<std::uint32_t>(seconds) * 1000u;
}
