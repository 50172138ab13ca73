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
#include <cstring>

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

// The entries of count pixels of one row, from the one dx left of the light
// (dx = light - pixel, less by one each pixel), dy below it, all within the
// reach along both axes: lit_entry's values without its branches, so that
// the compiler makes vector code of the loop for each kernel's instruction
// set (gathering the weights where it has a gather).
static inline void lit_span(const std::uint16_t* weights, int height, const std::uint8_t* n,
                            int dx, int dy, int count, int* entries) {
  const int reach2 = kLightCentre * kLightCentre;
  for (int i = 0; i < count; ++i) {
    const int x = dx - i;
    const int r2 = x * x + dy * dy;
    const int at = r2 < reach2 ? r2 >> 2 : kLitWeights - 1;
    const int dot =
        (n[3 * i] - 128) * x + (n[3 * i + 1] - 128) * dy + (n[3 * i + 2] - 128) * height;
    const int lit = ((dot > 0 ? dot : 0) * weights[at]) >> kLitWeightShift;
    entries[i] = r2 < reach2 ? (lit > kBrightestEntry ? kBrightestEntry : lit) : 0;
  }
}

// The columns first..end - 1 of a row whose pixels may be lit: within the
// reach of the light's column, none when the row is out of its reach.
static inline void lit_columns(const LitRows& f, long long dy, int* first, int* end) {
  const long long reach = kLightCentre - 1;
  long long from = f.light_x - reach, to = f.light_x + reach + 1;
  if (dy < -reach || dy > reach) from = to = f.first_column;
  if (from < f.first_column) from = f.first_column;
  if (from > f.end_column) from = f.end_column;
  *first = static_cast<int>(from);
  *end = static_cast<int>(to > f.end_column ? f.end_column : to < *first ? *first : to);
}

// Pixels out of reach, count of them: entry 0's colour, the palette's first
// or black, mixed with the source as lit_colour mixes it. Worked in
// stretches of kDarkPixels pixels over a pattern of that colour, which the
// compiler makes vector code of; the last few pixels one by one.
constexpr int kDarkPixels = 16;
static inline void lit_dark(const LitRows& f, const std::uint8_t* source, std::uint8_t* out,
                            int count) {
  const int keep = 100 - f.transparency;
  std::uint16_t pattern[3 * kDarkPixels];
  for (int i = 0; i < 3 * kDarkPixels; ++i)
    pattern[i] = static_cast<std::uint16_t>((f.white ? 0 : f.palette[i % 3]) * keep);
  int done = 0;
  if (f.transparency == 0) {
    std::uint8_t colours[3 * kDarkPixels];
    for (int i = 0; i < 3 * kDarkPixels; ++i)
      colours[i] = static_cast<std::uint8_t>(pattern[i] / 100);
    for (; done + kDarkPixels <= count; done += kDarkPixels)
      std::memcpy(out + 3 * done, colours, sizeof colours);
  }
  for (; done + kDarkPixels <= count; done += kDarkPixels) {
    const std::uint8_t* in = source + 3 * done;
    std::uint8_t* to = out + 3 * done;
    for (int i = 0; i < 3 * kDarkPixels; ++i)
      to[i] = static_cast<std::uint8_t>((pattern[i] + in[i] * f.transparency) / 100);
  }
  for (; done < count; ++done)
    lit_colour(f.palette, f.white, f.transparency, 0, source + 3 * done, out + 3 * done);
}

// Shades the rows of the box; the light's size is 1 here (the reference
// loop scales distances for the others). Pixels out of reach take entry 0.
static inline void shade_lit_rows(const LitRows& f) {
  int entries[2 * kLightCentre];
  for (int row = f.first_row; row <= f.last_row; ++row) {
    const std::size_t at = static_cast<std::size_t>(row) * f.row_stride;
    const std::uint8_t* source = f.source + at;
    std::uint8_t* out = f.relief + at;
    const long long dy = f.light_y - row;
    int lit_first = 0, lit_end = 0;
    lit_columns(f, dy, &lit_first, &lit_end);
    lit_dark(f, source + 3 * f.first_column, out + 3 * f.first_column, lit_first - f.first_column);
    const std::uint8_t* n = f.normals + 3 * (static_cast<std::size_t>(row) * f.width + lit_first);
    const int count = lit_end - lit_first;
    if (count > 0)
      lit_span(f.weights, f.height, n, static_cast<int>(f.light_x - lit_first),
               static_cast<int>(dy), count, entries);
    const std::uint8_t* lit_source = source + 3 * lit_first;
    std::uint8_t* lit_out = out + 3 * lit_first;
    if (!f.white && f.transparency == 0)
      for (int i = 0; i < count; ++i) std::memcpy(lit_out + 3 * i, f.palette + 3 * entries[i], 3);
    else
      for (int i = 0; i < count; ++i)
        lit_colour(f.palette, f.white, f.transparency, entries[i], lit_source + 3 * i,
                   lit_out + 3 * i);
    lit_dark(f, source + 3 * lit_end, out + 3 * lit_end, f.end_column - lit_end);
  }
}
