// The slideshow thread in-process, drawing on a bitmap's canvas: what it draws first, that
// every pause ends on the stop request, the drawing area, and a package that cannot be read.
#include "saver/savThr.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "saver/SaverComm.h"
#include "tools/PackageWriter.h"
#include "tools/TestPictures.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pictures' colours, far apart, so a pixel tells which one it shows.
constexpr TRgb kPictures[] = {0xC02040, 0x20C040};
constexpr TColor kBackground = 0x00604020;  // a colour value: red in the low byte

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class SaverThreadTest : public testing::Test {
 protected:
  void TearDown() override { DeleteFileA(PackagePath().c_str()); }

  void WritePackage(std::int32_t interval, std::int32_t pictures) {
    TPackageWriter writer;
    writer.Header.IntervalSeconds = interval;
    writer.Header.BackgroundColor = kBackground;
    for (std::int32_t i = 0; i < pictures; ++i)
      writer.AddPicture("P" + std::to_string(i) + ".bmp", SolidBmp(64, 48, kPictures[i % 2]));
    writer.SaveToFile(PackagePath());
  }

  // The colour value of a pixel of the target.
  COLORREF PixelAt(int x, int y) {
    TCanvasLock lock(target_.Canvas());
    return GetPixel(target_.Canvas().Handle(), x, y);
  }

  // Waits up to five seconds for condition to hold.
  template <class Condition>
  static bool WaitUntil(Condition condition) {
    const Clock::time_point start = Clock::now();
    while (MillisecondsSince(start) < 5000) {
      if (condition()) return true;
      Sleep(1);
    }
    return false;
  }

  // Which picture a pixel of the target shows; -1 for neither.
  int PictureAt(int x, int y) {
    const COLORREF pixel = PixelAt(x, y);
    for (int i = 0; i < 2; ++i) {
      const TRgb c = kPictures[i];
      if (pixel == RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)) return i;
    }
    return -1;
  }

  // Waits until the thread has drawn its first picture over the whole target.
  bool WaitForFirstPicture() {
    return WaitUntil([&] { return PictureAt(10, 10) >= 0 && PictureAt(309, 229) >= 0; });
  }

  // Waits until a wipe is under way on a 320 x 240 target: both pictures on it at once,
  // across the middle row for the horizontal wipes or down the middle column for the others.
  bool WaitForAWipe() {
    return WaitUntil([&] {
      const int left = PictureAt(10, 120), right = PictureAt(309, 120);
      const int top = PictureAt(160, 10), bottom = PictureAt(160, 229);
      return (left >= 0 && right >= 0 && left != right) ||
             (top >= 0 && bottom >= 0 && top != bottom);
    });
  }

  TBitmap target_;
};

TEST_F(SaverThreadTest, StopsAtOnceInTheIntervalAndDuringWipes) {
  target_.SetSize(320, 240);
  for (std::int32_t interval : {60, 0}) {
    SCOPED_TRACE(interval);
    WritePackage(interval, 2);
    auto thread = TThread::Run<TSaverThread>(&target_.Canvas(), Rect(0, 0, 320, 240));
    ASSERT_TRUE(WaitForFirstPicture());
    // With interval 60 the thread now rests after its first picture; with interval 0 the
    // pictures wipe over each other without rest, and the stop comes in the middle of a wipe.
    if (interval == 0) {
      ASSERT_TRUE(WaitForAWipe());
    }
    const Clock::time_point stop = Clock::now();
    thread->TerminateAndWait();
    EXPECT_LT(MillisecondsSince(stop), 100.0);
    EXPECT_TRUE(thread->Finished());
    EXPECT_EQ(thread->FatalException(), nullptr);
  }
}

TEST_F(SaverThreadTest, AWipeTakesOneTenMillisecondPauseForEachStep) {
  struct Case {
    std::int32_t width, height;
    TWipeEffect effect;
    std::size_t pauses;
  } cases[] = {
      {640, 480, weWipeLeft, 33},   // 20-pixel steps 0 .. 32
      {640, 480, weWipeDown, 25},   // 0 .. 24
      {199, 120, weWipeRight, 50},  // narrower than 200: 4-pixel steps 0 .. 49
      {199, 120, weWipeUp, 31},     // 0 .. 30
      {200, 120, weWipeLeft, 34},   // as wide as the bound: 6-pixel steps 0 .. 33
      {200, 120, weWipeUp, 25},     // 5-pixel steps 0 .. 24
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", effect " +
                 std::to_string(c.effect));
    TBitmap offscreen;
    offscreen.SetSize(c.width, c.height);
    target_.SetSize(c.width, c.height);
    std::vector<std::uint32_t> pauses;
    EXPECT_TRUE(WipeOnto(target_.Canvas(), offscreen, c.effect, Rect(0, 0, c.width, c.height),
                         [&](const TRect&, std::uint32_t ms) {
                           pauses.push_back(ms);
                           return true;
                         }));
    EXPECT_EQ(pauses, std::vector<std::uint32_t>(c.pauses, 10u));
  }
}

TEST_F(SaverThreadTest, AStopEndsAWipeAtItsStep) {
  // The pause answers false once the stop has been asked for: no further step is drawn.
  TBitmap offscreen;
  offscreen.SetSize(640, 480);
  target_.SetSize(640, 480);
  int pauses = 0;
  EXPECT_FALSE(WipeOnto(target_.Canvas(), offscreen, weWipeLeft, Rect(0, 0, 640, 480),
                        [&](const TRect&, std::uint32_t) { return ++pauses < 3; }));
  EXPECT_EQ(pauses, 3);
}

TEST_F(SaverThreadTest, WithoutPicturesTheBackgroundIsDrawnAndTheThreadStillStops) {
  target_.SetSize(200, 100);
  WritePackage(0, 0);
  auto thread = TThread::Run<TSaverThread>(&target_.Canvas(), Rect(0, 0, 200, 100));
  const Clock::time_point start = Clock::now();
  while (PixelAt(199, 99) != RGB(0x20, 0x40, 0x60) && MillisecondsSince(start) < 5000) Sleep(5);
  EXPECT_EQ(PixelAt(0, 0), RGB(0x20, 0x40, 0x60));
  EXPECT_EQ(PixelAt(199, 99), RGB(0x20, 0x40, 0x60));
  EXPECT_EQ(thread->NextPicture(), std::nullopt);
  thread->TerminateAndWait();
  EXPECT_EQ(thread->FatalException(), nullptr);
}

TEST_F(SaverThreadTest, TheAreaOnlyGrowsAndAPaintInsideItChangesNothing) {
  WritePackage(1, 1);
  TSaverThread thread(nullptr, Rect(0, 0, 640, 480));  // never started
  thread.IncludeRect(Rect(10, 10, 100, 100));
  EXPECT_EQ(thread.Area(), Rect(0, 0, 640, 480));
  thread.IncludeRect(Rect(0, 0, 0, 0));
  EXPECT_EQ(thread.Area(), Rect(0, 0, 640, 480));
  thread.IncludeRect(Rect(600, 400, 700, 500));
  EXPECT_EQ(thread.Area(), Rect(0, 0, 700, 500));
}

// What the thread drew can miss the screen (a window not on it yet, or covered and uncovered
// again); the window's paint asks for it again. Here the target loses its pixels: blackened.
class PutBackTest : public SaverThreadTest {
 protected:
  void Blacken() {
    TCanvasLock lock(target_.Canvas());
    target_.Canvas().Brush().SetColor(0);
    target_.Canvas().FillRect(Rect(0, 0, target_.Width(), target_.Height()));
  }
};

TEST_F(PutBackTest, APaintPutsBackThePictureShownInItsRectangleOnly) {
  target_.SetSize(320, 240);
  WritePackage(60, 2);
  auto thread = TThread::Run<TSaverThread>(&target_.Canvas(), Rect(0, 0, 320, 240));
  ASSERT_TRUE(WaitForFirstPicture());
  const int first = PictureAt(10, 10);
  Blacken();
  thread->IncludeRect(Rect(0, 0, 160, 240));
  EXPECT_TRUE(
      WaitUntil([&] { return PictureAt(10, 10) == first && PictureAt(159, 239) == first; }));
  EXPECT_EQ(PixelAt(160, 120), RGB(0, 0, 0)) << "put back outside the painted rectangle";
  // Painted again, the rest comes back as well.
  thread->IncludeRect(Rect(100, 0, 320, 240));
  EXPECT_TRUE(WaitUntil([&] { return PictureAt(319, 239) == first; }));
}

TEST_F(PutBackTest, AStripTheWipeDoesNotReachIsPutBackWithThePictureBefore) {
  // 150 pixels wide: 4-pixel steps reveal 148 columns; the last two keep the first picture.
  target_.SetSize(150, 100);
  WritePackage(3, 2);
  auto thread = TThread::Run<TSaverThread>(&target_.Canvas(), Rect(0, 0, 150, 100));
  ASSERT_TRUE(WaitUntil([&] { return PictureAt(0, 50) >= 0 && PictureAt(149, 50) >= 0; }));
  const int first = PictureAt(149, 50), second = 1 - first;
  ASSERT_TRUE(WaitUntil([&] { return PictureAt(147, 50) == second; }));
  ASSERT_EQ(PictureAt(149, 50), first);
  // Painted within the wipe's last 10 ms step, and once more in the interval after it.
  for (const char* when : {"at the wipe's end", "after the wipe"}) {
    SCOPED_TRACE(when);
    Blacken();
    thread->IncludeRect(Rect(0, 0, 150, 100));
    EXPECT_TRUE(WaitUntil([&] { return PictureAt(0, 50) >= 0 && PictureAt(149, 50) >= 0; }));
    EXPECT_EQ(PictureAt(0, 50), second);
    EXPECT_EQ(PictureAt(147, 50), second);
    EXPECT_EQ(PictureAt(148, 50), first);
    EXPECT_EQ(PictureAt(149, 50), first);
    Sleep(200);  // well past the last step; the next picture is due in 3 s
  }
}

TEST_F(PutBackTest, PaintsThatComeTogetherAllComeBack) {
  target_.SetSize(300, 100);
  WritePackage(60, 1);
  auto thread = TThread::Run<TSaverThread>(&target_.Canvas(), Rect(0, 0, 300, 100));
  ASSERT_TRUE(WaitUntil([&] { return PictureAt(0, 50) == 0 && PictureAt(299, 50) == 0; }));
  Blacken();
  {
    // Held, the canvas keeps the thread from drawing while the paints come.
    TCanvasLock lock(target_.Canvas());
    for (int third = 0; third < 3; ++third)
      thread->IncludeRect(Rect(third * 100, 0, third * 100 + 100, 100));
  }
  EXPECT_TRUE(WaitUntil([&] {
    return PictureAt(50, 50) == 0 && PictureAt(150, 50) == 0 && PictureAt(250, 50) == 0;
  })) << PictureAt(50, 50)
      << " " << PictureAt(150, 50) << " " << PictureAt(250, 50);
}

TEST_F(PutBackTest, PaintsDoNotHoldOffTheNextPicture) {
  // A window painted again and again (a dialog dragged over the preview) still changes picture.
  target_.SetSize(320, 240);
  WritePackage(1, 2);
  auto thread = TThread::Run<TSaverThread>(&target_.Canvas(), Rect(0, 0, 320, 240));
  ASSERT_TRUE(WaitForFirstPicture());
  const int first = PictureAt(10, 10);
  EXPECT_TRUE(WaitUntil([&] {
    thread->IncludeRect(Rect(0, 0, 20, 20));
    Sleep(20);
    return PictureAt(10, 10) == 1 - first;
  })) << "the paints kept the first picture";
}

TEST_F(SaverThreadTest, APackageThatCannotBeReadFailsTheCreation) {
  DeleteFileA(PackagePath().c_str());
  EXPECT_THROW(TSaverThread(nullptr, Rect(0, 0, 10, 10)), EFOpenError);
  WriteFileBytes(PackagePath(), TFileBytes(500, 0));
  EXPECT_THROW(TSaverThread(nullptr, Rect(0, 0, 10, 10)), EPackageError);
}

}  // namespace

TEST_F(SaverThreadTest, ThePictureMemoryIsKeptForTheNextPictureUnlessItIsHuge) {
  // A bitmap file just over the kept limit, then a small one, a small JPEG, and the huge one
  // again.
  const std::int32_t side = 3400;  // 24 bits a pixel: 34.7 MB
  ASSERT_GT(std::size_t(side) * side * 3, kMaxKeptPictureBytes);
  TPackageWriter writer;
  writer.Header.BackgroundColor = kBackground;
  writer.AddPicture("Huge.bmp", SolidBmp(side, side, kPictures[0]));
  writer.AddPicture("Small.bmp", SolidBmp(64, 48, kPictures[1]));
  writer.AddPicture("Small.jpg", SolidJpeg(64, 48, kPictures[0]));
  writer.SaveToFile(PackagePath());
  TPackageHeader header;
  ReadPackageHeader(header, PackagePath());
  header.ImageSize = 0;  // stretched over the whole area
  TBitmap offscreen;
  offscreen.SetSize(320, 240);
  const TRect area = Rect(0, 0, 320, 240);
  const auto drawn = [&] {
    TCanvasLock lock(offscreen.Canvas());
    return GetPixel(offscreen.Canvas().Handle(), 160, 120);
  };
  const auto colour = [](TRgb c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); };

  std::vector<std::uint8_t> memory;
  ComposeFrame(PackagePath(), 0, header, offscreen, area, memory);
  EXPECT_EQ(drawn(), colour(kPictures[0]));
  EXPECT_EQ(memory.capacity(), 0u);
  ComposeFrame(PackagePath(), 1, header, offscreen, area, memory);
  EXPECT_EQ(drawn(), colour(kPictures[1]));
  EXPECT_GT(memory.capacity(), 0u);
  const std::uint8_t* kept = memory.data();
  ComposeFrame(PackagePath(), 1, header, offscreen, area, memory);
  EXPECT_EQ(memory.data(), kept);
  // A JPEG's file is read into the same memory, which comes back from its decoder.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ComposeFrame(PackagePath(), 2, header, offscreen, area, memory);
    EXPECT_TRUE(SameColor(drawn(), colour(kPictures[0]), 8)) << std::hex << drawn();  // JPEG
    EXPECT_EQ(memory.data(), kept);
  }
  ComposeFrame(PackagePath(), 0, header, offscreen, area, memory);
  EXPECT_EQ(drawn(), colour(kPictures[0]));
  EXPECT_EQ(memory.capacity(), 0u);
}
