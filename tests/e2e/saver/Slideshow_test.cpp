// The slideshow as a user sees it on the bench's 1024 x 768 screen: where the first picture
// appears, from which edge each later one is revealed, in which order the pictures come, that
// JPEGs in the colour spaces of print software show their colours, and that broken pictures or
// an empty package leave the background while input still ends the run. Most pictures are solid
// colours, so the colour on the screen tells which one is shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/BmpFormat.h"
#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Input.h"
#include "tests/e2e/driver/Pixels.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/driver/Window.h"
#include "tests/e2e/saver/NotedChanges.h"
#include "tests/e2e/saver/SaverRunningFlag.h"
#include "tools/PackageWriter.h"
#include "tools/TestPictures.h"

namespace {

constexpr const char* kCaption = "Full Screen - Screen Saver Window ";
constexpr std::uint32_t kStartMs = 10000;
constexpr int kTolerance = 16;  // JPEG rounding

// Colours as the screen reports them (RGB()) and as the picture files take them (0xRRGGBB).
COLORREF Screen(TRgb rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
TPictureBytes Bytes(const std::string& s) { return TPictureBytes(s.begin(), s.end()); }

constexpr TRgb kBackground = 0x203040;
constexpr TRgb kColours[] = {0xE01010, 0x10C010, 0x1010E0, 0xE0E010, 0xE010E0};

class SlideshowRun : public testing::Test {
 protected:
  void SetUp() override {
    program_ = folder_.File("e2eshow.scr");
    e2e::CopyFileTo(e2e::UnixToWindowsPath(KESTREL_SCR), program_);
    package_ = e2e::JoinPath(e2e::SystemDirectory(), "e2eshow.vpk");
    saver_test::PutBackWhatAnEndedCaseLeft();
    saver_test::NoteFile(package_);
    e2e::MoveMouseTo(1000, 700);
    writer_.Header.SoundOff = 1;
    writer_.Header.BackgroundColor = static_cast<std::int32_t>(Screen(kBackground));
  }
  void TearDown() override {
    if (saver_ && saver_->IsRunning()) saver_->Terminate(1, 5000);
    saver_test::PutBackNotedChanges();
    saver_test::ExpectNoSaverLeftItsRunningFlag();
  }

  // Forgets the pictures added so far, keeping the settings.
  void StartAfresh() {
    TPackageWriter fresh;
    fresh.Header = writer_.Header;
    writer_ = fresh;
  }
  // Starts the run on the package written so far and waits for its window.
  void StartRun() {
    const TFileBytes bytes = writer_.Build();
    e2e::WriteWholeFile(package_, std::string(bytes.begin(), bytes.end()));
    saver_ = e2e::Process::Start(program_, "/s");
    window_ = e2e::WaitForTopLevel({.caption = kCaption, .processId = saver_->Id()}, kStartMs);
  }
  // A key ends the run with exit code 0 within timeoutMs.
  void EndWithKey(std::uint32_t timeoutMs = 5000) {
    e2e::Activate(window_, 3000);
    e2e::PressKey(VK_SPACE);
    EXPECT_EQ(saver_->ExitCode(timeoutMs), 0u);
  }
  // Waits until the whole screen is one colour.
  bool WaitForScreenOf(TRgb colour, std::uint32_t timeoutMs) {
    return e2e::WaitUntil(
        [&] {
          const e2e::Image screen = e2e::CaptureFullScreen();
          return e2e::CountPixels(screen, Screen(colour), kTolerance) ==
                 std::size_t(screen.Width()) * screen.Height();
        },
        timeoutMs);
  }

  e2e::TempFolder folder_{"slideshow"};
  std::string program_;
  std::string package_;
  TPackageWriter writer_;
  std::optional<e2e::Process> saver_;
  HWND window_ = nullptr;
};

TEST_F(SlideshowRun, OriginalSizeCentresASmallPictureAtOnceOnTheBackground) {
  writer_.Header.ImageSize = kImageSizeOriginal;
  writer_.Header.IntervalSeconds = 30;
  for (const char* name : {"Small.bmp", "Small.JPG"}) {
    SCOPED_TRACE(name);
    StartAfresh();
    const TPictureBytes picture = std::string(name).ends_with("JPG")
                                      ? SolidJpeg(100, 100, kColours[0])
                                      : SolidBmp(100, 100, kColours[0]);
    writer_.AddPicture(name, picture);
    const std::uint64_t started = e2e::NowMs();
    StartRun();
    // The first picture is drawn at once, not wiped: the centred square and the background
    // around it appear together.
    const RECT box{462, 334, 562, 434};
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          const e2e::Image screen = e2e::CaptureFullScreen();
          return e2e::CompareRegion(screen, box, Screen(kColours[0]), kTolerance).AllMatch() &&
                 e2e::CountPixels(screen, Screen(kBackground), kTolerance) ==
                     std::size_t(1024 * 768 - 100 * 100);
        },
        3000))
        << e2e::CompareRegion(e2e::CaptureFullScreen(), box, Screen(kColours[0]), kTolerance)
               .Describe(Screen(kColours[0]));
    EXPECT_LT(e2e::NowMs() - started, 5000u);
    EndWithKey();
  }
}

TEST_F(SlideshowRun, FitToScreenStretchesEveryPictureOverTheScreen) {
  writer_.Header.ImageSize = 0;
  writer_.Header.IntervalSeconds = 1;
  writer_.AddPicture("Wide.jpg", SolidJpeg(320, 120, kColours[1]));
  writer_.AddPicture("Tall.bmp", SolidBmp(50, 400, kColours[2], 32));
  StartRun();
  EXPECT_TRUE(WaitForScreenOf(kColours[1], 3000));
  EXPECT_TRUE(WaitForScreenOf(kColours[2], 4000));
  EndWithKey();
}

TEST_F(SlideshowRun, ARunLengthBitmapIsShownWithItsRuns) {
  writer_.Header.ImageSize = 0;
  writer_.Header.IntervalSeconds = 30;
  // 4 x 2, RLE8: the bottom row one run of index 1, the top row an absolute run of 2, 2, 3, 3.
  const std::vector<std::uint8_t> stream = {0x04, 0x01, 0x00, 0x00, 0x00, 0x04,
                                            0x02, 0x02, 0x03, 0x03, 0x00, 0x01};
  writer_.AddPicture("Runs.bmp",
                     RunLengthBmp(4, 2, 8, {0, kColours[0], kColours[1], kColours[2]}, stream));
  StartRun();
  // Stretched over the screen: the top half left and right in two colours, the bottom half in
  // a third; a margin of a few pixels around each edge allows for the stretch's rounding.
  const struct {
    RECT region;
    TRgb colour;
  } parts[] = {{{4, 4, 508, 380}, kColours[1]},
               {{516, 4, 1020, 380}, kColours[2]},
               {{4, 388, 1020, 764}, kColours[0]}};
  const auto shown = [&] {
    const e2e::Image screen = e2e::CaptureFullScreen();
    for (const auto& part : parts)
      if (!e2e::CompareRegion(screen, part.region, Screen(part.colour), kTolerance).AllMatch())
        return false;
    return true;
  };
  EXPECT_TRUE(e2e::WaitUntil(shown, 3000)) << [&] {
    const e2e::Image screen = e2e::CaptureFullScreen();
    std::string text;
    for (const auto& part : parts)
      text += e2e::CompareRegion(screen, part.region, Screen(part.colour), kTolerance)
                  .Describe(Screen(part.colour)) +
              "\n";
    return text;
  }();
  EndWithKey();
}

// JPEGs as print and photo software write them, made for the run from one 64 x 48 bitmap of
// twelve blocks of 16 x 16 (tests/support/pictures/make_print_pictures.py).
std::string PrintPicture(const char* name) {
  return e2e::UnixToWindowsPath(std::string(PRINT_PICTURES_DIR) + "/" + name);
}

TEST_F(SlideshowRun, CmykAndYcckJpegsShowTheColoursOfTheirOriginal) {
  // The original's blocks, each the colour of its middle pixel; stretched over the screen, each
  // block covers 256 x 256 pixels.
  const TFileBytes original = ReadFileBytes(PrintPicture("original.bmp"));
  const TBmpInfo info = ReadBmpInfo(original);
  ASSERT_EQ(info.Width, 64);
  ASSERT_EQ(info.Height, 48);
  std::vector<std::uint32_t> pixels(64 * 48);
  DecodeBmpPixels(original, info, TPixelTarget{pixels.data(), 64, 48, 64});
  struct Block {
    RECT region;  // inside the block, clear of its neighbours' edges
    COLORREF colour;
  };
  std::vector<Block> blocks;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      const TRgb rgb = pixels[std::size_t(row * 16 + 8) * 64 + column * 16 + 8];
      blocks.push_back(
          {{column * 256 + 16, row * 256 + 16, column * 256 + 240, row * 256 + 240}, Screen(rgb)});
    }
  }
  const auto describe = [&] {
    const e2e::Image screen = e2e::CaptureFullScreen();
    std::string text;
    for (const Block& block : blocks) {
      const e2e::RegionCheck check =
          e2e::CompareRegion(screen, block.region, block.colour, kTolerance);
      if (!check.AllMatch()) text += check.Describe(block.colour) + "\n";
    }
    return text;
  };

  writer_.Header.ImageSize = 0;
  writer_.Header.IntervalSeconds = 30;
  // CMYK with Adobe's marker (inverted inks), and YCCK as ImageMagick writes CMYK.
  for (const auto& [stored, made] :
       {std::pair{"Cmyk.jpg", "cmyk.jpg"}, std::pair{"Ycck.jpg", "ycck.jpg"}}) {
    SCOPED_TRACE(stored);
    StartAfresh();
    writer_.AddPictureFile(PrintPicture(made), stored);
    StartRun();
    EXPECT_TRUE(e2e::WaitUntil([&] { return describe().empty(); }, 3000)) << describe();
    EndWithKey();
  }
}

// Which of the known colours a pixel shows; -1 for none.
int ColourIndex(COLORREF pixel) {
  for (int i = 0; i < int(std::size(kColours)); ++i)
    if (e2e::SameColor(pixel, Screen(kColours[i]), kTolerance)) return i;
  return -1;
}

// The colour indexes along a line of the screen.
std::vector<int> Line(const e2e::Image& strip) {
  std::vector<int> line;
  for (int y = 0; y < strip.Height(); ++y)
    for (int x = 0; x < strip.Width(); ++x) line.push_back(ColourIndex(strip.Pixel(x, y)));
  return line;
}

// How a line shows a wipe from picture before to picture after: one picture over the whole
// line, the new one as a run from the line's start or from its end, or anything else.
// The line as runs of colour indexes, for messages: "0 x512, 1 x512".
std::string Runs(const std::vector<int>& line) {
  std::string text;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t j = i;
    while (j < line.size() && line[j] == line[i]) ++j;
    text += (text.empty() ? "" : ", ") + std::to_string(line[i]) + " x" + std::to_string(j - i);
    i = j;
  }
  return text;
}

enum class Shape { whole, fromStart, fromEnd, other };
Shape ShapeOf(const std::vector<int>& line, int before, int after) {
  std::size_t k = 0;
  if (line.front() == after) {
    while (k < line.size() && line[k] == after) ++k;
    for (std::size_t i = k; i < line.size(); ++i)
      if (line[i] != before) return Shape::other;
    return k == line.size() ? Shape::whole : Shape::fromStart;
  }
  while (k < line.size() && line[k] == before) ++k;
  if (k == line.size()) return Shape::whole;
  for (std::size_t i = k; i < line.size(); ++i)
    if (line[i] != after) return Shape::other;
  return Shape::fromEnd;
}

TEST_F(SlideshowRun, SequentialPicturesComeInStoredOrderEachWipedFromItsEdge) {
  writer_.Header.Sequential = kSequentialOn;
  writer_.Header.IntervalSeconds = 1;
  for (int i = 0; i < 5; ++i) {
    writer_.AddPicture("P" + std::to_string(i) + (i % 2 ? ".jpg" : ".bmp"),
                       i % 2 ? SolidJpeg(64, 48, kColours[i]) : SolidBmp(64, 48, kColours[i]));
  }
  StartRun();
  // The transitions after the first picture run left, right, up, down. A row across the
  // middle shows the horizontal wipes, a column down the middle the vertical ones.
  struct Expected {
    bool acrossRow;
    Shape shape;
  } const expected[] = {{true, Shape::fromStart},
                        {true, Shape::fromEnd},
                        {false, Shape::fromEnd},
                        {false, Shape::fromStart}};
  int shown = -1;  // the picture on the whole screen last
  std::vector<int> order;
  bool seenMidWipe[4] = {};
  const std::uint64_t deadline = e2e::NowMs() + 12000;
  while (order.size() < 5 && e2e::NowMs() < deadline) {
    const std::vector<int> row = Line(e2e::CaptureScreen(RECT{0, 384, 1024, 385}));
    const std::vector<int> column = Line(e2e::CaptureScreen(RECT{512, 0, 513, 768}));
    const bool rowWhole = ShapeOf(row, row.front(), row.front()) == Shape::whole;
    const bool columnWhole = ShapeOf(column, column.front(), column.front()) == Shape::whole;
    if (rowWhole && columnWhole && row.front() == column.front() && row.front() >= 0 &&
        row.front() != shown) {
      shown = row.front();
      order.push_back(shown);
      continue;
    }
    if (shown < 0 || shown + 1 >= 5 || (rowWhole && columnWhole)) continue;
    const Expected& e = expected[shown];
    const std::vector<int>& line = e.acrossRow ? row : column;
    const Shape shape = ShapeOf(line, shown, shown + 1);
    if (shape == Shape::whole) continue;  // the line not reached yet, or passed already
    EXPECT_EQ(shape, e.shape) << "transition " << shown << " to " << shown + 1 << ": "
                              << Runs(line);
    if (shape != e.shape) break;
    seenMidWipe[shown] = true;
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (int t = 0; t < 4; ++t) EXPECT_TRUE(seenMidWipe[t]) << "no wipe seen from picture " << t;
  EndWithKey();
}

TEST_F(SlideshowRun, TwoShuffledPicturesAlternate) {
  writer_.Header.Sequential = 0;
  writer_.Header.IntervalSeconds = 2;
  writer_.AddPicture("A.bmp", SolidBmp(32, 32, kColours[0]));
  writer_.AddPicture("B.bmp", SolidBmp(32, 32, kColours[1]));
  StartRun();
  // A repeat would keep a colour for two intervals: each change must come within one
  // interval, its wipe and a generous margin.
  int last = -1;
  std::uint64_t since = 0;
  int changes = 0;
  const std::uint64_t deadline = e2e::NowMs() + 12000;
  while (changes < 3 && e2e::NowMs() < deadline) {
    const int now = ColourIndex(e2e::CaptureScreen(RECT{1000, 10, 1001, 11}).Pixel(0, 0));
    if (now < 0 || now == last) continue;
    if (last >= 0) {
      EXPECT_LT(e2e::NowMs() - since, 3600u) << "picture " << last << " stayed for two rounds";
      ++changes;
    }
    last = now;
    since = e2e::NowMs();
  }
  EXPECT_EQ(changes, 3);
  EndWithKey();
}

TEST_F(SlideshowRun, AKeyDuringAWipeEndsTheRunAtOnce) {
  // Interval 0: the pictures wipe over each other without a pause.
  writer_.Header.IntervalSeconds = 0;
  writer_.AddPicture("A.bmp", SolidBmp(32, 32, kColours[0]));
  writer_.AddPicture("B.bmp", SolidBmp(32, 32, kColours[1]));
  StartRun();
  e2e::Activate(window_, 3000);
  // Wait until a wipe is under way: both colours on the middle row.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        const std::vector<int> row = Line(e2e::CaptureScreen(RECT{0, 384, 1024, 385}));
        return ShapeOf(row, 0, 1) == Shape::fromStart || ShapeOf(row, 1, 0) == Shape::fromEnd ||
               ShapeOf(row, 0, 1) == Shape::fromEnd || ShapeOf(row, 1, 0) == Shape::fromStart;
      },
      5000));
  const std::uint64_t pressed = e2e::NowMs();
  e2e::PressKey(VK_SPACE);
  EXPECT_EQ(saver_->ExitCode(5000), 0u);
  // The window's end waits for the drawing thread, which stops within one 10 ms step; the
  // rest is the process's own exit under Wine.
  EXPECT_LT(e2e::NowMs() - pressed, 1500u);
}

TEST_F(SlideshowRun, BrokenPicturesAndAnEmptyPackageShowTheBackgroundAndEndOnInput) {
  TPictureBytes lying = SolidBmp(40, 40, kColours[0]);
  lying[22] = 0x10;  // height 16 + 4096 rows: far more than the file holds
  lying[23] = 0x10;
  const struct {
    const char* name;
    std::vector<std::pair<std::string, TPictureBytes>> pictures;
  } cases[] = {
      {"no pictures", {}},
      {"broken pictures",
       {{"NoJpeg.JPG", SolidBmp(40, 40, kColours[1])},
        {"Garbage.bmp", Bytes("this is not a picture")},
        {"Lying.bmp", lying},
        // An RLE8 run of 5 on a line of 4: nothing of it is drawn.
        {"LongRun.bmp", RunLengthBmp(4, 1, 8, {kColours[2]}, {0x05, 0x00, 0x00, 0x01})},
        {"Empty.jpg", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    writer_.Header.IntervalSeconds = 0;
    for (const auto& [name, bytes] : c.pictures) writer_.AddPicture(name, bytes);
    StartRun();
    EXPECT_TRUE(WaitForScreenOf(kBackground, 3000));
    // The show goes on over the broken pictures; the screen stays the background's.
    e2e::Pause(500);
    EXPECT_TRUE(WaitForScreenOf(kBackground, 1000));
    EXPECT_TRUE(saver_->IsRunning());
    EndWithKey();
  }
}

}  // namespace
