// The slideshow's rules: picture order, wipe cycle and steps, picture box and interval.
#include "saver/SlideshowRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

// A random source that answers from a script, then repeats its last answer; it records the
// ranges it was asked for.
struct ScriptedRandom {
  // Answers are handed out in order; once they run out, the last one repeats.
  std::vector<std::int32_t> answers;
  std::size_t next = 0;
  // Every range n the source was asked about, in call order, so tests can count the draws and see
  // how many pictures each one spanned.
  std::vector<std::int32_t> asked{};

  TRandomBelow Source() {
    // The lambda captures this, so the ScriptedRandom must outlive the TPictureOrder holding the
    // source; each test declares it first, so it is destroyed last.
    return [this](std::int32_t n) {
      asked.push_back(n);
      if (answers.empty()) return 0;
      // The index is clamped to the last answer: {3, 2, 1} yields 3, 2, 1, 1, 1.
      const std::int32_t a = answers[std::min(next, answers.size() - 1)];
      ++next;
      return a;
    };
  }
};

std::vector<std::int32_t> Picks(TPictureOrder& order, int n) {
  std::vector<std::int32_t> result;
  // -99 marks an empty pick and cannot be confused with a picture index.
  for (int i = 0; i < n; ++i) result.push_back(order.NextPicture().value_or(-99));
  return result;
}

TPackageHeader HeaderWith(std::initializer_list<std::pair<TEffectFlag, std::int32_t>> flags) {
  TPackageHeader header;
  // Only the listed flags are set; the rest keep the header's defaults.
  for (const auto& [flag, value] : flags) header.EffectFlags[flag] = value;
  return header;
}

// Bits are left 0x1, right 0x2, up 0x4, down 0x8; the 0x101 case shows the whole value is compared
// with 1, not just its low byte.
TEST(SlideshowEffects, MaskTakesOnlyTheFourWipeFlagsSetToExactlyOne) {
  struct Case {
    const char* name;
    TPackageHeader header;
    std::uint8_t mask;
  } cases[] = {
      {"none", TPackageHeader{}, 0},
      {"left", HeaderWith({{efWipeLeft, 1}}), 0x1},
      {"right", HeaderWith({{efWipeRight, 1}}), 0x2},
      {"up", HeaderWith({{efWipeUp, 1}}), 0x4},
      {"down", HeaderWith({{efWipeDown, 1}}), 0x8},
      {"all four", HeaderWith({{efWipeLeft, 1}, {efWipeRight, 1}, {efWipeUp, 1}, {efWipeDown, 1}}),
       0xF},
      {"values other than 1 are off",
       HeaderWith({{efWipeLeft, 2}, {efWipeRight, -1}, {efWipeUp, 256}, {efWipeDown, 0x101}}), 0},
      {"other effects ignored",
       HeaderWith({{efBlindHorizental, 1}, {efSlideLeft, 1}, {efZoomIn, 1}, {efWipeDown, 1}}), 0x8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetEffectMask(c.header), c.mask);
  }
}

// Enabled wipes come in the order left, right, up, down: 0x9 is left plus down, and 0xF4 has only
// up in its low four bits, so higher bits are ignored; with no wipe enabled the result is always
// left.
TEST(SlideshowEffects, CycleRunsThroughTheEnabledWipesAndWraps) {
  struct Case {
    const char* name;
    std::uint8_t mask;
    std::vector<TWipeEffect> expected;
  } cases[] = {
      {"all four", 0xF, {weWipeLeft, weWipeRight, weWipeUp, weWipeDown, weWipeLeft, weWipeRight}},
      {"up and down", 0xC, {weWipeUp, weWipeDown, weWipeUp, weWipeDown}},
      {"right only", 0x2, {weWipeRight, weWipeRight, weWipeRight}},
      {"left and down", 0x9, {weWipeLeft, weWipeDown, weWipeLeft}},
      {"none: always left", 0x0, {weWipeLeft, weWipeLeft, weWipeLeft}},
      {"high bits ignored", 0xF4, {weWipeUp, weWipeUp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t counter = 0;
    std::vector<TWipeEffect> got;
    // counter is shared across calls, and NextEffect advances it on each call.
    for (std::size_t i = 0; i < c.expected.size(); ++i) got.push_back(NextEffect(c.mask, counter));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(SlideshowEffects, AnyCounterValueStaysInsideTheCycle) {
  // Starting values outside the cycle, INT_MIN and INT_MAX included, must still give one of the
  // two enabled wipes (0x5 is left plus up) and leave counter at 0 or 1.
  for (std::int32_t start : {-7, -1, 5, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(start);
    std::int32_t counter = start;
    for (int i = 0; i < 6; ++i) {
      const TWipeEffect e = NextEffect(0x5, counter);
      EXPECT_TRUE(e == weWipeLeft || e == weWipeUp);
      EXPECT_GE(counter, 0);
      EXPECT_LT(counter, 2);
    }
  }
}

TEST(SlideshowPictures, SequentialRunsInStoredOrderAndWraps) {
  ScriptedRandom random{{3, 2, 1}};
  TPictureOrder order(4, true, random.Source());
  // -1 before the first pick means no picture has been shown yet.
  EXPECT_EQ(order.CurrentPicture(), -1);
  EXPECT_EQ(Picks(order, 9), (std::vector<std::int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
  EXPECT_TRUE(random.asked.empty()) << "sequential order draws no random numbers";
}

TEST(SlideshowPictures, OnePictureRepeatsInBothModes) {
  for (bool sequential : {true, false}) {
    SCOPED_TRACE(sequential ? "sequential" : "shuffled");
    ScriptedRandom random{{0}};
    // A shuffled order of one must still return picture 0 each time, even though it was the
    // picture just shown.
    TPictureOrder order(1, sequential, random.Source());
    EXPECT_EQ(Picks(order, 5), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
  }
}

TEST(SlideshowPictures, NoPicturesGiveNone) {
  // Zero and negative counts give no picture in either mode, on every call.
  for (std::int32_t count : {0, -3}) {
    for (bool sequential : {true, false}) {
      SCOPED_TRACE(std::to_string(count) + (sequential ? " sequential" : " shuffled"));
      ScriptedRandom random;
      TPictureOrder order(count, sequential, random.Source());
      EXPECT_FALSE(order.NextPicture().has_value());
      EXPECT_FALSE(order.NextPicture().has_value());
    }
  }
}

TEST(SlideshowPictures, ShuffledPicksTakePositionsFromTheBag) {
  // Bag 0..4: position 2 gives 2 (bag 0 1 3 4), position 3 gives 4 (bag 0 1 3), then 0,
  // then 3, then the last one left, 1, without asking the source.
  ScriptedRandom random{{2, 3, 0, 1}};
  TPictureOrder order(5, false, random.Source());
  EXPECT_EQ(Picks(order, 5), (std::vector<std::int32_t>{2, 4, 0, 3, 1}));
  // Each draw spans the pictures left, 5, 4, 3, 2; the last picture is taken without a draw, so
  // there is no request for 1.
  EXPECT_EQ(random.asked, (std::vector<std::int32_t>{5, 4, 3, 2}));
  EXPECT_TRUE(order.Bag().empty());
}

TEST(SlideshowPictures, ShuffledRoundNeverStartsWithThePictureThatEndedTheLast) {
  // Round one ends with 1; the new round's source answers position 1 (holding 1), which
  // must not be shown twice in a row.
  struct Case {
    const char* name;
    std::vector<std::int32_t> answers;
    // The third answer decides: 0 lies below the excluded position 1 and is taken as it is, while
    // 1 lands on it and moves on to position 2.
    std::int32_t firstOfRoundTwo;
  } cases[] = {
      // Round one: 0, 2, then 1 (the last one left, no answer used). Round two picks among
      // positions {0, 2} (indexes 0 and 2).
      {"answer below the excluded position", {0, 1, 0}, 0},
      {"answer at the excluded position moves past it", {0, 1, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRandom random{c.answers};
    TPictureOrder order(3, false, random.Source());
    // Answers 0 and 1 take 0 from {0, 1, 2}, then position 1 of {1, 2}, which is 2, leaving 1 for
    // the last pick.
    EXPECT_EQ(Picks(order, 3), (std::vector<std::int32_t>{0, 2, 1}));
    EXPECT_EQ(order.NextPicture(), c.firstOfRoundTwo);
    // All three pictures are back, yet the draw spans 2, because the one that ended round one is
    // left out.
    EXPECT_EQ(random.asked.back(), 2) << "chosen among the two other pictures";
  }
}

TEST(SlideshowPictures, TwoShuffledPicturesStrictlyAlternate) {
  for (std::int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    ScriptedRandom random{{answer}};
    // Each round's first pick must avoid the picture shown last, so two pictures alternate
    // whatever the source answers.
    TPictureOrder order(2, false, random.Source());
    const auto picks = Picks(order, 12);
    for (std::size_t i = 1; i < picks.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NE(picks[i], picks[i - 1]);
    }
  }
}

TEST(SlideshowPictures, EveryShuffledRoundShowsEachPictureOnceWithTheClockSource) {
  // With the clock source the order is not scripted, so only invariants are checked: each of 50
  // rounds of 7 is a permutation that never opens with the previous round's last picture; last
  // starts at -1, so the first round is unconstrained.
  TPictureOrder order(7, false, MakeClockRandom());
  std::int32_t last = -1;
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 7; ++i) {
      const std::int32_t index = order.NextPicture().value();
      if (i == 0) {
        EXPECT_NE(index, last);
      }
      EXPECT_TRUE(seen.insert(index).second) << index << " shown twice in a round";
      last = index;
    }
    EXPECT_EQ(seen.size(), 7u);
  }
}

TEST(SlideshowPictures, AFaultyRandomSourceCannotIndexOutsideTheBag) {
  // Answers below 0 or at or above the range asked are brought back inside the bag: four picks
  // still show each of 0 to 3 once.
  for (std::int32_t answer : {-1, 7, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(answer);
    ScriptedRandom random{{answer}};
    TPictureOrder order(4, false, random.Source());
    std::set<std::int32_t> seen;
    for (int i = 0; i < 4; ++i) seen.insert(order.NextPicture().value());
    EXPECT_EQ(seen, (std::set<std::int32_t>{0, 1, 2, 3}));
  }
}

TEST(SlideshowWipes, StepsFollowTheTableOfScreenWidths) {
  struct Case {
    // m and o are the steps across and down; lastAcross and lastDown are right / m and bottom / o,
    // e.g. 1280 / 40 = 32 and 1024 / 32 = 32.
    std::int32_t width, right, bottom, m, o, lastAcross, lastDown;
  } cases[] = {
      {640, 640, 480, 20, 20, 32, 24},    {800, 800, 600, 20, 20, 40, 30},
      {1024, 1024, 768, 32, 32, 32, 24},  {1152, 1152, 864, 36, 36, 32, 24},
      {1280, 1280, 1024, 40, 32, 32, 32}, {1600, 1600, 1200, 40, 30, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.bottom));
    const TWipeSteps s = WipeSteps(c.width, c.right, c.bottom);
    EXPECT_EQ(s.m, c.m);
    EXPECT_EQ(s.o, c.o);
    EXPECT_EQ(WipeLastStep(weWipeLeft, c.right, c.bottom, s), c.lastAcross);
    EXPECT_EQ(WipeLastStep(weWipeRight, c.right, c.bottom, s), c.lastAcross);
    EXPECT_EQ(WipeLastStep(weWipeUp, c.right, c.bottom, s), c.lastDown);
    EXPECT_EQ(WipeLastStep(weWipeDown, c.right, c.bottom, s), c.lastDown);
  }
}

TEST(SlideshowWipes, OtherWidthsAndTinyAreasStillStepByAtLeastOnePixel) {
  struct Case {
    const char* name;
    // The expected values fit right / 32 and bottom / 24 rounded down, e.g. 1366 / 32 = 42 and 768
    // / 24 = 32, with 10 / 24 = 0 raised to 1; areas narrower than 200 take 4 and 4, judged on
    // right rather than width, as the 150-wide case shows.
    std::int32_t width, right, bottom, m, o;
  } cases[] = {
      {"wide screen", 1920, 1920, 1080, 60, 45},
      {"odd width", 1366, 1366, 768, 42, 32},
      {"preview narrower than 200", 152, 152, 112, 4, 4},
      {"narrow even if the width is in the table", 1024, 150, 768, 4, 4},
      {"one pixel narrower than the bound", 199, 199, 120, 4, 4},
      {"exactly as wide as the bound takes the rule's steps", 200, 200, 120, 6, 5},
      {"empty area", 0, 0, 0, 4, 4},
      {"very flat area", 1024, 1024, 10, 32, 1},
      {"area grown past the width", 640, 1024, 768, 32, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TWipeSteps s = WipeSteps(c.width, c.right, c.bottom);
    EXPECT_EQ(s.m, c.m);
    EXPECT_EQ(s.o, c.o);
    // Whatever the steps, the last step down must not be negative.
    EXPECT_GE(WipeLastStep(weWipeDown, c.right, c.bottom, s), 0);
  }
}

TEST(SlideshowWipes, EachStepRevealsTheWholePartFromItsEdge) {
  // Equal steps, and steps down larger than across: each effect moves by its own axis's step.
  const TWipeSteps even{20, 20}, uneven{20, 30};
  // Left and right wipes move by m, up and down by o: with uneven steps, up at step 4 starts at
  // 480 - 4 * 30 = 360, and right at step 3 at 640 - 3 * 20 = 580; steps past the last give the
  // whole area.
  struct Case {
    TWipeSteps steps;
    TWipeEffect effect;
    std::int32_t u;
    TRect rect;
  } cases[] = {
      {even, weWipeLeft, 0, Rect(0, 0, 0, 480)},
      {even, weWipeLeft, 5, Rect(0, 0, 100, 480)},
      {even, weWipeLeft, 32, Rect(0, 0, 640, 480)},
      {even, weWipeRight, 0, Rect(640, 0, 640, 480)},
      {even, weWipeRight, 3, Rect(580, 0, 640, 480)},
      {even, weWipeRight, 32, Rect(0, 0, 640, 480)},
      {even, weWipeUp, 0, Rect(0, 480, 640, 480)},
      {even, weWipeUp, 4, Rect(0, 400, 640, 480)},
      {even, weWipeUp, 24, Rect(0, 0, 640, 480)},
      {even, weWipeDown, 0, Rect(0, 0, 640, 0)},
      {even, weWipeDown, 2, Rect(0, 0, 640, 40)},
      {even, weWipeDown, 24, Rect(0, 0, 640, 480)},
      {even, weWipeDown, 99, Rect(0, 0, 640, 480)},  // beyond the last step: the last step's part
      {uneven, weWipeLeft, 5, Rect(0, 0, 100, 480)},
      {uneven, weWipeLeft, 32, Rect(0, 0, 640, 480)},
      {uneven, weWipeRight, 3, Rect(580, 0, 640, 480)},
      {uneven, weWipeRight, 32, Rect(0, 0, 640, 480)},
      {uneven, weWipeUp, 4, Rect(0, 360, 640, 480)},
      {uneven, weWipeUp, 16, Rect(0, 0, 640, 480)},
      {uneven, weWipeDown, 2, Rect(0, 0, 640, 60)},
      {uneven, weWipeDown, 16, Rect(0, 0, 640, 480)},
      {uneven, weWipeDown, 24, Rect(0, 0, 640, 480)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.effect) + " step " + std::to_string(c.u) + " of " +
                 std::to_string(c.steps.m) + " x " + std::to_string(c.steps.o));
    EXPECT_EQ(WipeRect(c.effect, c.u, 640, 480, c.steps), c.rect);
  }
}

TEST(SlideshowWipes, AnAreaNotAMultipleOfTheStepEndsAtTheLargestMultiple) {
  // 1030 / 32 gives 32 steps covering 1024 pixels, so a left wipe ends 6 short of the right edge
  // and a right wipe ends at 6; 24 * 32 = 768 leaves 2 rows at the top for an up wipe.
  const TWipeSteps s = WipeSteps(1024, 1030, 770);  // 32 x 32
  EXPECT_EQ(WipeLastStep(weWipeLeft, 1030, 770, s), 32);
  EXPECT_EQ(WipeRect(weWipeLeft, 32, 1030, 770, s), Rect(0, 0, 1024, 770));
  EXPECT_EQ(WipeRect(weWipeRight, 32, 1030, 770, s), Rect(6, 0, 1030, 770));
  EXPECT_EQ(WipeRect(weWipeUp, 24, 1030, 770, s), Rect(0, 2, 1030, 770));
}

TEST(SlideshowPictureBox, OriginalSizeFollowsTheScreenAndTheArea) {
  const TSize screen{1024, 768};
  struct Case {
    const char* name;
    TSize picture;
    std::int32_t width, height;
    // Boxes are centred in width by height, e.g. (1024 - 640) / 2 = 192; in the preview the
    // picture is scaled by the area's share of the screen: 512 * 152 / 1024 = 76 wide, placed at
    // (152 - 76) / 2 = 38.
    TRect box;
  } cases[] = {
      {"smaller picture keeps its size, centred", {640, 480}, 1024, 768, Rect(192, 144, 832, 624)},
      {"as large as the screen", {1024, 768}, 1024, 768, Rect(0, 0, 1024, 768)},
      {"larger than the screen is squeezed to it", {2000, 1500}, 1024, 768, Rect(0, 0, 1024, 768)},
      {"each axis on its own", {2000, 384}, 1024, 768, Rect(0, 192, 1024, 576)},
      {"preview shrinks by the area's ratio", {512, 384}, 152, 112, Rect(38, 28, 114, 84)},
      {"preview: larger than the screen fills the area",
       {2048, 1536},
       152,
       112,
       Rect(0, 0, 152, 112)},
      {"preview: exactly the screen fills the area", {1024, 768}, 152, 112, Rect(0, 0, 152, 112)},
      {"vertical axis asks about the width too", {100, 1000}, 400, 100, Rect(180, 0, 220, 768)},
      // Wide means 300 pixels or more: there a picture as large as the screen keeps the
      // screen's extent (its top left part shows), below it fills the area.
      {"an area 300 wide counts as wide", {1024, 768}, 300, 225, Rect(0, 0, 1024, 768)},
      {"an area 299 wide does not", {1024, 768}, 299, 224, Rect(0, 0, 299, 224)},
      {"empty picture", {0, 0}, 1024, 768, Rect(512, 384, 512, 384)},
  };
  const TRect area = Rect(0, 0, 1024, 768);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PictureBox(kImageSizeOriginal, screen, c.picture, c.width, c.height, area), c.box);
  }
}

TEST(SlideshowPictureBox, FitToScreenStretchesOverTheWholeArea) {
  const TRect area = Rect(0, 0, 1280, 1024);
  // Each of 0, 2 and -1 gives the whole area, whatever the picture's size.
  for (std::int32_t imageSize : {0, 2, -1}) {
    SCOPED_TRACE(imageSize);
    EXPECT_EQ(PictureBox(imageSize, {1024, 768}, {320, 200}, 1024, 768, area), area);
  }
}

TEST(SlideshowPictureBox, AScreenWithoutSizeGivesTheArea) {
  // A screen with a zero or negative dimension gives back the area unchanged.
  EXPECT_EQ(PictureBox(kImageSizeOriginal, {0, -5}, {640, 480}, 200, 100, Rect(0, 0, 200, 100)),
            Rect(0, 0, 200, 100));
}

TEST(SlideshowInterval, SecondsBecomeMillisecondsInsideTheSaneRange) {
  struct Case {
    std::int32_t seconds;
    std::uint32_t milliseconds;
  } cases[] = {
      {0, 0},
      {8, 8000},
      {-1, 0},
      {INT_MIN, 0},
      {kMaxIntervalSeconds, 86400000u},
      {kMaxIntervalSeconds + 1, 86400000u},
      {INT_MAX, 86400000u},
  };
  // Seconds are kept within 0 to kMaxIntervalSeconds before conversion, so negatives give 0 and
  // INT_MAX gives the same 86400000 ms, one day, as the cap itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(IntervalMilliseconds(c.seconds), c.milliseconds);
  }
}

}  // namespace
