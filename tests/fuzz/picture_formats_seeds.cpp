// Writes the seed pictures of the picture decoders' fuzz target: bitmaps of both bit depths
// and row orders, and baseline and cut JPEGs. Usage: picture_formats_seeds DIR
#include <cstdio>
#include <string>

#include "tools/TestPictures.h"

namespace {

bool Save(const std::string& path, const TPictureBytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

TRgb Bands(std::int32_t x, std::int32_t y) { return static_cast<TRgb>(x * 0x10203 + y * 0x30201); }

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
      Save(dir + "solid.bmp", SolidBmp(2, 2, 0x123456)) && Save(dir + "bands.jpg", jpeg) &&
      Save(dir + "cut.jpg", TPictureBytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
  if (!ok) std::fprintf(stderr, "picture_formats_seeds: cannot write the seeds\n");
  return ok ? 0 : 1;
}
