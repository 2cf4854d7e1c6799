// A picture stored inside a form description, kept as a device-independent bitmap.
#include "framework/StoredPicture.h"

#include <algorithm>

#include "framework/BmpFormat.h"
#include "framework/DeviceContext.h"
#include "framework/FileStream.h"
#include "framework/Properties.h"

// (none)
IMPLEMENT_CLASS(TStoredPicture)

void TStoredPicture::DescribeClass(TClassBuilder<TStoredPicture>& c) {
  c.BinaryProperty("Data", &TStoredPicture::SetData);
}

void TStoredPicture::Assign(const TPersistent& source) {
  // A source that is not a TStoredPicture goes to TPersistent's rule; otherwise all three fields
  // are copied before OnChange fires, so a handler sees a matching size and pixel vector.
  const auto* picture = dynamic_cast<const TStoredPicture*>(&source);
  if (picture == nullptr) return TPersistent::Assign(source);
  pixels_ = picture->pixels_;
  width_ = picture->width_;
  height_ = picture->height_;
  if (OnChange) OnChange(this);
}

void TStoredPicture::Clear() {
  pixels_.clear();
  // Empty() looks only at the pixel vector, so the sizes are zeroed with it to keep Width and
  // Height in agreement.
  width_ = height_ = 0;
  if (OnChange) OnChange(this);
}

void TStoredPicture::SetData(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return Clear();
  const TBmpInfo info = ReadBmpInfo(bytes);
  // Decoding goes into a local buffer of one 32-bit value per pixel, with the width widened to
  // size_t before multiplying. The members change only after DecodeBmpPixels returns, so a throw
  // from it or from ReadBmpInfo leaves the old picture. Example: a 16 x 15 bitmap gives 240
  // pixels.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(info.Width) * info.Height);
  DecodeBmpPixels(bytes, info, {pixels.data(), info.Width, info.Height, info.Width});
  pixels_ = std::move(pixels);
  width_ = info.Width;
  height_ = info.Height;
  if (OnChange) OnChange(this);
}

namespace {

// Assembles four bytes at offset as a little-endian value, the order of every bitmap header field;
// span indexing is unchecked, so the caller must keep offset + 3 inside bytes.
std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
         std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

// Bitmap resources are far smaller; a resource claiming more is not a picture.
constexpr std::size_t kMaxBitmapResourceSize = 64 * 1024 * 1024;

}  // namespace

// A packed bitmap becomes a bitmap file by the 14-byte file header in front, whose
// only field of substance is where the pixels start: after the information header,
// the masks of a plain header with bit fields, and the colours. The file is then
// checked whole by the decoder.
void TStoredPicture::SetDibData(std::span<const std::uint8_t> dib) {
  // 12 is the old core header and 40 the plain information header; larger sizes are the later
  // headers that extend the 40-byte one.
  constexpr std::uint32_t kCoreHeader = 12;
  constexpr std::uint32_t kInfoHeader = 40;
  // At least 12 bytes are needed before the header size at offset 0 and the core bit count at
  // offset 10 can be read.
  if (dib.size() < kCoreHeader || dib.size() > kMaxBitmapResourceSize) {
    throw EInvalidGraphic("Invalid bitmap resource: wrong size");
  }
  const std::uint32_t headerSize = LittleEndian32(dib, 0);
  std::uint64_t colourBytes = 0;
  if (headerSize == kCoreHeader) {
    // Core headers keep 16-bit width and height, so the bit count sits at offset 10, and their
    // colours are 3-byte triples. Example: 8 bits gives 256 entries, 768 bytes.
    const std::uint32_t bitCount = std::uint32_t{dib[10]} | std::uint32_t{dib[11]} << 8;
    if (bitCount <= 8) colourBytes = 3u * (1u << bitCount);
  } else {
    // A header of at least 40 bytes that fits inside dib keeps the reads at offsets 14 to 35 below
    // in range.
    if (headerSize < kInfoHeader || headerSize > dib.size()) {
      throw EInvalidGraphic("Invalid bitmap resource: unknown header size");
    }
    const std::uint32_t bitCount = std::uint32_t{dib[14]} | std::uint32_t{dib[15]} << 8;
    const std::uint32_t compression = LittleEndian32(dib, 16);
    const std::uint64_t used = LittleEndian32(dib, 32);
    std::uint64_t colours = used;
    // With up to 8 bits the table has at most 2^bitCount entries; a used count of 0 means the full
    // table, and a larger one is capped. Example: 4 bits, used 0 gives 16 colours, 64 bytes. Above
    // 8 bits the used count stands as given.
    if (bitCount <= 8) {
      const std::uint64_t full = std::uint64_t{1} << bitCount;
      colours = used == 0 || used > full ? full : used;
    }
    colourBytes = 4 * colours;
    // Only the 40-byte header has its three 4-byte masks after it; larger headers hold them
    // inside.
    if (compression == BI_BITFIELDS && headerSize == kInfoHeader) colourBytes += 12;
  }
  // Computed in 64 bits, so a huge used count cannot wrap. Example: 40-byte header, 8 bits, used 0
  // gives 14 + 40 + 1024 = 1078.
  const std::uint64_t pixelOffset = 14 + std::uint64_t{headerSize} + colourBytes;
  if (pixelOffset > 14 + std::uint64_t{dib.size()}) {
    throw EInvalidGraphic("Invalid bitmap resource: colours beyond the end");
  }
  // The vector starts zero-filled, so bytes 6 to 9 stay 0. Size and offset are written
  // little-endian and fit in 32 bits, since dib is at most 64 MiB.
  std::vector<std::uint8_t> file(14 + dib.size());
  const std::uint64_t fileSize = file.size();
  file[0] = 'B';
  file[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    file[2 + i] = static_cast<std::uint8_t>(fileSize >> (8 * i));
    file[10 + i] = static_cast<std::uint8_t>(pixelOffset >> (8 * i));
  }
  std::copy(dib.begin(), dib.end(), file.begin() + 14);
  SetData(file);
}

void TStoredPicture::LoadFromResourceName(HINSTANCE module, const std::string& name) {
  TResourceStream stream(module, name, RT_BITMAP);
  const std::int64_t size = stream.Size();
  // Checked before allocating, so an oversized resource reserves no memory, and the int32 cast for
  // ReadBuffer cannot truncate.
  if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxBitmapResourceSize) {
    throw EInvalidGraphic(Format("Invalid bitmap resource %s: wrong size", {name}));
  }
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(size));
  stream.ReadBuffer(dib.data(), static_cast<std::int32_t>(size));
  SetDibData(dib);
}

BITMAPINFO TStoredPicture::DibHeader() const { return Dib32Header(width_, height_); }

void TStoredPicture::StretchDraw(HDC dc, const TRect& rect) const {
  if (Empty()) return;
  const BITMAPINFO info = DibHeader();
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), 0, 0, width_, height_,
                pixels_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void TStoredPicture::DrawTransparent(HDC dc, std::int32_t x, std::int32_t y,
                                     std::int32_t width) const {
  if (Empty()) return;
  // Example: on a 64-pixel-wide strip, width 16 draws the first 16 columns; 0 becomes 1, and
  // anything wider becomes the picture's width.
  width = std::clamp(width, 1, width_);
  const TMemoryDC memory(dc);
  // If the memory DC or the bitmap cannot be made, nothing is drawn and nothing is raised.
  HBITMAP bitmap = memory.Handle() ? CreateCompatibleBitmap(dc, width_, height_) : nullptr;
  if (bitmap) {
    {
      const TSelectedObject selectBitmap(memory.Handle(), bitmap);
      const BITMAPINFO info = DibHeader();
      StretchDIBits(memory.Handle(), 0, 0, width_, height_, 0, 0, width_, height_, pixels_.data(),
                    &info, DIB_RGB_COLORS, SRCCOPY);
      // The key is read back from the drawn bitmap in device colours, so it matches what
      // GdiTransparentBlt compares. DC rows run from the top, so height_ - 1 is the bottom row.
      COLORREF transparent = GetPixel(memory.Handle(), 0, height_ - 1);
      GdiTransparentBlt(dc, x, y, width, height_, memory.Handle(), 0, 0, width, height_,
                        transparent);
    }
    DeleteObject(bitmap);
  }
}
