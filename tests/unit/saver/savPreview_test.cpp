// The preview's drawing as the display settings would show it: a host window of this process
// stands in for their small preview window, the preview runs on it in a thread of the test, and
// the screen under the host's client area is watched. (Drawn from another process, as the
// end-to-end preview test starts it, the pictures do not reach Wine's screen.)
#include "saver/savPreview.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "saver/SaverComm.h"
#include "saver/savInit.h"
#include "tests/e2e/driver/HostWindow.h"
#include "tests/e2e/driver/Pixels.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/driver/Window.h"
#include "tools/PackageWriter.h"
#include "tools/TestPictures.h"

namespace {

constexpr int kWidth = 152;
constexpr int kHeight = 112;
constexpr int kTolerance = 16;
constexpr TRgb kFirst = 0xE01010;
constexpr TRgb kSecond = 0x10C010;

COLORREF Screen(TRgb rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The preview run on a host window, on a thread of its own; the host goes and the run is
// waited for (pumping the host's messages) however the test ends.
class PreviewOnHost {
 public:
  explicit PreviewOnHost(int width = kWidth, int height = kHeight)
      : host_("Display Properties", 200, 200, width, height, RGB(128, 128, 128)) {
    ParentWindow = host_.Handle();
    thread_ = std::thread([this] {
      RunPreview();
      ended_ = true;
    });
  }
  ~PreviewOnHost() {
    host_.Destroy();
    // A preview that does not end is a failure; leaving its thread keeps the run from hanging.
    if (e2e::WaitUntil([&] { return ended_.load(); }, 5000)) {
      thread_.join();
    } else {
      ADD_FAILURE() << "the preview did not end with its host window";
      thread_.detach();
    }
  }
  PreviewOnHost(const PreviewOnHost&) = delete;
  PreviewOnHost& operator=(const PreviewOnHost&) = delete;

  HWND Host() const { return host_.Handle(); }
  e2e::Image Capture() const { return e2e::CaptureScreen(e2e::ClientRectOnScreen(Host())); }

 private:
  e2e::HostWindow host_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// How many columns from the left of the area show the second picture, the rest showing the
// first, over the whole height; -1 when the area shows anything else.
int RevealedFromTheLeft(const e2e::Image& area) {
  int revealed = 0;
  while (revealed < area.Width() &&
         e2e::SameColor(area.Pixel(revealed, kHeight / 2), Screen(kSecond), kTolerance)) {
    ++revealed;
  }
  if (revealed > 0 &&
      !e2e::CompareRegion(area, RECT{0, 0, revealed, kHeight}, Screen(kSecond), kTolerance)
           .AllMatch()) {
    return -1;
  }
  if (revealed < area.Width() &&
      !e2e::CompareRegion(area, RECT{revealed, 0, kWidth, kHeight}, Screen(kFirst), kTolerance)
           .AllMatch()) {
    return -1;
  }
  return revealed;
}

// The package of two pictures, First then Second, stretched over the area, each staying
// intervalSeconds; removed at the end of the case.
class TwoPicturePackage {
 public:
  explicit TwoPicturePackage(std::int32_t intervalSeconds) {
    TPackageWriter writer;
    writer.Header.SoundOff = 1;
    writer.Header.ImageSize = 0;
    writer.Header.IntervalSeconds = intervalSeconds;
    writer.Header.Sequential = kSequentialOn;
    writer.AddPicture("First.bmp", SolidBmp(64, 48, kFirst));
    writer.AddPicture("Second.bmp", SolidBmp(64, 48, kSecond));
    writer.SaveToFile(PackagePath());
  }
  ~TwoPicturePackage() { DeleteFileA(PackagePath().c_str()); }
  TwoPicturePackage(const TwoPicturePackage&) = delete;
  TwoPicturePackage& operator=(const TwoPicturePackage&) = delete;
};

TEST(Preview, ShowsTheFirstPictureOverTheAreaAndRevealsTheNextIn4PixelSteps) {
  const TwoPicturePackage package(1);

  PreviewOnHost preview;
  const HWND child = e2e::WaitForChild(preview.Host(), {.className = "ScreenSaverPreview"}, 5000);
  ASSERT_NE(child, nullptr);

  // The first picture comes at once, stretched over the whole 152 x 112 area.
  ASSERT_TRUE(e2e::WaitUntil([&] { return RevealedFromTheLeft(preview.Capture()) == 0; }, 5000, 1))
      << e2e::CompareRegion(preview.Capture(), RECT{0, 0, kWidth, kHeight}, Screen(kFirst),
                            kTolerance)
             .Describe(Screen(kFirst));

  // After its second, the next one is wiped in from the left: 38 steps of 4 pixels, 10 ms
  // each. Every capture on the way shows a revealed width of whole steps, never shrinking.
  std::vector<int> widths;
  const bool done = e2e::WaitUntil(
      [&] {
        const int revealed = RevealedFromTheLeft(preview.Capture());
        if (revealed < 0) {
          ADD_FAILURE() << "a capture shows neither picture's part";
          return true;
        }
        if (revealed > 0 && (widths.empty() || widths.back() != revealed))
          widths.push_back(revealed);
        return revealed == kWidth;
      },
      5000, 1);
  ASSERT_TRUE(done) << "the second picture never covered the area";
  // Under load a capture may miss a step, but the smallest rise seen is one step.
  int smallestRise = kWidth;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(widths[i] % 4, 0) << widths[i];
    if (i > 0) {
      EXPECT_GT(widths[i], widths[i - 1]);
      smallestRise = std::min(smallestRise, widths[i] - widths[i - 1]);
    }
  }
  EXPECT_GE(widths.size(), 5u) << "too few steps seen for a wipe";
  EXPECT_EQ(smallestRise, 4);
  EXPECT_EQ(widths.back(), kWidth);
}

// The preview's window hidden and shown again (the display settings' page left and come back
// to) loses what was drawn on it: its paint has the picture shown put back at once, long
// before the next picture is due.
TEST(Preview, AWindowShownAgainGetsThePictureBackAtOnce) {
  const TwoPicturePackage package(60);

  PreviewOnHost preview;
  ASSERT_NE(e2e::WaitForChild(preview.Host(), {.className = "ScreenSaverPreview"}, 5000), nullptr);
  ASSERT_TRUE(e2e::WaitUntil([&] { return RevealedFromTheLeft(preview.Capture()) == 0; }, 5000));
  ShowWindow(preview.Host(), SW_HIDE);
  ASSERT_TRUE(e2e::WaitUntil([&] { return RevealedFromTheLeft(preview.Capture()) != 0; }, 5000))
      << "the hidden window still shows the picture";
  ShowWindow(preview.Host(), SW_SHOW);
  EXPECT_TRUE(e2e::WaitUntil([&] { return RevealedFromTheLeft(preview.Capture()) == 0; }, 5000))
      << e2e::CompareRegion(preview.Capture(), RECT{0, 0, kWidth, kHeight}, Screen(kFirst),
                            kTolerance)
             .Describe(Screen(kFirst));
}

// Under "Original" size a picture as large as the screen keeps the screen's extent on an area
// 300 pixels wide or wider, as on the screen itself, so that only its top left part shows; on a
// narrower area it is squeezed into the area. The picture is one quarter of the bench's screen
// (split at column 150) on a third colour.
TEST(Preview, AnAreaFrom300PixelsWideShowsAScreenSizedPictureAtItsOwnSize) {
  constexpr int kScreenWidth = 1024, kScreenHeight = 768, kAreaHeight = 225;
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), kScreenWidth);
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), kScreenHeight);
  constexpr TRgb kThird = 0x1010E0;
  TPackageWriter writer;
  writer.Header.SoundOff = 1;
  writer.Header.ImageSize = kImageSizeOriginal;
  writer.Header.IntervalSeconds = 60;
  writer.AddPicture("Quarter.bmp", BmpOf(kScreenWidth, kScreenHeight, 24, [](int x, int y) {
                      if (x >= kScreenWidth / 2 || y >= kScreenHeight / 2) return kThird;
                      return x < 150 ? kFirst : kSecond;
                    }));
  writer.SaveToFile(PackagePath());
  struct RemovePackage {
    ~RemovePackage() { DeleteFileA(PackagePath().c_str()); }
  } removePackage;

  struct Region {
    RECT rect;
    TRgb color;
  };
  const struct {
    int width;
    std::vector<Region> regions;
  } cases[] = {
      // At its own size: columns 0 to 149 of the picture, then 150 to 299, over the whole height.
      {300, {{{0, 0, 150, kAreaHeight}, kFirst}, {{150, 0, 300, kAreaHeight}, kSecond}}},
      // Squeezed to 299 x 225: the quarter ends near column 149 and row 112 (edges left out).
      {299,
       {{{0, 0, 40, 108}, kFirst},
        {{48, 0, 146, 108}, kSecond},
        {{153, 0, 299, kAreaHeight}, kThird},
        {{0, 117, 299, kAreaHeight}, kThird}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " pixels wide");
    PreviewOnHost preview(c.width, kAreaHeight);
    ASSERT_NE(e2e::WaitForChild(preview.Host(), {.className = "ScreenSaverPreview"}, 5000),
              nullptr);
    std::string mismatch;
    const bool shown = e2e::WaitUntil(
        [&] {
          const e2e::Image area = preview.Capture();
          for (const Region& r : c.regions) {
            const e2e::RegionCheck check =
                e2e::CompareRegion(area, r.rect, Screen(r.color), kTolerance);
            if (!check.AllMatch()) {
              mismatch = check.Describe(Screen(r.color));
              return false;
            }
          }
          return true;
        },
        5000, 1);
    EXPECT_TRUE(shown) << mismatch;
  }
}

}  // namespace
