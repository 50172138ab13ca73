// What the relief kernels share: one frame's inputs and the values worked out
// once per frame, in plain types. The kernel files are compiled with their own
// instruction-set flags, so they include nothing but this, the constants of
// the table's geometry and the intrinsics:
// an inline function of a library header built there could be picked by the
// linker for the rest of the program and run on a processor without them.
#pragma once

#include <cstdint>

#include "base/relief_geometry.h"
#include "render/kernels/lit_walk.h"

// Light offsets beyond this reach no table entry from any pixel of a block, so
// clamping them here keeps the lane arithmetic in 16 bits and changes nothing.
constexpr int kRenderOffsetLimit = 4096;

struct ReliefFrame {
  const std::uint8_t* heights;      // the height map, width * height bytes
  const std::uint8_t* source;       // the source picture, the RgbImage layout
  std::uint8_t* relief;             // the relief written, the same layout
  const std::int32_t* light_table;  // 512 x 512 entries 0..511
  int width;
  int row_stride;
  // The box shaded: rows first_row..last_row, columns first_column up to but
  // not including end_column; never empty, always inside the shaded rows.
  int first_row, last_row;
  int first_column, end_column;
  int glass;           // 1 or 2: weight of the forward neighbour
  int light_map;       // 1 light-map mode, 0 damping mode
  int damping;         // 0..512, damping mode only
  int transparency;    // 0..100 percent of the source mixed in
  long long column_offset;  // 256 - light_x: ix = sx + column + column_offset before clamping
  long long row_offset;     // 256 - light_y

  // Every light-table entry outside the box [lit_x0, lit_x1] x [lit_y0, lit_y1]
  // (clamped indices) has the colour dark_colour, so a pixel that can only
  // read outside it needs no lookup. lit_x0 > lit_x1 when the box is empty.
  int lit_x0, lit_x1, lit_y0, lit_y1;
  int slope_min, slope_max;  // -255 and 255 * glass: every possible sx and sy

  int dark_entry;  // the corner entry (511, 511), whose colour is dark_colour
  std::uint8_t dark_colour[3];
  alignas(64) std::uint8_t planes[3][kPaletteEntries];    // the palette, one plane per channel
  alignas(64) std::uint32_t packed[kPaletteEntries];      // R | G << 8 | B << 16
  // 1 when every even palette entry has the colour of the odd one after it,
  // as the loader's doubling and the grey ramp make them: a colour then
  // depends on entry / 2 only, and pair_planes holds each pair's colour.
  int paired;
  alignas(64) std::uint8_t pair_planes[3][kPaletteEntries / 2];
};

// The light table in the form the vector kernels' lookups read
// (relief_walk.h), padded past its end for the widest kernel's loads of its
// last entries.
constexpr int kLookupPadding = 64;
struct LookupTables {
  alignas(64) std::uint8_t keys[kLightTableSide * kLightTableSide + kLookupPadding];
  alignas(64) std::uint16_t entries[kLightTableSide * kLightTableSide + kLookupPadding];
};

// The calling thread's own lookup tables, made the first time it asks. As
// thread-local arrays they would be zeroed for every thread the process
// starts, the GL driver's among them, which costs a window a few
// milliseconds a thread while it opens.
LookupTables& thread_lookup_tables();

// Exact integer division by 100 for 0..25500, the range of a blended channel
// times 100: (x * 10486) >> 20. Checked for every value by the tests.
constexpr int kDivideBy100Multiplier = 10486;
constexpr int kDivideBy100Shift = 20;

// Whether an unclamped index anywhere in [low, high] reads inside the lit
// range [lit_low, lit_high] once clamped: indices below 0 or above 511 read
// entry 511.
static inline int reaches_lit_range(long long low, long long high, int lit_low, int lit_high) {
  if (lit_low > lit_high) return 0;
  const long long in_low = low > lit_low ? low : lit_low;
  const long long in_high = high < lit_high ? high : lit_high;
  if (in_low <= in_high) return 1;
  return (low < 0 || high > kLightIndexMax) && lit_high == kLightIndexMax;
}

static inline int row_may_be_lit(const ReliefFrame& f, int row) {
  const long long base = row + f.row_offset;
  return reaches_lit_range(base + f.slope_min, base + f.slope_max, f.lit_y0, f.lit_y1);
}

// Columns first .. first + count - 1 of any row.
static inline int columns_may_be_lit(const ReliefFrame& f, int first, int count) {
  const long long base = first + f.column_offset;
  return reaches_lit_range(base + f.slope_min, base + count - 1 + f.slope_max, f.lit_x0,
                           f.lit_x1);
}

// The light-table rows that the box's pixels can read: their rows plus the
// row offset plus any slope, clamped; empty (low > high) when every index is
// off the table. Row 511, which every index off the table reads, comes on
// top.
static inline void readable_rows(const ReliefFrame& f, int* low, int* high) {
  const long long from = f.first_row + f.row_offset + f.slope_min;
  const long long to = f.last_row + f.row_offset + f.slope_max;
  *low = from < 0 ? 0 : from > kLightIndexMax ? kLightTableSide : static_cast<int>(from);
  *high = to > kLightIndexMax ? kLightIndexMax : to < 0 ? -1 : static_cast<int>(to);
}

// The light offset of a block's first column or of a row, clamped to
// +-kRenderOffsetLimit: beyond it every index of the block clamps to 511 alike.
static inline int clamped_offset(long long value) {
  if (value < -kRenderOffsetLimit) return -kRenderOffsetLimit;
  if (value > kRenderOffsetLimit) return kRenderOffsetLimit;
  return static_cast<int>(value);
}

// Runs the instantiation of Kernel::rows<light map, glass, blend> that the
// frame's settings call for, so that a kernel decides mode, glass and blend
// once per frame. Kernel is a type local to one kernel's file, which keeps
// each instantiation inside the file compiled with that kernel's flags.
template <typename Kernel>
void shade_frame_rows(const ReliefFrame& frame) {
  using Rows = void (*)(const ReliefFrame&);
  // [light map][glass - 1][blend]
  static constexpr Rows kRows[2][2][2] = {
      {{Kernel::template rows<false, 1, false>, Kernel::template rows<false, 1, true>},
       {Kernel::template rows<false, 2, false>, Kernel::template rows<false, 2, true>}},
      {{Kernel::template rows<true, 1, false>, Kernel::template rows<true, 1, true>},
       {Kernel::template rows<true, 2, false>, Kernel::template rows<true, 2, true>}},
  };
  kRows[frame.light_map][frame.glass - 1][frame.transparency != 0](frame);
}

// The kernels: each shades the frame's box. The vector ones exist only where
// the build compiled them (see kernel_table.cpp); their blocks never reach
// outside the box, so a box narrower than a block goes elsewhere.
void render_rows_portable(const ReliefFrame& frame);
void render_rows_avx2(const ReliefFrame& frame);
void render_rows_avx512(const ReliefFrame& frame);
void render_rows_wasm128(const ReliefFrame& frame);

// The same kernels in normal-lit mode: lit_walk.h's loop, built with each
// kernel's flags.
void render_lit_rows_portable(const LitRows& rows);
void render_lit_rows_avx2(const LitRows& rows);
void render_lit_rows_avx512(const LitRows& rows);
void render_lit_rows_wasm128(const LitRows& rows);
