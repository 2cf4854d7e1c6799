// JPEG pictures decoded into off-screen bitmaps: the bitmap takes the picture's size and
// pixels, whatever shape it had before.
#include "framework/JPEGImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/TestPictures.h"

namespace {

constexpr TRgb kFirstHalf = 0xC02040;
constexpr TRgb kSecondHalf = 0x20C040;

TEST(TJPEGImage, DecodesIntoABitmapOfAnotherShapeAtThePicturesSize) {
  // Long and thin, so that the bitmap's rows and columns cannot be taken for each other.
  const struct {
    const char* name;
    std::int32_t bitmapWidth, bitmapHeight;
    std::int32_t width, height;
  } cases[] = {
      {"a tall picture into a wide bitmap", 2048, 16, 16, 2048},
      {"a wide picture into a tall bitmap", 16, 2048, 2048, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool wide = c.width > c.height;
    // The picture's first half along its long side in one colour, the second in another.
    const auto along = [wide](std::int32_t x, std::int32_t y) { return wide ? x : y; };
    const std::int32_t length = wide ? c.width : c.height;
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(JpegOf(c.width, c.height, [&](std::int32_t x, std::int32_t y) {
      return along(x, y) < length / 2 ? kFirstHalf : kSecondHalf;
    }));
    TBitmap bitmap;
    bitmap.SetSize(c.bitmapWidth, c.bitmapHeight);
    jpeg.AssignTo(bitmap);
    ASSERT_EQ(bitmap.Width(), c.width);
    ASSERT_EQ(bitmap.Height(), c.height);
    const TPixelTarget pixels = bitmap.Pixels();
    int wrong = 0;
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < c.width; ++x) {
        // JPEG blurs the colours where the halves meet.
        const std::int32_t at = along(x, y);
        if (std::abs(at - length / 2) < 16) continue;
        const TRgb expected = at < length / 2 ? kFirstHalf : kSecondHalf;
        if (!SameColor(pixels.Row(y)[x], expected, 12) && ++wrong <= 3) {
          ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << pixels.Row(y)[x]
                        << " instead of " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
