// Writes the seed pictures of the picture decoders' fuzz target: bitmaps of both bit depths
// and row orders, run-length bitmaps of 8 and 4 bits with every kind of escape, and baseline
// and cut JPEGs. Usage: picture_formats_seeds DIR
#include <cstdio>
#include <string>
#include <vector>

#include "tools/TestPictures.h"

namespace {

bool Save(const std::string& path, const TPictureBytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

TRgb Bands(std::int32_t x, std::int32_t y) { return static_cast<TRgb>(x * 0x10203 + y * 0x30201); }

const std::vector<TRgb> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// 6 x 4: encoded runs, an odd absolute run with its padding, an even one, a delta, ends of
// line and the end of the bitmap.
const std::vector<std::uint8_t> kRle8 = {
    0x06, 0x01, 0x00, 0x00,                                      // bottom row: one run
    0x00, 0x03, 0x02, 0x03, 0x04, 0x00, 0x03, 0x01, 0x00, 0x00,  // absolute 3, padded
    0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x02, 0x01, 0x01,  // absolute 4, delta
    0x01, 0x02, 0x00, 0x01};
// 7 x 3: odd encoded runs, odd and even absolute runs.
const std::vector<std::uint8_t> kRle4 = {0x07, 0x12, 0x00, 0x00,  // bottom row: 1 2 1 2 1 2 1
                                         0x00, 0x05, 0x12, 0x34, 0x00, 0x00, 0x02, 0x33,
                                         0x00, 0x00,  // absolute 5, padded
                                         0x00, 0x04, 0x43, 0x21, 0x03, 0x40, 0x00, 0x01};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picture_formats_seeds DIR\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const TPictureBytes jpeg = JpegOf(24, 17, Bands);
  const bool ok =
      Save(dir + "bands24.bmp", BmpOf(5, 3, 24, Bands)) &&
      Save(dir + "bands32.bmp", BmpOf(3, 4, 32, Bands)) &&
      Save(dir + "solid.bmp", SolidBmp(2, 2, 0x123456)) &&
      Save(dir + "runs8.bmp", RunLengthBmp(6, 4, 8, kPalette, kRle8)) &&
      Save(dir + "runs4.bmp", RunLengthBmp(7, 3, 4, kPalette, kRle4)) &&
      Save(dir + "bands.jpg", jpeg) &&
      Save(dir + "cut.jpg", TPictureBytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
  if (!ok) std::fprintf(stderr, "picture_formats_seeds: cannot write the seeds\n");
  return ok ? 0 : 1;
}
