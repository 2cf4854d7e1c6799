// JPEG files decoded from bytes in memory through libjpeg (portable). libjpeg's fatal errors
// come back as EInvalidGraphic with libjpeg's message; nothing ends the process.
#pragma once

#include <cstdint>
#include <span>

#include "framework/Geometry.h"
#include "framework/PixelBuffer.h"

// The picture's size from its header. Raises EInvalidGraphic for data that is not a JPEG or
// a picture outside kMaxPictureSide / kMaxPicturePixels.
TSize ReadJpegSize(std::span<const std::uint8_t> data);

// Decodes the whole picture at full size into target, which must have the size ReadJpegSize
// gives. CMYK and YCCK pictures (as print software writes them, inverted where Adobe's marker
// says so) come out in their RGB colours. A picture whose data ends early keeps what was
// decoded (libjpeg fills the rest).
void DecodeJpeg(std::span<const std::uint8_t> data, const TPixelTarget& target);
