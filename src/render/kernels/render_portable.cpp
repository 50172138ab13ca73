// The relief kernel in plain C++, for any processor: the reference loop's
// arithmetic with the per-frame choices hoisted out, stretches of a row that
// can only read the dark part of the light table written as one colour
// without reading the heights, and the blend from per-frame weighted tables.
#include "render/kernels/render_kernels.h"

namespace {

constexpr int kStretch = 64;  // pixels whose light reach is judged at once

// The blend, (colour * (100 - t) + source * t) / 100, as two table reads and
// an exact division: the colour side per palette entry and channel, the
// source side per byte value. Filled per frame, per thread.
struct BlendTables {
  std::uint16_t colour[3][kPaletteEntries];
  std::uint16_t dark[3];
  std::uint16_t source[256];
};

thread_local BlendTables blend_tables;  // each rendering thread its own

void fill_blend_tables(const ReliefFrame& f) {
  const int t = f.transparency;
  for (int c = 0; c < 3; ++c) {
    for (int m = 0; m < kPaletteEntries; ++m)
      blend_tables.colour[c][m] = static_cast<std::uint16_t>(f.planes[c][m] * (100 - t));
    blend_tables.dark[c] = static_cast<std::uint16_t>(f.dark_colour[c] * (100 - t));
  }
  for (int s = 0; s < 256; ++s) blend_tables.source[s] = static_cast<std::uint16_t>(s * t);
}

inline std::uint8_t divide_by_100(unsigned sum) {
  return static_cast<std::uint8_t>((sum * kDivideBy100Multiplier) >> kDivideBy100Shift);
}

inline int clamp_index(int value) {
  return static_cast<unsigned>(value) > static_cast<unsigned>(kLightIndexMax) ? kLightIndexMax
                                                                                : value;
}

// One row's pointers and the frame's values, held in locals: stores through
// the byte pointer could otherwise alias them and force reloads per pixel.
struct Row {
  const std::uint8_t* h;  // heights of the row
  const std::uint8_t* source;
  std::uint8_t* out;
  const std::uint8_t* red;
  const std::uint8_t* green;
  const std::uint8_t* blue;
  int width;
  int first, end;  // the box's columns: first up to but not including end
};

Row row_at(const ReliefFrame& f, int row) {
  const long long out = static_cast<long long>(row) * f.row_stride;
  return {f.heights + static_cast<long long>(row) * f.width,
          f.source + out,
          f.relief + out,
          f.planes[0],
          f.planes[1],
          f.planes[2],
          f.width,
          f.first_column,
          f.end_column};
}

template <bool kBlend>
inline void put_entry(const Row& r, int k, int entry) {
  std::uint8_t* out = r.out + 3 * k;
  if (!kBlend) {
    out[0] = r.red[entry];
    out[1] = r.green[entry];
    out[2] = r.blue[entry];
    return;
  }
  const std::uint8_t* s = r.source + 3 * k;
  for (int c = 0; c < 3; ++c)
    out[c] = divide_by_100(blend_tables.colour[c][entry] + blend_tables.source[s[c]]);
}

template <int kGlass, bool kBlend>
void damping_row(const ReliefFrame& f, int row) {
  const Row r = row_at(f, row);
  const int w = r.width, damping = f.damping;
  for (int k = r.first; k < r.end; ++k) {
    const int e = clamp_index(damping + kGlass * r.h[k + 1] - r.h[k - 1]);
    const int l = clamp_index(damping + kGlass * r.h[k + w] - r.h[k - w]);
    put_entry<kBlend>(r, k, (e + l) / 2);
  }
}

template <int kGlass, bool kBlend>
void light_stretch(const ReliefFrame& f, const Row& r, int row, int first, int end) {
  const std::int32_t* table = f.light_table;
  const int w = r.width;
  const int row_base = clamped_offset(row + f.row_offset);
  const int column_base = clamped_offset(first + f.column_offset) - first;
  for (int k = first; k < end; ++k) {
    const int ix = clamp_index(kGlass * r.h[k + 1] - r.h[k - 1] + k + column_base);
    const int iy = clamp_index(kGlass * r.h[k + w] - r.h[k - w] + row_base);
    put_entry<kBlend>(r, k, table[iy * kLightTableSide + ix]);
  }
}

template <bool kBlend>
void dark_stretch(const ReliefFrame& f, const Row& r, int first, int end) {
  const std::uint8_t red = f.dark_colour[0], green = f.dark_colour[1], blue = f.dark_colour[2];
  const unsigned dark[3] = {blend_tables.dark[0], blend_tables.dark[1], blend_tables.dark[2]};
  for (int k = first; k < end; ++k) {
    std::uint8_t* out = r.out + 3 * k;
    if (!kBlend) {
      out[0] = red;
      out[1] = green;
      out[2] = blue;
      continue;
    }
    const std::uint8_t* s = r.source + 3 * k;
    for (int c = 0; c < 3; ++c) out[c] = divide_by_100(dark[c] + blend_tables.source[s[c]]);
  }
}

template <int kGlass, bool kBlend>
void light_row(const ReliefFrame& f, int row) {
  const Row r = row_at(f, row);
  const int row_lit = row_may_be_lit(f, row);
  for (int first = r.first; first < r.end; first += kStretch) {
    const int end = r.end - first < kStretch ? r.end : first + kStretch;
    if (row_lit && columns_may_be_lit(f, first, end - first))
      light_stretch<kGlass, kBlend>(f, r, row, first, end);
    else
      dark_stretch<kBlend>(f, r, first, end);
  }
}

template <bool kLight, int kGlass, bool kBlend>
void shade_rows(const ReliefFrame& f) {
  if (kBlend) fill_blend_tables(f);
  for (int row = f.first_row; row <= f.last_row; ++row) {
    if (kLight)
      light_row<kGlass, kBlend>(f, row);
    else
      damping_row<kGlass, kBlend>(f, row);
  }
}

// The row shaders of this file, for shade_frame_rows.
struct Kernel {
  template <bool kLight, int kGlass, bool kBlend>
  static void rows(const ReliefFrame& f) {
    shade_rows<kLight, kGlass, kBlend>(f);
  }
};

}  // namespace

void render_rows_portable(const ReliefFrame& frame) {
  shade_frame_rows<Kernel>(frame);
}

void render_lit_rows_portable(const LitRows& rows) { shade_lit_rows(rows); }
