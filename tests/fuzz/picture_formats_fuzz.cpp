// Fuzz target over the picture decoders: every input goes to the bitmap reader and to the
// JPEG decoder, each of which must either decode it into a buffer of the size it announced
// or raise EInvalidGraphic. Run on files to replay them: picture_formats_fuzz FILE...
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "framework/BmpFormat.h"
#include "framework/JpegFormat.h"

namespace {

// Keeps each run fast: the limits themselves are tested by the unit tests.
constexpr std::int64_t kMaxFuzzPixels = 4 * 1024 * 1024;

void Bitmap(std::span<const std::uint8_t> data) {
  try {
    const TBmpInfo info = ReadBmpInfo(data);
    if (info.Width <= 0 || info.Height <= 0) std::abort();
    if (std::int64_t{info.Width} * info.Height > kMaxFuzzPixels) return;
    std::vector<std::uint32_t> pixels(std::size_t(info.Width) * info.Height);
    DecodeBmpPixels(data, info, TPixelTarget{pixels.data(), info.Width, info.Height, info.Width});
  } catch (const EInvalidGraphic&) {
  }
}

void Jpeg(std::span<const std::uint8_t> data) {
  try {
    const TSize size = ReadJpegSize(data);
    if (size.cx <= 0 || size.cy <= 0) std::abort();
    if (std::int64_t{size.cx} * size.cy > kMaxFuzzPixels) return;
    std::vector<std::uint32_t> pixels(std::size_t(size.cx) * size.cy);
    DecodeJpeg(data, TPixelTarget{pixels.data(), size.cx, size.cy, size.cx});
  } catch (const EInvalidGraphic&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  Bitmap(input);
  Jpeg(input);
  return 0;
}
