// Off-screen 32-bit bitmaps over DIB sections.
#include "framework/Bitmap.h"

#include <algorithm>

#include "framework/BmpFormat.h"
#include "framework/DeviceContext.h"
#include "framework/FileStream.h"

std::vector<std::uint8_t> ReadPictureFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  const std::int64_t size = file.Size();
  if (size > kMaxPictureFileSize) {
    throw EInvalidGraphic(Format("The picture file \"%s\" is too large", {fileName}));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0) file.ReadBuffer(bytes.data(), static_cast<std::int32_t>(size));
  return bytes;
}

namespace {

// Decodes the file into a bitmap of its own, then stretches that into dest.
void DrawDecoded(TCanvas& canvas, const TRect& dest, std::span<const std::uint8_t> file,
                 const TBmpInfo& info) {
  TBitmap decoded;
  decoded.SetSize(info.Width, info.Height);
  DecodeBmpPixels(file, info, decoded.Pixels());
  canvas.CopyRect(dest, decoded.Canvas(), Rect(0, 0, info.Width, info.Height));
}

}  // namespace

TSize BmpFileSize(std::span<const std::uint8_t> file) {
  const TBmpInfo info = ReadBmpInfo(file);
  return TSize{info.Width, info.Height};
}

TSize DrawBmpFile(TCanvas& canvas, const TRect& dest, std::span<const std::uint8_t> file) {
  const TBmpInfo info = ReadBmpInfo(file);
  // Run-length streams are never handed to GDI: our decoder checks each run and delta
  // against the picture and the file.
  if (info.RunLength) {
    DrawDecoded(canvas, dest, file, info);
    return TSize{info.Width, info.Height};
  }
  // GDI is handed a header of our own made from the checked one, so it reads no more rows
  // and no more palette than the file was found to hold.
  struct {
    BITMAPINFOHEADER header;
    std::uint32_t colours[256];
  } bitmap{};
  bitmap.header.biSize = sizeof bitmap.header;
  bitmap.header.biWidth = info.Width;
  bitmap.header.biHeight = info.TopDown ? -info.Height : info.Height;
  bitmap.header.biPlanes = 1;
  bitmap.header.biBitCount = info.BitCount;
  if (info.BitCount <= 8) {
    std::copy(info.Palette.begin(), info.Palette.end(), bitmap.colours);
    bitmap.header.biClrUsed = 1u << info.BitCount;
  } else if (info.BitCount == 16 || info.BitCount == 32) {
    bitmap.header.biCompression = BI_BITFIELDS;
    std::copy(info.Masks.begin(), info.Masks.end(), bitmap.colours);
  }
  TCanvasLock lock(canvas);
  HDC dc = canvas.Handle();
  const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
  const int drawn =
      StretchDIBits(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), 0, 0, info.Width,
                    info.Height, file.data() + info.PixelOffset,
                    reinterpret_cast<const BITMAPINFO*>(&bitmap), DIB_RGB_COLORS, SRCCOPY);
  if (oldMode) SetStretchBltMode(dc, oldMode);
  if (drawn <= 0) {
    // Bit fields GDI does not draw: decode them ourselves.
    DrawDecoded(canvas, dest, file, info);
  }
  return TSize{info.Width, info.Height};
}

TBitmap::~TBitmap() { Release(); }

void TBitmap::Release() {
  if (canvas_) {
    // The bitmap leaves the device context before either goes.
    TCanvasLock lock(*canvas_);
    SelectObject(canvas_->Handle(), oldBitmap_);
  }
  canvas_.reset();
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bits_ = nullptr;
  oldBitmap_ = nullptr;
  width_ = height_ = 0;
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  if (width == 0 && height == 0) {
    Release();
    return;
  }
  CheckPictureSize(width, height);
  const BITMAPINFO info = Dib32Header(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    throw EOutOfResources(Format("Cannot create a bitmap of %d x %d pixels", {width, height}));
  }
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    DeleteObject(bitmap);
    throw EOutOfResources("Cannot create a device context for a bitmap");
  }
  Release();
  bitmap_ = bitmap;
  bits_ = static_cast<std::uint32_t*>(bits);
  oldBitmap_ = SelectObject(dc, bitmap);
  canvas_ = std::make_unique<TCanvas>(dc, true);
  width_ = width;
  height_ = height;
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) throw EInvalidGraphicOperation("Canvas does not allow drawing");
  return *canvas_;
}

TPixelTarget TBitmap::Pixels() {
  GdiFlush();
  return TPixelTarget{bits_, width_, height_, width_};
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  const std::vector<std::uint8_t> bytes = ReadPictureFile(fileName);
  LoadFromBytes(bytes);
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> file) {
  const TBmpInfo info = ReadBmpInfo(file);
  SetSize(info.Width, info.Height);
  DecodeBmpPixels(file, info, Pixels());
}
