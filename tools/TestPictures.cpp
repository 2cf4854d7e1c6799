// Picture files for tests: bitmaps written field by field, JPEGs through libjpeg.
#include "tools/TestPictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

#include "framework/ByteFields.h"

namespace {

// Writes v little-endian: the low byte first, then the high byte.
void Put16(std::uint8_t* p, std::int32_t offset, std::uint16_t v) {
  p[offset] = static_cast<std::uint8_t>(v);
  p[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The file header and a 40-byte bottom-up info header, pixels at offset, no compression; the
// caller adds the rest.
void PutHeaders(TPictureBytes& file, std::int32_t offset, std::int32_t width, std::int32_t height,
                int bitCount) {
  // The caller has already sized file, which supplies the size field. Fields left untouched stay
  // zero, including the compression field at 30, which means uncompressed.
  std::uint8_t* p = file.data();
  p[0] = 'B';
  p[1] = 'M';
  byte_fields::Put32(p, 2, static_cast<std::int32_t>(file.size()));
  byte_fields::Put32(p, 10, offset);
  byte_fields::Put32(p, 14, 40);
  byte_fields::Put32(p, 18, width);
  // A positive height marks the rows as bottom-up.
  byte_fields::Put32(p, 22, height);
  Put16(p, 26, 1);
  Put16(p, 28, static_cast<std::uint16_t>(bitCount));
}

// Test pictures are small and made by our own code: a libjpeg failure is a bug in the test.
void JpegFailure(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  std::fprintf(stderr, "TestPictures: %s\n", message);
  std::abort();
}

}  // namespace

TPictureBytes BmpOf(std::int32_t width, std::int32_t height, int bitCount,
                    const TPixelRule& pixel) {
  if (bitCount != 24 && bitCount != 32) throw std::invalid_argument("24 or 32 bits per pixel");
  const std::int32_t bytesPerPixel = bitCount / 8;
  // Rows are padded to whole 4-byte units: a width of 5 at 24 bits is 15 bytes, stored as 16.
  const std::int32_t rowSize = (width * bytesPerPixel + 3) / 4 * 4;
  const std::int32_t offset = 14 + 40;
  TPictureBytes file(static_cast<std::size_t>(offset + rowSize * height));
  std::uint8_t* p = file.data();
  PutHeaders(file, offset, width, height, bitCount);
  for (std::int32_t y = 0; y < height; ++y) {
    // Bottom-up rows put y = 0 in the last row of the file.
    std::uint8_t* row = p + offset + rowSize * (height - 1 - y);
    for (std::int32_t x = 0; x < width; ++x) {
      const TRgb c = pixel(x, y);
      std::uint8_t* out = row + x * bytesPerPixel;
      // TRgb holds red in bits 16..23 and blue in the low byte, stored here in blue, green, red
      // order. At 32 bits the fourth byte stays 0.
      out[0] = static_cast<std::uint8_t>(c);
      out[1] = static_cast<std::uint8_t>(c >> 8);
      out[2] = static_cast<std::uint8_t>(c >> 16);
    }
  }
  return file;
}

TPictureBytes SolidBmp(std::int32_t width, std::int32_t height, TRgb color, int bitCount) {
  return BmpOf(width, height, bitCount, [color](std::int32_t, std::int32_t) { return color; });
}

TPictureBytes RunLengthBmp(std::int32_t width, std::int32_t height, int bitCount,
                           const std::vector<TRgb>& palette,
                           const std::vector<std::uint8_t>& stream) {
  if (bitCount != 4 && bitCount != 8) throw std::invalid_argument("4 or 8 bits per pixel");
  // At most 16 colours fit at 4 bits and 256 at 8 bits.
  if (palette.size() > (1u << bitCount)) throw std::invalid_argument("palette too large");
  const auto paletteSize = static_cast<std::int32_t>(palette.size() * 4);
  const std::int32_t offset = 14 + 40 + paletteSize;
  TPictureBytes file(static_cast<std::size_t>(offset) + stream.size());
  std::uint8_t* p = file.data();
  PutHeaders(file, offset, width, height, bitCount);
  // Compression 1 is 8-bit run-length and 2 is 4-bit run-length. The image size at 34 is the
  // stream's length, and the colour count at 46 is the palette's length.
  byte_fields::Put32(p, 30, bitCount == 8 ? 1 : 2);
  byte_fields::Put32(p, 34, static_cast<std::int32_t>(stream.size()));
  byte_fields::Put32(p, 46, static_cast<std::int32_t>(palette.size()));
  // Each TRgb becomes 4 little-endian bytes: blue, green, red, then its top byte.
  for (std::size_t i = 0; i < palette.size(); ++i)
    byte_fields::Put32(p, 54 + static_cast<std::int32_t>(i) * 4,
                       static_cast<std::int32_t>(palette[i]));
  // The run-length stream is copied as given and is not checked, so tests can pass malformed
  // streams.
  std::copy(stream.begin(), stream.end(), file.begin() + offset);
  return file;
}

TPictureBytes JpegOf(std::int32_t width, std::int32_t height, const TPixelRule& pixel) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = JpegFailure;
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates buffer and sets size once compression finishes.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Quality 90 with baseline tables forced on.
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const auto y = static_cast<std::int32_t>(cinfo.next_scanline);
    for (std::int32_t x = 0; x < width; ++x) {
      const TRgb c = pixel(x, y);
      row[x * 3] = static_cast<std::uint8_t>(c >> 16);
      row[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
      row[x * 3 + 2] = static_cast<std::uint8_t>(c);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The bytes are copied out before the buffer, which libjpeg allocated, is released with free.
  TPictureBytes file(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return file;
}

TPictureBytes SolidJpeg(std::int32_t width, std::int32_t height, TRgb color) {
  return JpegOf(width, height, [color](std::int32_t, std::int32_t) { return color; });
}

// Only the low three bytes are compared, with a per-channel limit that is inclusive. 0x102030
// against 0x12212F differs by 2, 1 and 1, so it matches at tolerance 2 and fails at tolerance 1.
bool SameColor(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}
