// Normal-lit mode, written once: the picture lit by its own normal map as a
// game engine's 2D point light lights a sprite, Lambert's N . L with the
// light above the pointer and a falloff to nothing at the light's reach.
// Whole numbers only, so that every kernel, compiled with its own
// instruction-set flags, writes the same bytes as the reference loop. Each
// function is static: a kernel's file gets its own copy, built with its
// flags (see render_kernels.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/relief_geometry.h"

// The weights' table: one entry for each 4 squared pixels of distance, out
// to the reach of the light table's spot.
constexpr int kLitWeights = kLightCentre * kLightCentre / 4;
constexpr int kLitWeightShift = 14;

// The palette entry (0..kBrightestEntry) of a pixel whose normal map bytes
// are n, dx and dy pixels left of and below the light (dx = light - pixel,
// scaled by the light's size), under a light height pixels up: N . L over
// |L| times the falloff, 0 for a face turned away or out of reach. The
// normal's bytes less 128 stand for the unit normal times 127.
static inline int lit_entry(const std::uint16_t* weights, int height, const std::uint8_t* n,
                            long long dx, long long dy) {
  if (dx <= -kLightCentre || dx >= kLightCentre || dy <= -kLightCentre || dy >= kLightCentre)
    return 0;
  const int x = static_cast<int>(dx), y = static_cast<int>(dy);
  const int r2 = x * x + y * y;
  if (r2 >= kLightCentre * kLightCentre) return 0;
  const int dot = (n[0] - 128) * x + (n[1] - 128) * y + (n[2] - 128) * height;
  if (dot <= 0) return 0;
  const int entry = (dot * weights[r2 >> 2]) >> kLitWeightShift;
  return entry > kBrightestEntry ? kBrightestEntry : entry;
}

// A lit pixel's colour: the palette's entry, or the source pixel under a
// white light (each channel times entry / kBrightestEntry); then the source
// mixed in by transparency percent, as in every mode.
static inline void lit_colour(const std::uint8_t* palette, int white, int transparency,
                              int entry, const std::uint8_t* source, std::uint8_t* out) {
  for (int c = 0; c < 3; ++c) {
    const int lit = white ? source[c] * entry / kBrightestEntry : palette[3 * entry + c];
    out[c] = static_cast<std::uint8_t>(
        transparency ? (lit * (100 - transparency) + source[c] * transparency) / 100 : lit);
  }
}

// What a kernel needs of a frame in normal-lit mode, in plain types.
struct LitRows {
  const std::uint8_t* normals;  // 3 bytes a pixel, width * 3 a row, bottom row first
  const std::uint8_t* source;   // the RgbImage layout
  std::uint8_t* relief;
  const std::uint8_t* palette;  // 3 * kPaletteEntries bytes
  const std::uint16_t* weights;  // kLitWeights entries
  int width, row_stride;
  int first_row, last_row, first_column, end_column;
  long long light_x, light_y;  // the light, in the picture's pixels
  int height, white, transparency;
};

// Shades the rows of the box; the light's size is 1 here (the reference
// loop scales distances for the others).
static inline void shade_lit_rows(const LitRows& f) {
  for (int row = f.first_row; row <= f.last_row; ++row) {
    const std::size_t at = static_cast<std::size_t>(row) * f.row_stride + 3 * f.first_column;
    const std::uint8_t* n =
        f.normals + 3 * (static_cast<std::size_t>(row) * f.width + f.first_column);
    const std::uint8_t* source = f.source + at;
    std::uint8_t* out = f.relief + at;
    const long long dy = f.light_y - row;
    for (int column = f.first_column; column < f.end_column;
         ++column, n += 3, source += 3, out += 3) {
      const int entry = lit_entry(f.weights, f.height, n, f.light_x - column, dy);
      lit_colour(f.palette, f.white, f.transparency, entry, source, out);
    }
  }
}
