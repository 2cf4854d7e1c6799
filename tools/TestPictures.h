// Picture files made in memory for tests, the benchmark and the demo: solid-colour and
// banded Windows bitmaps and JPEGs whose colours tell them apart, and run-length bitmaps
// around a stream written by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

using TPictureBytes = std::vector<std::uint8_t>;

// A colour as 0x00RRGGBB.
using TRgb = std::uint32_t;
// The colour of the pixel at (x, y), rows from the top.
using TPixelRule = std::function<TRgb(std::int32_t x, std::int32_t y)>;

// A bottom-up BI_RGB bitmap file of 24 or 32 bits per pixel, every pixel color.
TPictureBytes SolidBmp(std::int32_t width, std::int32_t height, TRgb color, int bitCount = 24);
// A bitmap file whose pixel at (x, y) from the top is pixel(x, y).
TPictureBytes BmpOf(std::int32_t width, std::int32_t height, int bitCount, const TPixelRule& pixel);
// A bottom-up run-length bitmap file (RLE8 for 8 bits, RLE4 for 4) of the given palette
// (0x00RRGGBB entries, its used count stored) whose pixel data is stream as it stands, the
// image size stored as its length.
TPictureBytes RunLengthBmp(std::int32_t width, std::int32_t height, int bitCount,
                           const std::vector<TRgb>& palette,
                           const std::vector<std::uint8_t>& stream);
// A baseline JPEG file (quality 90), every pixel color (within JPEG's rounding).
TPictureBytes SolidJpeg(std::int32_t width, std::int32_t height, TRgb color);
// A JPEG of pixel(x, y) from the top.
TPictureBytes JpegOf(std::int32_t width, std::int32_t height, const TPixelRule& pixel);

// Whether each of the colours' three channels differs by tolerance at most (either channel
// order: the channels are compared in place).
bool SameColor(std::uint32_t a, std::uint32_t b, int tolerance);
