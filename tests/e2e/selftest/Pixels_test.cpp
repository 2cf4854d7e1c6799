// Pixels: what the screen shows comes back exactly, region checks count right, BMP files are
// what other readers expect.
#include <gtest/gtest.h>

#include "tests/e2e/selftest/SelfTestSupport.h"
#include "framework/DeviceContext.h"

namespace {

using selftest::kRed;

// The tests expect a 400 by 290 client whose paint area of 400 by 200 pixels is red. The same red
// count is then checked through three captures: the client alone, the whole screen and the window
// with its frame.
TEST(PixelsTest, CapturesTheColourAWindowPaints) {
  selftest::Fixture fixture = selftest::StartFixture();
  const e2e::Image client = e2e::CaptureClient(fixture.window);
  EXPECT_EQ(client.Width(), 400);
  EXPECT_EQ(client.Height(), 290);
  const e2e::RegionCheck area = e2e::CompareRegion(client, selftest::kPaintArea, kRed, 0);
  EXPECT_TRUE(area.AllMatch()) << area.Describe(kRed);
  EXPECT_EQ(area.total, 400u * 200u);
  // Below the area lie the controls on the face colour: not red.
  const e2e::RegionCheck below = e2e::CompareRegion(client, RECT{0, 200, 400, 290}, kRed, 40);
  // With a tolerance of 40 per channel, no pixel of the lower 90 rows may even come near red.
  EXPECT_EQ(below.matching, 0u) << below.Describe(kRed);
  // A count over the whole client that equals the area's own count means no exact red lies
  // anywhere outside the area.
  EXPECT_EQ(e2e::CountPixels(client, kRed, 0), 400u * 200u);

  // The same pixels, from the whole screen and from the window with its frame.
  const RECT onScreen = e2e::ClientRectOnScreen(fixture.window);
  const e2e::Image screen = e2e::CaptureFullScreen();
  EXPECT_EQ(screen.Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(screen.Height(), GetSystemMetrics(SM_CYSCREEN));
  // The client's top-left is at its screen origin, (399, 199) is the area's last pixel, and (399,
  // 200) is the first pixel of the row below it.
  EXPECT_EQ(screen.Pixel(onScreen.left, onScreen.top), kRed);
  EXPECT_EQ(screen.Pixel(onScreen.left + 399, onScreen.top + 199), kRed);
  EXPECT_NE(screen.Pixel(onScreen.left + 399, onScreen.top + 200), kRed);
  const RECT frame = e2e::WindowRectOf(fixture.window);
  const e2e::Image whole = e2e::CaptureWindow(fixture.window);
  EXPECT_EQ(whole.Width(), frame.right - frame.left);
  // The client origin inside the framed capture is its screen position minus the frame's. For
  // example, a client at (108, 131) in a frame at (100, 100) lands at (8, 31).
  EXPECT_EQ(whole.Pixel(onScreen.left - frame.left, onScreen.top - frame.top), kRed);
  // An equal count in the framed capture shows that the caption and borders hold no exact red.
  EXPECT_EQ(e2e::CountPixels(whole, kRed, 0), 400u * 200u);
}

// Capturing `below` reads whatever the screen shows at its client rectangle. After F5 turns the
// topmost window's area green, that capture must see green.
TEST(PixelsTest, CaptureSeesWhatCoversTheWindow) {
  selftest::Fixture below = selftest::StartFixture();
  selftest::Fixture above = selftest::StartFixture("/topmost /caption Above");
  // Both open at the same place: the topmost one is what the screen shows. Turn it green.
  e2e::Activate(above.window, selftest::kStartMs);
  e2e::PressKey(VK_F5);
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        return e2e::CompareRegion(e2e::CaptureClient(below.window), selftest::kPaintArea,
                                  selftest::kGreen, 0)
            .AllMatch();
      },
      selftest::kReactMs));
}

TEST(PixelsTest, EmptyCaptureIsRefused) {
  // A zero width (left equal to right) and a negative width (right before left) are both refused.
  EXPECT_THROW(e2e::CaptureScreen(RECT{10, 10, 10, 20}), e2e::DriverError);
  EXPECT_THROW(e2e::CaptureScreen(RECT{10, 10, 5, 20}), e2e::DriverError);
  EXPECT_THROW(e2e::CaptureWindow(nullptr), e2e::DriverError);
}

TEST(PixelsTest, ImagePixelsAreCheckedAndKept) {
  e2e::Image image(3, 2, RGB(1, 2, 3));
  EXPECT_EQ(image.Pixel(2, 1), RGB(1, 2, 3));
  image.SetPixel(1, 0, RGB(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(image.Pixel(1, 0), RGB(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(image.Pixels()[1], 0x00ABCDEFu);  // 0x00RRGGBB, row by row
  // One step past each edge: x or y at -1, x at the width 3, y at the height 2.
  const POINT outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}};
  for (const POINT& p : outside) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_THROW(image.Pixel(p.x, p.y), e2e::DriverError);
    EXPECT_THROW(image.SetPixel(p.x, p.y, 0), e2e::DriverError);
  }
  EXPECT_THROW(e2e::Image(-1, 2), e2e::DriverError);
  // A pixel vector must hold exactly width times height entries, so 3 entries for 2 by 2 are
  // refused.
  EXPECT_THROW(e2e::Image(2, 2, std::vector<std::uint32_t>(3)), e2e::DriverError);
  // The unused top byte never leaks into a pixel.
  e2e::Image fromPixels(1, 1, std::vector<std::uint32_t>{0xFF102030u});
  EXPECT_EQ(fromPixels.Pixel(0, 0), RGB(0x10, 0x20, 0x30));
}

// The tolerance bounds each channel on its own. (13, 17, 33) is 3 off (10, 20, 30) on every
// channel and passes at 3, while a blue of 34 is 4 off and fails. Black against white needs the
// full 255.
TEST(PixelsTest, ColoursCompareChannelByChannel) {
  const struct {
    COLORREF a, b;
    int tolerance;
    bool same;
  } cases[] = {
      {RGB(10, 20, 30), RGB(10, 20, 30), 0, true},    {RGB(10, 20, 30), RGB(11, 20, 30), 0, false},
      {RGB(10, 20, 30), RGB(13, 17, 33), 3, true},    {RGB(10, 20, 30), RGB(10, 20, 34), 3, false},
      {RGB(0, 0, 0), RGB(255, 255, 255), 254, false}, {RGB(0, 0, 0), RGB(255, 255, 255), 255, true},
      {RGB(255, 0, 0), RGB(0, 0, 255), 0, false},  // red and blue must not be swapped
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e2e::SameColor(cases[i].a, cases[i].b, cases[i].tolerance), cases[i].same);
  }
  // The text is '#' followed by red, green and blue, each as two upper-case hex digits.
  EXPECT_EQ(e2e::ColorText(RGB(0x12, 0xAB, 0x0F)), "#12AB0F");
}

TEST(PixelsTest, RegionChecksCountAndPointAtTheFirstOddPixel) {
  // The two odd pixels are (2, 1), whose blue is 4 above grey, and (3, 2), which is black.
  e2e::Image image(4, 3, RGB(100, 100, 100));
  image.SetPixel(2, 1, RGB(100, 100, 104));
  image.SetPixel(3, 2, RGB(0, 0, 0));
  const struct {
    const char* name;
    RECT region;
    int tolerance;
    std::size_t matching, total;
    POINT first;
  } cases[] = {
      {"whole, exact", {0, 0, 4, 3}, 0, 10, 12, {2, 1}},
      {"whole, tolerant", {0, 0, 4, 3}, 4, 11, 12, {3, 2}},
      {"row above the odd ones", {0, 0, 4, 1}, 0, 4, 4, {-1, -1}},
      {"one pixel", {3, 2, 4, 3}, 0, 0, 1, {3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::RegionCheck check =
        e2e::CompareRegion(image, c.region, RGB(100, 100, 100), c.tolerance);
    EXPECT_EQ(check.matching, c.matching);
    EXPECT_EQ(check.total, c.total);
    EXPECT_EQ(check.firstMismatch.x, c.first.x);
    EXPECT_EQ(check.firstMismatch.y, c.first.y);
    EXPECT_EQ(check.AllMatch(), c.matching == c.total);
    EXPECT_EQ(e2e::CountPixels(image, c.region, RGB(100, 100, 100), c.tolerance), c.matching);
  }
  EXPECT_EQ(e2e::CountPixels(image, RGB(0, 0, 0), 0), 1u);
  // An image made with no size has no pixels, so the count is 0.
  EXPECT_EQ(e2e::CountPixels(e2e::Image(), RGB(0, 0, 0), 0), 0u);
  // The description names the first odd pixel by its colour and place: RGB(100, 100, 104) is
  // #646468.
  EXPECT_NE(e2e::CompareRegion(image, RECT{0, 0, 4, 3}, RGB(100, 100, 100), 0)
                .Describe(RGB(100, 100, 100))
                .find("#646468 at (2, 1)"),
            std::string::npos);

  // These regions run past the right edge, run past the bottom, start left of 0, have no width, or
  // have right before left.
  const RECT bad[] = {{0, 0, 5, 3}, {0, 0, 4, 4}, {-1, 0, 2, 2}, {2, 2, 2, 3}, {3, 1, 1, 2}};
  for (const RECT& r : bad) {
    SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                 std::to_string(r.right) + "," + std::to_string(r.bottom));
    EXPECT_THROW(e2e::CompareRegion(image, r, 0, 0), e2e::DriverError);
    EXPECT_THROW(e2e::CountPixels(image, r, 0, 0), e2e::DriverError);
  }
}

// Reads a BMP file back through GDI, as an independent reader.
e2e::Image LoadThroughGdi(const std::string& path) {
  // LR_CREATEDIBSECTION makes GDI return a DIB section instead of a bitmap converted to the
  // display's format.
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!bitmap) throw e2e::DriverError("GDI cannot load " + path);
  DIBSECTION dib = {};
  // The DIBSECTION gives the width and height that the file declared.
  GetObjectA(bitmap, sizeof dib, &dib);
  const int width = dib.dsBm.bmWidth, height = dib.dsBm.bmHeight;
  BITMAPINFO info = Dib32Header(width, height);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  const int rows =
      GetDIBits(TWindowDC().Handle(), bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  // GetDIBits returns the number of rows it copied, so fewer than the height means failure. The
  // bitmap is deleted before this check either way.
  if (rows != height) throw e2e::DriverError("GDI cannot read " + path);
  return e2e::Image(width, height, std::move(pixels));
}

TEST(PixelsTest, SavedBmpReadsBackThroughGdi) {
  e2e::TempFolder folder("pixels");
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {3, 2}, {4, 4}, {5, 3}, {17, 9}};  // every row padding 0..3
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    e2e::Image image(size.width, size.height);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        // Each channel follows its own gradient, so swapped channels, swapped rows or shifted
        // columns change the pixels that come back.
        image.SetPixel(x, y, RGB(x * 13 % 256, y * 29 % 256, (x + y) * 7 % 256));
      }
    }
    image.SetPixel(0, 0, RGB(255, 0, 0));  // orientation: top left is red, not bottom left
    const std::string path = folder.File("image.bmp");
    e2e::SaveBmp(image, path);
    // A 24-bit row is rounded up to a multiple of four bytes. Width 5 gives 15 bytes, padded to
    // 16.
    const std::uint32_t row = (static_cast<std::uint32_t>(size.width) * 3 + 3) & ~3u;
    const std::string bytes = e2e::ReadWholeFile(path);
    // The 54 bytes are the 14-byte file header plus the 40-byte info header, followed by the
    // padded rows.
    ASSERT_EQ(bytes.size(), 54u + row * size.height);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Offset 28 is the bit-count field: 14 bytes of file header plus 14 bytes into the info
    // header.
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);  // bits per pixel
    const e2e::Image back = LoadThroughGdi(path);
    ASSERT_EQ(back.Width(), size.width);
    ASSERT_EQ(back.Height(), size.height);
    EXPECT_EQ(back.Pixels(), image.Pixels());
  }
  // The path goes through folders that do not exist, so writing fails and must raise DriverError.
  EXPECT_THROW(e2e::SaveBmp(e2e::Image(1, 1), folder.File("no\\such\\folder.bmp")),
               e2e::DriverError);
}

TEST(PixelsTest, ScreenCaptureSavesForInspection) {
  selftest::Fixture fixture = selftest::StartFixture();
  e2e::TempFolder folder("pixels");
  const e2e::Image captured = e2e::CaptureClient(fixture.window);
  e2e::SaveBmp(captured, folder.File("client.bmp"));
  // A real screen capture must survive a save and a load through GDI pixel for pixel.
  EXPECT_EQ(LoadThroughGdi(folder.File("client.bmp")).Pixels(), captured.Pixels());
}

}  // namespace
