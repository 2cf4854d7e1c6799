// Decoding picture files from memory: Windows bitmaps with their headers
// checked against the file, and JPEGs through libjpeg, in the colour spaces of
// print software too, with its fatal errors turned into exceptions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/BmpFormat.h"
#include "framework/ByteFields.h"
#include "framework/JpegFormat.h"
#include "tools/PackageWriter.h"
#include "tools/TestPictures.h"

namespace {

// Decoded pixels, filled with a sentinel first so that a pixel left unwritten
// shows.
struct Decoded {
  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint32_t> pixels;

  Decoded(std::int32_t w, std::int32_t h)
      : width(w), height(h), pixels(std::size_t(w) * h, 0xDEADBEEF) {}
  TPixelTarget Target() { return TPixelTarget{pixels.data(), width, height, width}; }
  std::uint32_t At(std::int32_t x, std::int32_t y) const {
    return pixels[std::size_t(y) * width + x];
  }
};

Decoded DecodeBmp(const TPictureBytes& file) {
  const TBmpInfo info = ReadBmpInfo(file);
  Decoded out(info.Width, info.Height);
  DecodeBmpPixels(file, info, out.Target());
  return out;
}

TRgb Quadrants(std::int32_t x, std::int32_t y) {
  return x < 4 ? (y < 3 ? 0xFF0000 : 0x00FF00) : (y < 3 ? 0x0000FF : 0xFFFF00);
}

void Put16(TPictureBytes& file, std::size_t offset, std::uint16_t value) {
  file[offset] = static_cast<std::uint8_t>(value);
  file[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A bitmap file with an information header (of headerSize bytes), tableSize
// bytes of palette or masks behind it and rowsSize bytes of rows, all zero.
TPictureBytes InfoHeaderFile(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                             std::int32_t compression, std::int32_t tableSize,
                             std::int32_t rowsSize, std::int32_t headerSize = 40) {
  TPictureBytes file(std::size_t(14 + headerSize + tableSize + rowsSize), 0);
  file[0] = 'B';
  file[1] = 'M';
  byte_fields::Put32(file.data(), 10, 14 + headerSize + tableSize);
  byte_fields::Put32(file.data(), 14, headerSize);
  byte_fields::Put32(file.data(), 18, width);
  byte_fields::Put32(file.data(), 22, height);
  Put16(file, 26, 1);
  Put16(file, 28, bitCount);
  byte_fields::Put32(file.data(), 30, compression);
  return file;
}

TEST(BmpFormat, DecodesRowsFromTheTopInBothBitDepthsAndRowOrders) {
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    // 7 pixels wide, so 24-bit rows carry padding.
    TPictureBytes file = BmpOf(7, 5, bits, Quadrants);
    Decoded bottomUp = DecodeBmp(file);
    // The same rows stored top-down: negate the height and reverse the row
    // order.
    const std::size_t rowSize = (7 * (bits / 8) + 3) / 4 * 4;
    TPictureBytes topDown = file;
    byte_fields::Put32(topDown.data(), 22, -5);
    for (int y = 0; y < 5; ++y)
      std::memcpy(topDown.data() + 54 + rowSize * y, file.data() + 54 + rowSize * (4 - y), rowSize);
    Decoded fromTop = DecodeBmp(topDown);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        EXPECT_EQ(bottomUp.At(x, y), Quadrants(x, y));
        EXPECT_EQ(fromTop.At(x, y), Quadrants(x, y));
      }
    }
  }
}

TEST(BmpFormat, PalettesAndBitFieldsGiveTheirColours) {
  // An 8 x 2 picture of 4 bits per pixel with a two-colour palette (clrUsed 2):
  // indexes 0, 1, and 5, which lies beyond the stored palette and is black.
  TPictureBytes file = InfoHeaderFile(8, 2, 4, 0, 2 * 4, 2 * 4);
  byte_fields::Put32(file.data(), 46, 2);
  byte_fields::Put32(file.data(), 54, 0x00123456);
  byte_fields::Put32(file.data(), 58, 0x00ABCDEF);
  const std::uint8_t bottomRow[4] = {0x01, 0x10, 0x55, 0x00};
  std::memcpy(file.data() + 62, bottomRow, 4);
  std::memset(file.data() + 66, 0x11, 4);
  Decoded palette = DecodeBmp(file);
  const std::uint32_t expectedBottom[8] = {0x123456, 0xABCDEF, 0xABCDEF, 0x123456,
                                           0,        0,        0x123456, 0x123456};
  for (int x = 0; x < 8; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(palette.At(x, 0), 0xABCDEFu);
    EXPECT_EQ(palette.At(x, 1), expectedBottom[x]);
  }

  // 16 bits with 5-6-5 bit fields after the information header.
  TPictureBytes fields = InfoHeaderFile(2, 1, 16, 3, 12, 4);
  byte_fields::Put32(fields.data(), 54, 0xF800);
  byte_fields::Put32(fields.data(), 58, 0x07E0);
  byte_fields::Put32(fields.data(), 62, 0x001F);
  Put16(fields, 66, 0xF800);
  Put16(fields, 68, 0x07FF);
  Decoded sixteen = DecodeBmp(fields);
  EXPECT_EQ(sixteen.At(0, 0), 0xFF0000u);
  EXPECT_EQ(sixteen.At(1, 0), 0x00FFFFu);

  // 16 bits without bit fields: five bits each of red, green and blue.
  TPictureBytes plain = InfoHeaderFile(3, 1, 16, 0, 0, 8);
  Put16(plain, 54, 0x7C00);
  Put16(plain, 56, 0x03E0);
  Put16(plain, 58, 0x001F);
  Decoded fiveFiveFive = DecodeBmp(plain);
  EXPECT_EQ(fiveFiveFive.At(0, 0), 0xFF0000u);
  EXPECT_EQ(fiveFiveFive.At(1, 0), 0x00FF00u);
  EXPECT_EQ(fiveFiveFive.At(2, 0), 0x0000FFu);
}

TEST(BmpFormat, LongerInformationHeadersKeepTheirMasksAndPaletteInPlace) {
  // The later header versions, up to the fifth's 124 bytes: 16 bits with 5-6-5
  // masks, which lie in the header itself from 52 bytes on.
  for (std::int32_t headerSize : {52, 56, 108, 124}) {
    SCOPED_TRACE(testing::Message() << headerSize << "-byte header");
    TPictureBytes fields = InfoHeaderFile(2, 1, 16, 3, 0, 4, headerSize);
    byte_fields::Put32(fields.data(), 54, 0xF800);
    byte_fields::Put32(fields.data(), 58, 0x07E0);
    byte_fields::Put32(fields.data(), 62, 0x001F);
    Put16(fields, 14 + headerSize, 0xF800);
    Put16(fields, 16 + headerSize, 0x07FF);
    Decoded sixteen(0, 0);
    ASSERT_NO_THROW(sixteen = DecodeBmp(fields));
    EXPECT_EQ(sixteen.At(0, 0), 0xFF0000u);
    EXPECT_EQ(sixteen.At(1, 0), 0x00FFFFu);
  }
  // A palette behind the fifth version's header.
  TPictureBytes palette = InfoHeaderFile(2, 1, 8, 0, 2 * 4, 4, 124);
  byte_fields::Put32(palette.data(), 46, 2);
  byte_fields::Put32(palette.data(), 138, 0x00123456);
  byte_fields::Put32(palette.data(), 142, 0x00ABCDEF);
  palette[146] = 1;
  Decoded indexed(0, 0);
  ASSERT_NO_THROW(indexed = DecodeBmp(palette));
  EXPECT_EQ(indexed.At(0, 0), 0xABCDEFu);
  EXPECT_EQ(indexed.At(1, 0), 0x123456u);
}

TEST(BmpFormat, HeadersThatLieAreErrorsNotReadsOutsideTheFile) {
  const TPictureBytes good = SolidBmp(16, 8, 0x336699);
  struct Case {
    const char* name;
    std::size_t offset;
    std::int32_t value;
    bool wide;  // a 32-bit field; otherwise 16 bits
  } cases[] = {
      {"signature", 0, 'X', false},
      {"pixel offset beyond the end", 10, 0x7FFFFFF0, true},
      {"pixel offset near the end", 10, static_cast<std::int32_t>(good.size()) - 10, true},
      {"header size too small", 14, 20, true},
      {"unknown header size", 14, 200, true},
      {"width larger than the data", 18, 4000, true},
      {"zero width", 18, 0, true},
      {"negative width", 18, -16, true},
      {"height larger than the data", 22, 1000, true},
      {"height beyond the side limit", 22, 100000, true},
      {"smallest height", 22, static_cast<std::int32_t>(0x80000000u), true},
      {"zero height", 22, 0, true},
      {"two planes", 26, 2, false},
      {"unknown bit count", 28, 7, false},
      {"run-length compression", 30, 1, true},
      {"huge palette use", 46, 0x7FFFFFFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPictureBytes file = good;
    if (c.wide) {
      byte_fields::Put32(file.data(), static_cast<std::int32_t>(c.offset), c.value);
    } else {
      Put16(file, c.offset, static_cast<std::uint16_t>(c.value));
    }
    // "huge palette use" is harmless for 24 bits (no palette): it must decode.
    if (c.offset == 46) {
      EXPECT_NO_THROW(DecodeBmp(file));
    } else {
      EXPECT_THROW(DecodeBmp(file), EInvalidGraphic);
    }
  }
  // A palette picture that claims more colours than its depth can index, every
  // claimed entry present in the file: it decodes, with only the first 2^bits
  // entries taken as its palette.
  for (std::uint16_t bits : {1, 4, 8}) {
    SCOPED_TRACE(testing::Message() << bits << " bits, 300 colours");
    const std::int32_t claimed = 300;
    const std::uint32_t top = (1u << bits) - 1;
    TPictureBytes file = InfoHeaderFile(2, 1, bits, 0, claimed * 4, 4);
    byte_fields::Put32(file.data(), 46, claimed);
    for (std::int32_t i = 0; i < claimed; ++i)
      byte_fields::Put32(file.data(), 54 + i * 4, 0x400000 | i);
    // Pixel 0 has index 0, pixel 1 (bits on from the row's first bit) the
    // largest index.
    const std::size_t row = 54 + std::size_t{claimed} * 4;
    file[row + bits / 8] = static_cast<std::uint8_t>(top << (8 - bits - bits % 8));
    const Decoded decoded = DecodeBmp(file);
    EXPECT_EQ(decoded.At(0, 0), 0x400000u);
    EXPECT_EQ(decoded.At(1, 0), 0x400000u | top);
  }
  // Cut at every length up to the pixel rows, and one byte short of them.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{13}, std::size_t{17},
                           std::size_t{53}, good.size() - 1}) {
    SCOPED_TRACE(size);
    EXPECT_THROW(ReadBmpInfo(std::span(good.data(), size)), EInvalidGraphic);
  }
}

TEST(BmpFormat, PicturesBeyondTheSizeLimitsAreRefusedBeforeAnythingIsAllocated) {
  // The headers claim a huge picture; the file is tiny, so only the limit can
  // refuse it before the pixel check does: both must be errors, never an
  // allocation of gigabytes.
  for (auto [w, h] : {std::pair{kMaxPictureSide + 1, 1}, std::pair{1, kMaxPictureSide + 1},
                      std::pair{kMaxPictureSide, kMaxPictureSide}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    TPictureBytes file = SolidBmp(1, 1, 0);
    byte_fields::Put32(file.data(), 18, w);
    byte_fields::Put32(file.data(), 22, h);
    EXPECT_THROW(ReadBmpInfo(file), EInvalidGraphic);
  }
  EXPECT_NO_THROW(CheckPictureSize(4000, 3000));
  // A side of exactly the limit is inside it, stored either way up.
  for (auto [w, h] : {std::pair{kMaxPictureSide, 1}, std::pair{1, kMaxPictureSide},
                      std::pair{1, -kMaxPictureSide}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    TPictureBytes file = SolidBmp(w, h < 0 ? -h : h, 0x336699);
    byte_fields::Put32(file.data(), 22, h);
    Decoded decoded(0, 0);
    ASSERT_NO_THROW(decoded = DecodeBmp(file));
    EXPECT_EQ(decoded.At(w - 1, (h < 0 ? -h : h) - 1), 0x336699u);
  }
  EXPECT_THROW(CheckPictureSize(kMaxPictureSide, kMaxPictureSide), EInvalidGraphic);
}

// Run-length pictures: palette index i is RunColour(i), never black, so that
// index 0 (what skipped pixels keep) shows as itself.
TRgb RunColour(int index) { return 0x102030 + 0x0B0907 * static_cast<TRgb>(index); }

TPictureBytes RunLengthFile(std::int32_t width, std::int32_t height, int bits,
                            const std::vector<std::uint8_t>& stream) {
  std::vector<TRgb> palette;
  for (int i = 0; i < 16; ++i) palette.push_back(RunColour(i));
  return RunLengthBmp(width, height, bits, palette, stream);
}

// A header field changed after the file is made; offset 0 changes nothing.
struct Patch {
  std::int32_t offset = 0;
  std::int32_t value = 0;
};

TPictureBytes Patched(TPictureBytes file, Patch patch) {
  if (patch.offset != 0) byte_fields::Put32(file.data(), patch.offset, patch.value);
  return file;
}

constexpr std::int32_t kImageSizeField = 34;

TEST(BmpFormat, RunLengthPicturesGiveTheirPixelsFromTheBottomRowUp) {
  const struct {
    const char* name;
    int bits;
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint8_t> stream;
    std::vector<const char*> rows;  // palette indexes in hex, the top row first
    Patch patch = {};
  } cases[] = {
      {"encoded runs and ends of line",
       8,
       4,
       2,
       {0x04, 0x01, 0x00, 0x00, 0x02, 0x02, 0x02, 0x03, 0x00, 0x01},
       {"2233", "1111"}},
      {"image size 0 reads to the end of the file",
       8,
       4,
       2,
       {0x04, 0x01, 0x00, 0x00, 0x02, 0x02, 0x02, 0x03, 0x00, 0x01},
       {"2233", "1111"},
       {kImageSizeField, 0}},
      {"absolute runs, the odd one padded to a word, the even one not",
       8,
       5,
       2,
       {0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x02, 0x04, 0x00, 0x00,  //
        0x00, 0x04, 0x05, 0x06, 0x07, 0x08, 0x01, 0x09, 0x00, 0x01},
       {"56789", "12344"}},
      {"a delta skips pixels, which keep index 0, as does the rest after the "
       "end",
       8,
       4,
       3,
       {0x01, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01, 0x02, 0x00, 0x01},
       {"0000", "0002", "1000"}},
      // A delta may end on the picture's edge: the right one, as x reaches the
      // width...
      {"a delta to exactly the right edge, then the next line",
       8,
       4,
       2,
       {0x02, 0x01, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x04, 0x03, 0x00, 0x01},
       {"3333", "1100"}},
      {"a delta across the whole width at a line's start",
       8,
       4,
       2,
       {0x00, 0x02, 0x04, 0x00, 0x00, 0x00, 0x02, 0x05, 0x00, 0x01},
       {"5500", "0000"}},
      // ...or the top, as y reaches the height, after which only the end may
      // follow.
      {"a delta to exactly the top",
       8,
       4,
       2,
       {0x02, 0x01, 0x00, 0x02, 0x01, 0x02, 0x00, 0x01},
       {"0000", "1100"}},
      {"RLE4 delta to exactly the top right corner",
       4,
       5,
       2,
       {0x03, 0x12, 0x00, 0x02, 0x02, 0x02, 0x00, 0x01},
       {"00000", "12100"}},
      {"RLE4 delta to exactly the right edge, then the next line",
       4,
       5,
       2,
       {0x03, 0x12, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x05, 0x34, 0x00, 0x01},
       {"34343", "12100"}},
      {"a stream that ends after its last line's end of line",
       8,
       2,
       2,
       {0x02, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00},
       {"22", "11"}},
      {"RLE4 runs take the byte's two indexes by turns, odd runs too",
       4,
       5,
       2,
       {0x05, 0x12, 0x00, 0x00, 0x03, 0x34, 0x02, 0x56, 0x00, 0x01},
       {"34356", "12121"}},
      {"RLE4 absolute runs of two bytes and of three padded",
       4,
       7,
       2,
       {0x00, 0x03, 0x34, 0x50, 0x04, 0x67, 0x00, 0x00,  //
        0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x02, 0x88, 0x00, 0x01},
       {"1234588", "3456767"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded out(0, 0);
    try {
      out = DecodeBmp(Patched(RunLengthFile(c.width, c.height, c.bits, c.stream), c.patch));
    } catch (const EInvalidGraphic& e) {
      ADD_FAILURE() << "refused: " << e.Message();
      continue;
    }
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < c.width; ++x) {
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        const int index = std::stoi(std::string(1, c.rows[y][x]), nullptr, 16);
        EXPECT_EQ(out.At(x, y), RunColour(index));
      }
    }
  }
}

TEST(BmpFormat, DamagedRunLengthStreamsAreErrorsNotAccessesOutsideABuffer) {
  // A good 4 x 2 stream, for the cases that damage the header around it.
  const std::vector<std::uint8_t> good = {0x04, 0x01, 0x00, 0x00, 0x04, 0x02, 0x00, 0x01};
  const struct {
    const char* name;
    int bits;
    std::int32_t height;
    std::vector<std::uint8_t> stream;
    Patch patch = {};
  } cases[] = {
      {"run longer than the line", 8, 2, {0x05, 0x01, 0x00, 0x01}},
      {"run past the line's end after another", 8, 2, {0x03, 0x01, 0x02, 0x02, 0x00, 0x01}},
      {"RLE4 run longer than the line", 4, 2, {0x05, 0x12, 0x00, 0x01}},
      {"absolute run longer than the line",
       8,
       2,
       {0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x01}},
      {"run below the last row",
       8,
       2,
       {0x04, 0x01, 0x00, 0x00, 0x04, 0x02, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01}},
      {"delta right of the picture", 8, 2, {0x02, 0x01, 0x00, 0x02, 0x03, 0x00, 0x00, 0x01}},
      {"delta above the picture", 8, 2, {0x00, 0x02, 0x00, 0x03, 0x00, 0x01}},
      {"delta cut short", 8, 2, {0x04, 0x01, 0x00, 0x02, 0x01}},
      {"missing end marker", 8, 2, {0x04, 0x01, 0x00, 0x00, 0x02, 0x02}},
      {"empty stream", 8, 2, {}},
      {"absolute run past the file's end", 8, 2, {0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x02}},
      {"RLE4 absolute run past the file's end", 4, 2, {0x00, 0x05, 0x12, 0x34}},
      // The file holds the whole run, the image size only part of it.
      {"absolute run past the image size",
       8,
       2,
       {0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x01},
       {kImageSizeField, 8}},
      {"image size beyond the end of the file",
       8,
       2,
       good,
       {kImageSizeField, static_cast<std::int32_t>(good.size()) + 1}},
      {"stream offset beyond the end of the file", 8, 2, good, {10, 0x7FFFFFF0}},
      {"stored top-down", 8, -2, good},
      {"RLE8 on 4 bits", 4, 2, good, {30, 1}},
      {"RLE4 on 8 bits", 8, 2, good, {30, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TPictureBytes file = Patched(RunLengthFile(4, c.height, c.bits, c.stream), c.patch);
    EXPECT_THROW(DecodeBmp(file), EInvalidGraphic);
  }
  // The good stream itself decodes, so each case fails by its own damage.
  EXPECT_EQ(DecodeBmp(RunLengthFile(4, 2, 8, good)).At(0, 0), RunColour(2));
}

TEST(JpegFormat, DecodesAtFullSizeWithItsColours) {
  const TPictureBytes file = JpegOf(64, 48, [](std::int32_t x, std::int32_t y) {
    return x < 32 ? (y < 24 ? 0xFF0000u : 0x00FF00u) : (y < 24 ? 0x0000FFu : 0xFFFFFFu);
  });
  const TSize size = ReadJpegSize(file);
  ASSERT_EQ(size, (TSize{64, 48}));
  Decoded out(64, 48);
  DecodeJpeg(file, out.Target());
  EXPECT_TRUE(SameColor(out.At(8, 8), 0xFF0000, 12)) << std::hex << out.At(8, 8);
  EXPECT_TRUE(SameColor(out.At(8, 40), 0x00FF00, 12)) << std::hex << out.At(8, 40);
  EXPECT_TRUE(SameColor(out.At(56, 8), 0x0000FF, 12)) << std::hex << out.At(56, 8);
  EXPECT_TRUE(SameColor(out.At(56, 40), 0xFFFFFF, 12)) << std::hex << out.At(56, 40);
  for (std::uint32_t p : out.pixels) ASSERT_NE(p, 0xDEADBEEFu);
}

// A picture made for the run by other software
// (tests/support/pictures/make_print_pictures.py).
TPictureBytes PrintPicture(const char* name) {
  return ReadFileBytes(std::string(PRINT_PICTURES_DIR) + "/" + name);
}

TEST(JpegFormat, PrintAndPhotoColourSpacesDecodeToTheColoursOfTheirOriginal) {
  const struct {
    const char* jpeg;
    const char* original;
  } cases[] = {
      {"cmyk.jpg", "original.bmp"},  // CMYK with Adobe's marker: inverted inks
      // CMYK without the marker, the inks themselves; 63 wide, so rows are of
      // odd width
      {"cmyk-unmarked.jpg", "original-63.bmp"},
      {"ycck.jpg", "original.bmp"},  // YCCK with Adobe's marker, as ImageMagick writes CMYK
      {"gray.jpg", "gray.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jpeg);
    const Decoded original = DecodeBmp(PrintPicture(c.original));
    const TPictureBytes file = PrintPicture(c.jpeg);
    ASSERT_EQ(ReadJpegSize(file), (TSize{original.width, original.height}));
    Decoded out(original.width, original.height);
    DecodeJpeg(file, out.Target());
    int wrong = 0;
    for (std::int32_t y = 0; y < out.height; ++y) {
      for (std::int32_t x = 0; x < out.width; ++x) {
        if (SameColor(out.At(x, y), original.At(x, y), 8)) continue;
        // The first few say how the colours are off; the count says how many
        // are.
        if (++wrong <= 3) {
          ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << out.At(x, y)
                        << " where the original has " << original.At(x, y);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(JpegFormat, DataThatIsNoJpegOrTooLargeIsAnErrorNotAnExit) {
  const TPictureBytes good = SolidJpeg(16, 16, 0x808080);
  TPictureBytes hugeSize = good;
  // The baseline frame header (FFC0): height and width follow length and
  // precision.
  for (std::size_t i = 0; i + 8 < hugeSize.size(); ++i) {
    if (hugeSize[i] == 0xFF && hugeSize[i + 1] == 0xC0) {
      hugeSize[i + 5] = 0xFF;  // height 65280 + ...
      hugeSize[i + 7] = 0x7F;  // width 32512 + ...
      break;
    }
  }
  const struct {
    const char* name;
    TPictureBytes data;
  } cases[] = {
      {"empty", {}},
      {"a bitmap", SolidBmp(4, 4, 0)},
      {"text", TPictureBytes{'h', 'e', 'l', 'l', 'o'}},
      {"only the start marker", TPictureBytes{0xFF, 0xD8}},
      {"cut inside the header", TPictureBytes(good.begin(), good.begin() + 40)},
      {"sizes beyond the limits", hugeSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ReadJpegSize(c.data), EInvalidGraphic);
  }
  // A target of another size than the picture is refused, not written past.
  Decoded small(8, 8);
  EXPECT_THROW(DecodeJpeg(good, small.Target()), EInvalidGraphic);
  for (std::uint32_t p : small.pixels) ASSERT_EQ(p, 0xDEADBEEFu);
}

TEST(JpegFormat, DataEndingEarlyKeepsWhatWasDecoded) {
  // A solid band on top, then noise that makes up most of the data: the cut
  // lies in the noise.
  const TPictureBytes good = JpegOf(128, 128, [](std::int32_t x, std::int32_t y) {
    return y < 32 ? 0x2040C0u
                  : static_cast<TRgb>((x * 7919u + y * 104729u) * 2654435761u) & 0xFFFFFF;
  });
  const TPictureBytes cut(good.begin(),
                          good.begin() + static_cast<std::ptrdiff_t>(good.size() * 2 / 3));
  Decoded out(128, 128);
  ASSERT_NO_THROW(DecodeJpeg(cut, out.Target()));
  EXPECT_TRUE(SameColor(out.At(10, 10), 0x2040C0, 12)) << std::hex << out.At(10, 10);
  for (std::uint32_t p : out.pixels) ASSERT_NE(p, 0xDEADBEEFu);
}

}  // namespace
