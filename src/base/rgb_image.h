// The RgbImage layout that the readers produce, the renderer writes, the
// window draws and the writers encode: 3 bytes a pixel in the order R, G, B,
// the bottom row first, each row padded to a multiple of 4 bytes (the default
// unpack alignment of the pixel drawing call). Padding bytes carry nothing.
#pragma once

#include <climits>
#include <cstddef>

// The widest and tallest picture a reader hands out: the most an X11 window
// can show, since window coordinates are 16-bit signed numbers.
constexpr int kMaxPictureSide = 32767;

// A row of used_bytes bytes, padded to the next multiple of 4.
constexpr long long padded_row_bytes(long long used_bytes) { return (used_bytes + 3) / 4 * 4; }

// Whether rows padded rows of used_bytes bytes each fit in an int, the limit
// of every size the programs keep; both counts must be positive.
constexpr bool padded_image_fits(long long used_bytes, long long rows) {
  return used_bytes > 0 && rows > 0 && used_bytes <= INT_MAX &&
         padded_row_bytes(used_bytes) <= INT_MAX / rows;
}

constexpr bool rgb_image_fits(long long width, long long height) {
  return width > 0 && padded_image_fits(3 * width, height);
}

// Bytes per RgbImage row, for a width whose picture fits.
constexpr int rgb_row_stride(int width) {
  return static_cast<int>(padded_row_bytes(3LL * width));
}

// Bytes of a whole RgbImage of a size that fits.
constexpr std::size_t rgb_image_bytes(int width, int height) {
  return static_cast<std::size_t>(rgb_row_stride(width)) * static_cast<std::size_t>(height);
}
