// The renderer used for every frame of a drag. It works out once per frame
// what the reference loop would redo per pixel (the mode, the palette as
// vectors, which part of the light table can show anything but one colour)
// and hands the rows to the fastest kernel the processor runs.
#include "render/renderer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/viewer_state.h"
#include "render/kernels/render_kernels.h"

using RowsKernel = void (*)(const ReliefFrame&);

struct KernelRow {
  int id;
  RowsKernel rows;
  int (*built)();
  const char* features[5];  // what the processor must report, up to a null
};

static int always_built() { return 1; }

// Fastest last: automatic selection takes the last row the processor runs.
static const KernelRow kKernels[] = {
    {kRenderKernelPortable, render_rows_portable, always_built, {nullptr}},
    {kRenderKernelAvx2, render_rows_avx2, render_avx2_built, {"avx2", nullptr}},
    {kRenderKernelAvx512, render_rows_avx512, render_avx512_built,
     {"avx512f", "avx512bw", "avx512vl", "avx512vbmi"}},
};

static const KernelRow* best_kernel();

// Chosen when the program starts, so that no frame asks the processor.
static const KernelRow* kernel_in_use = best_kernel();

// Per-frame working values; fixed storage, so a frame allocates nothing.
static ReliefFrame frame;

// __builtin_cpu_supports needs its argument as a literal.
static int cpu_has(const char* feature) {
#if defined(__x86_64__) || defined(__i386__)
  struct Feature {
    const char* name;
    int present;
  };
  __builtin_cpu_init();
  const Feature known[] = {
      {"avx2", __builtin_cpu_supports("avx2")},
      {"avx512f", __builtin_cpu_supports("avx512f")},
      {"avx512bw", __builtin_cpu_supports("avx512bw")},
      {"avx512vl", __builtin_cpu_supports("avx512vl")},
      {"avx512vbmi", __builtin_cpu_supports("avx512vbmi")},
  };
  for (const Feature& f : known)
    if (std::strcmp(f.name, feature) == 0) return f.present != 0;
#else
  (void)feature;
#endif
  return 0;
}

static int runs_here(const KernelRow& row) {
  if (!row.built()) return 0;
  for (const char* const* f = row.features; *f; ++f)
    if (!cpu_has(*f)) return 0;
  return 1;
}

// The last row of the table that this processor runs and matches the
// request; automatic takes the last of all, the fastest.
static const KernelRow* find_kernel(int kernel) {
  const KernelRow* chosen = nullptr;
  for (const KernelRow& row : kKernels)
    if ((kernel == kRenderKernelAuto || kernel == row.id) && runs_here(row)) chosen = &row;
  return chosen;
}

static const KernelRow* best_kernel() { return find_kernel(kRenderKernelAuto); }

int select_render_kernel(int kernel) {
  const KernelRow* chosen = find_kernel(kernel);
  if (!chosen) return 0;
  kernel_in_use = chosen;
  return 1;
}

int render_kernel_in_use() { return kernel_in_use->id; }

static int last_shaded_row() {
  const int by_picture = viewer.image_height - 2;
  const int by_window = viewer.window_height + 1;
  return by_picture < by_window ? by_picture : by_window;
}

static void split_palette(ReliefFrame& f) {
  const std::uint8_t* p = viewer.palette.data();
  for (int m = 0; m < kRenderEntries; ++m) {
    f.planes[0][m] = p[3 * m];
    f.planes[1][m] = p[3 * m + 1];
    f.planes[2][m] = p[3 * m + 2];
    f.packed[m] = p[3 * m] | p[3 * m + 1] << 8 | static_cast<std::uint32_t>(p[3 * m + 2]) << 16;
  }
}

// Whether table entry (y, x) may show another colour than the dark one.
// Values outside 0..511 count as lit: the kernels then look them up too.
static int entry_lit(const ReliefFrame& f, int y, int x) {
  const std::int32_t v = f.light_table[y * kRenderEntries + x];
  const std::uint32_t dark = f.packed[f.dark_entry];
  return v < 0 || v > kRenderIndexMax || f.packed[v] != dark;
}

static int table_row_lit(const ReliefFrame& f, int y) {
  for (int x = 0; x < kRenderEntries; ++x)
    if (entry_lit(f, y, x)) return 1;
  return 0;
}

static int table_column_lit(const ReliefFrame& f, int x) {
  for (int y = f.lit_y0; y <= f.lit_y1; ++y)
    if (entry_lit(f, y, x)) return 1;
  return 0;
}

// The colour of the clamped corner entry (511, 511), which every index that
// falls off the table reads, is the dark colour. The lit box is the smallest
// one holding every entry of another colour; it is found by scanning inwards
// from the four edges, which for a light spot stops after a few rows.
static void find_lit_box(ReliefFrame& f) {
  f.dark_entry = f.light_table[kRenderEntries * kRenderEntries - 1] & kRenderIndexMax;
  for (int c = 0; c < 3; ++c) f.dark_colour[c] = f.planes[c][f.dark_entry];
  f.lit_y0 = 0;
  while (f.lit_y0 < kRenderEntries && !table_row_lit(f, f.lit_y0)) ++f.lit_y0;
  if (f.lit_y0 == kRenderEntries) {
    f.lit_x0 = f.lit_y0 = 1;
    f.lit_x1 = f.lit_y1 = 0;
    return;
  }
  f.lit_y1 = kRenderIndexMax;
  while (!table_row_lit(f, f.lit_y1)) --f.lit_y1;
  f.lit_x0 = 0;
  while (!table_column_lit(f, f.lit_x0)) ++f.lit_x0;
  f.lit_x1 = kRenderIndexMax;
  while (!table_column_lit(f, f.lit_x1)) --f.lit_x1;
}

static void prepare_frame(ReliefFrame& f) {
  f.heights = viewer.height_map;
  f.source = viewer.source_image;
  f.relief = viewer.relief_image;
  f.light_table = viewer.light_table;
  f.width = viewer.image_width;
  f.row_stride = viewer.row_stride;
  f.last_row = last_shaded_row();
  f.glass = viewer.glass_factor;
  f.light_map = viewer.light_map_on ? 1 : 0;
  f.damping = viewer.damping;
  f.transparency = viewer.transparency;
  f.column_offset = 256 - static_cast<long long>(viewer.light_x);
  f.row_offset = 256 - static_cast<long long>(viewer.light_y);
  f.slope_min = -255;
  f.slope_max = 255 * f.glass;
  split_palette(f);
  if (f.light_map) find_lit_box(f);
}

// The kernels hold slopes and indices in 16 bits and know the two glass
// factors; settings outside the ranges the commands produce go the plain way.
static int settings_in_range() {
  return (viewer.glass_factor == kGlassOff || viewer.glass_factor == kGlassOn) &&
         within_range(kTransparencyRange, viewer.transparency) &&
         within_range(kDampingRange, viewer.damping);
}

// The shaded pixels of box: rows 1..last_shaded_row(), every column.
static PixelBox clip_to_shaded(const PixelBox& box) {
  PixelBox c = box;
  if (c.x0 < 0) c.x0 = 0;
  if (c.x1 > viewer.image_width - 1) c.x1 = viewer.image_width - 1;
  if (c.y0 < 1) c.y0 = 1;
  if (c.y1 > last_shaded_row()) c.y1 = last_shaded_row();
  return c;
}

void render_relief_box(const PixelBox& box) {
  if (viewer.image_height < 3 || viewer.image_width < 1) return;
  const PixelBox c = clip_to_shaded(box);
  if (c.x0 > c.x1 || c.y0 > c.y1) return;
  render_relief_reference_box(c);
}

// Pixels p whose index range p + offset + [slope_min, slope_max] can reach the
// lit range [lit_low, lit_high] of one table axis, within 0..size - 1. When
// the rim entry 511 is lit, any pixel whose indices clamp may reach it.
static void reach_axis(long long offset, int slope_min, int slope_max, int lit_low,
                       int lit_high, int size, int* low, int* high) {
  if (lit_high == kRenderIndexMax) {
    *low = 0;
    *high = size - 1;
    return;
  }
  const long long from = lit_low - offset - slope_max;
  const long long to = lit_high - offset - slope_min;
  *low = from < 0 ? 0 : static_cast<int>(from);
  *high = to > size - 1 ? size - 1 : static_cast<int>(to);
}

PixelBox relief_light_reach(int light_x, int light_y) {
  static ReliefFrame reach;
  prepare_frame(reach);
  if (!reach.light_map) find_lit_box(reach);
  PixelBox box = {1, 1, 0, 0};
  if (reach.lit_x0 > reach.lit_x1) return box;
  reach_axis(256 - static_cast<long long>(light_x), reach.slope_min, reach.slope_max,
             reach.lit_x0, reach.lit_x1, viewer.image_width, &box.x0, &box.x1);
  reach_axis(256 - static_cast<long long>(light_y), reach.slope_min, reach.slope_max,
             reach.lit_y0, reach.lit_y1, viewer.image_height, &box.y0, &box.y1);
  return box;
}

void render_relief() {
  if (viewer.image_height < 3 || viewer.image_width < 1) return;
  if (last_shaded_row() < 1) return;
  if (!settings_in_range()) {
    render_relief_reference();
    return;
  }
  prepare_frame(frame);
  kernel_in_use->rows(frame);
}
