// The relief kernel in plain C++, for any processor: the reference loop's
// arithmetic with the per-frame choices hoisted out, and whole stretches of a
// row that can only read the dark part of the light table written as one
// colour without reading the heights.
#include "render/render_kernels.h"

namespace {

constexpr int kStretch = 64;  // pixels whose light reach is judged at once

// Casting to unsigned turns a negative value into a huge one, so one comparison catches both ends:
// -1 becomes kRenderIndexMax, not 0.
inline int clamp_index(int value) {
  return static_cast<unsigned>(value) > static_cast<unsigned>(kRenderIndexMax) ? kRenderIndexMax
                                                                                : value;
}

// t is the source's percentage. The division comes once, after the sum, and drops the fraction: 10
// and 11 at t = 50 give 1050 / 100 = 10. With t in 0..100 the result stays within a byte.
inline int blend(int palette_value, int source_value, int t) {
  return (palette_value * (100 - t) + source_value * t) / 100;
}

// One offset serves both pictures because the relief has the source's layout. Without kBlend the
// source is never read.
template <bool kBlend>
inline void write_colour(const ReliefFrame& f, const std::uint8_t* colour, long long offset) {
  std::uint8_t* out = f.relief + offset;
  if (!kBlend) {
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    return;
  }
  const std::uint8_t* source = f.source + offset;
  for (int c = 0; c < 3; ++c)
    out[c] = static_cast<std::uint8_t>(blend(colour[c], source[c], f.transparency));
}

template <bool kBlend>
inline void write_entry(const ReliefFrame& f, int entry, long long offset) {
  const std::uint8_t colour[3] = {f.planes[0][entry], f.planes[1][entry], f.planes[2][entry]};
  write_colour<kBlend>(f, colour, offset);
}

// With kGlass 2 a flat area does not cancel out: at height 100 each index is damping + 200 - 100.
template <int kGlass, bool kBlend>
void damping_row(const ReliefFrame& f, int row) {
  const std::uint8_t* h = f.heights + static_cast<long long>(row) * f.width;
  const long long out = static_cast<long long>(row) * f.row_stride;
  const int w = f.width;
  for (int k = 0; k < w; ++k) {
    // At the row's ends k - 1 and k + 1 run into the neighbouring rows' bytes, which exist because
    // row 0 and the top row are not shaded.
    const int e = clamp_index(f.damping + kGlass * h[k + 1] - h[k - 1]);
    const int l = clamp_index(f.damping + kGlass * h[k + w] - h[k - w]);
    // Both indices are already clamped, so their mean is a valid entry too.
    write_entry<kBlend>(f, (e + l) / 2, out + 3 * k);
  }
}

template <int kGlass, bool kBlend>
void light_stretch(const ReliefFrame& f, int row, int first, int end) {
  const std::uint8_t* h = f.heights + static_cast<long long>(row) * f.width;
  const long long out = static_cast<long long>(row) * f.row_stride;
  const int w = f.width;
  const int row_base = clamped_offset(row + f.row_offset);
  // The offset is clamped once, at the stretch's first pixel; taking first off here lets the loop
  // add k itself, so pixel first + 5 gets the clamped start plus 5.
  const int column_base = clamped_offset(first + f.column_offset) - first;
  for (int k = first; k < end; ++k) {
    const int ix = clamp_index(kGlass * h[k + 1] - h[k - 1] + k + column_base);
    const int iy = clamp_index(kGlass * h[k + w] - h[k - w] + row_base);
    write_entry<kBlend>(f, f.light_table[iy * kRenderEntries + ix], out + 3 * k);
  }
}

template <bool kBlend>
void dark_stretch(const ReliefFrame& f, int row, int first, int end) {
  const long long out = static_cast<long long>(row) * f.row_stride;
  for (int k = first; k < end; ++k) write_colour<kBlend>(f, f.dark_colour, out + 3 * k);
}

// Both tests must err towards lit, since a stretch judged dark never has its heights looked at. A
// width of 150 gives stretches 0..63, 64..127 and 128..149.
template <int kGlass, bool kBlend>
void light_row(const ReliefFrame& f, int row) {
  const int row_lit = row_may_be_lit(f, row);
  for (int first = 0; first < f.width; first += kStretch) {
    const int end = f.width - first < kStretch ? f.width : first + kStretch;
    if (row_lit && columns_may_be_lit(f, first, end - first))
      light_stretch<kGlass, kBlend>(f, row, first, end);
    else
      dark_stretch<kBlend>(f, row, first, end);
  }
}

template <bool kLight, int kGlass, bool kBlend>
void shade_rows(const ReliefFrame& f) {
  // Row 0 is left out because the slopes read the row below.
  for (int row = 1; row <= f.last_row; ++row) {
    if (kLight)
      light_row<kGlass, kBlend>(f, row);
    else
      damping_row<kGlass, kBlend>(f, row);
  }
}

using Rows = void (*)(const ReliefFrame&);

// [light map][glass - 1][blend]
const Rows kRows[2][2][2] = {
    {{shade_rows<false, 1, false>, shade_rows<false, 1, true>},
     {shade_rows<false, 2, false>, shade_rows<false, 2, true>}},
    {{shade_rows<true, 1, false>, shade_rows<true, 1, true>},
     {shade_rows<true, 2, false>, shade_rows<true, 2, true>}},
};

}  // namespace

// glass must be 1 or 2 and light_map 0 or 1, as they index the table directly.
void render_rows_portable(const ReliefFrame& frame) {
  kRows[frame.light_map][frame.glass - 1][frame.transparency != 0](frame);
}
