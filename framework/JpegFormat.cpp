// JPEG decoding over libjpeg. libjpeg reports a fatal error by calling error_exit, which must
// not return; ours jumps back to the one frame below that set the jump point. That frame and
// the library's own hold no object with a destructor, so the jump skips nothing; the C++
// exception is raised only after it, outside libjpeg.
#include "framework/JpegFormat.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <climits>

#include <jpeglib.h>

namespace {

// Far more scans than any real progressive file has; a crafted file with thousands of tiny
// scans would otherwise keep the decoder busy for minutes.
constexpr int kMaxScans = 1000;

struct TErrorTrap {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the trap
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  TErrorTrap* trap = reinterpret_cast<TErrorTrap*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

// Warnings (damaged data that libjpeg works around) are not shown anywhere.
void OutputMessage(j_common_ptr) {}

void LimitScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number > kMaxScans) {
    TErrorTrap* trap = reinterpret_cast<TErrorTrap*>(cinfo->err);
    std::snprintf(trap->message, sizeof trap->message, "Too many scans in the JPEG data");
    std::longjmp(trap->jump, 1);
  }
}

// One row of CMYK samples as pixels. A file with Adobe's marker stores each sample inverted
// (255 is no ink), as Adobe's software writes CMYK; without it a sample is the ink itself.
void InksToPixels(const JSAMPLE* inks, std::uint32_t* pixels, std::int32_t width, bool inverted) {
  // The light an ink lets through, scaled by the light black lets through.
  const auto light = [inverted](unsigned sample, unsigned black) {
    if (!inverted) {
      sample = 255 - sample;
      black = 255 - black;
    }
    return (sample * black + 127) / 255;
  };
  for (std::int32_t x = 0; x < width; ++x, inks += 4) {
    pixels[x] =
        light(inks[0], inks[3]) << 16 | light(inks[1], inks[3]) << 8 | light(inks[2], inks[3]);
  }
}

struct TDecodeRequest {
  const std::uint8_t* data;
  unsigned long size;
  const TPixelTarget* target;  // null: read the header only
  JDIMENSION width;
  JDIMENSION height;
};

// Runs libjpeg over the request; false with the trap's message on a fatal error.
bool RunDecoder(TDecodeRequest& request, TErrorTrap& trap) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof progress);
  progress.progress_monitor = LimitScans;
  cinfo.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = ErrorExit;
  trap.manager.output_message = OutputMessage;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, request.data, request.size);
  jpeg_read_header(&cinfo, TRUE);
  request.width = cinfo.image_width;
  request.height = cinfo.image_height;
  const TPixelTarget* target = request.target;
  if (target != nullptr && static_cast<JDIMENSION>(target->Width) == cinfo.image_width &&
      static_cast<JDIMENSION>(target->Height) == cinfo.image_height) {
    // libjpeg turns CMYK and YCCK into CMYK only: those rows come through a row of inks.
    const bool inks = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    // In libjpeg's pool, so that a fatal error's jump frees it with the rest.
    const JSAMPARRAY inkRow =
        inks ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                          cinfo.output_width * 4, 1)
             : nullptr;
    while (cinfo.output_scanline < cinfo.output_height &&
           cinfo.output_scanline < static_cast<JDIMENSION>(target->Height)) {
      std::uint32_t* pixels = target->Row(static_cast<std::int32_t>(cinfo.output_scanline));
      if (inks) {
        jpeg_read_scanlines(&cinfo, inkRow, 1);
        InksToPixels(inkRow[0], pixels, target->Width, cinfo.saw_Adobe_marker);
      } else {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels);
        jpeg_read_scanlines(&cinfo, &row, 1);
      }
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Runs the request and raises EInvalidGraphic for a fatal error or a picture beyond the limits.
void Decode(std::span<const std::uint8_t> data, TDecodeRequest& request) {
  if (data.size() > ULONG_MAX) throw EInvalidGraphic("The JPEG data is too large");
  request.data = data.data();
  request.size = static_cast<unsigned long>(data.size());
  TErrorTrap trap;
  if (!RunDecoder(request, trap)) {
    throw EInvalidGraphic(Format("JPEG error: %s", {std::string_view(trap.message)}));
  }
}

}  // namespace

TSize ReadJpegSize(std::span<const std::uint8_t> data) {
  TDecodeRequest request{};
  Decode(data, request);
  // libjpeg refuses sides beyond 65500, so both fit an int32.
  const TSize size{static_cast<std::int32_t>(request.width),
                   static_cast<std::int32_t>(request.height)};
  CheckPictureSize(size.cx, size.cy);
  return size;
}

void DecodeJpeg(std::span<const std::uint8_t> data, const TPixelTarget& target) {
  CheckPictureSize(target.Width, target.Height);
  TDecodeRequest request{};
  request.target = &target;
  Decode(data, request);
  if (request.width != static_cast<JDIMENSION>(target.Width) ||
      request.height != static_cast<JDIMENSION>(target.Height)) {
    throw EInvalidGraphic("The JPEG picture does not fit the picture it is decoded into");
  }
}
