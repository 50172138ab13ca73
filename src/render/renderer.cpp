// The renderer used for every frame of a drag. It works out once per frame
// what the reference loop would redo per pixel (the mode, the palette as
// vectors, which part of the light table can show anything but one colour)
// and hands the box to the kernel that code_for_frame picks.
#include "render/renderer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/viewer_state.h"
#include "render/kernels/render_kernels.h"

// What the processor reports, asked by name: __builtin_cpu_supports needs
// its argument as a literal.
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

int render_kernel_runs_here(const RenderKernel& kernel, const char** missing) {
  if (!kernel.built) {
    *missing = "a build for this processor family";
    return 0;
  }
  for (const char* const* f = kernel.needs; *f; ++f)
    if (!cpu_has(*f)) {
      *missing = *f;
      return 0;
    }
  return 1;
}

// Which rows of the table this processor runs, asked once when the program
// starts, so that no frame asks the processor.
static std::array<int, kRenderKernelCount> ask_processor() {
  std::array<int, kRenderKernelCount> runs{};
  const char* missing;
  for (int i = 0; i < kRenderKernelCount; ++i)
    runs[i] = render_kernel_runs_here(kRenderKernels[i], &missing);
  return runs;
}

static const std::array<int, kRenderKernelCount> runs_here = ask_processor();

static int usable(int row) { return kRenderKernels[row].built && runs_here[row]; }

// Where frames start looking in the table: the top unless a kernel was selected.
static int selected_row = 0;

// The code that shades a box box_width pixels wide this frame, going down
// the table from the selected row. Every fallback is here:
// - settings outside the ranges the commands produce: the reference loop
//   (null), since the kernels hold slopes and indices in 16 bits and know
//   only the two glass factors;
// - a kernel not built for this target, or one whose instruction sets this
//   processor lacks: the next row;
// - a box narrower than a kernel's block: the next row, whose block is
//   smaller, down to the portable kernel, whose block is one pixel.
static const RenderKernel* code_for_frame(int box_width) {
  const int in_range = (viewer.glass_factor == kGlassOff || viewer.glass_factor == kGlassOn) &&
                       within_range(kTransparencyRange, viewer.transparency) &&
                       within_range(kDampingRange, viewer.damping);
  if (!in_range) return nullptr;
  for (int i = selected_row; i < kRenderKernelCount; ++i)
    if (usable(i) && box_width >= kRenderKernels[i].block) return &kRenderKernels[i];
  return nullptr;  // not reached: the portable kernel takes any box
}

int select_render_kernel(int kernel) {
  if (kernel == kRenderKernelAuto) {
    selected_row = 0;
    return 1;
  }
  for (int i = 0; i < kRenderKernelCount; ++i)
    if (kRenderKernels[i].id == kernel && usable(i)) {
      selected_row = i;
      return 1;
    }
  return 0;
}

int render_kernel_in_use() {
  for (int i = selected_row; i < kRenderKernelCount; ++i)
    if (usable(i)) return kRenderKernels[i].id;
  return kRenderKernelPortable;
}

// Per-frame working values; fixed storage, so a frame allocates nothing.
static ReliefFrame frame;

static int last_shaded_row() {
  const int by_picture = viewer.image_height - 2;
  const int by_window = viewer.window_height + 1;
  return by_picture < by_window ? by_picture : by_window;
}

static void split_palette(ReliefFrame& f) {
  const std::uint8_t* p = viewer.palette.data();
  f.paired = 1;
  for (int m = 0; m < kRenderEntries; ++m) {
    f.planes[0][m] = p[3 * m];
    f.planes[1][m] = p[3 * m + 1];
    f.planes[2][m] = p[3 * m + 2];
    f.packed[m] = p[3 * m] | p[3 * m + 1] << 8 | static_cast<std::uint32_t>(p[3 * m + 2]) << 16;
    if (m % 2 == 1 && f.packed[m] != f.packed[m - 1]) f.paired = 0;
  }
  for (int c = 0; c < 3; ++c)
    for (int m = 0; m < kRenderEntries / 2; ++m) f.pair_planes[c][m] = f.planes[c][2 * m];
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
  const RenderKernel* code = code_for_frame(c.x1 - c.x0 + 1);
  if (!code) {
    render_relief_reference_box(c);
    return;
  }
  prepare_frame(frame);
  frame.first_row = c.y0;
  frame.last_row = c.y1;
  frame.first_column = c.x0;
  frame.end_column = c.x1 + 1;
  code->shade(frame);
}

void render_relief() {
  render_relief_box({0, 1, viewer.image_width - 1, last_shaded_row()});
}

// The pixels p, within 0..size - 1, whose index range p + offset +
// [slope_min, slope_max] can reach the lit range [lit_low, lit_high] of one
// table axis. When the rim entry 511 is lit, any pixel whose indices clamp
// may reach it. Worked out in long long and clamped before narrowing, so that
// a light anywhere in the int range gives a box inside the picture or none.
static void reach_axis(long long offset, int slope_min, int slope_max, int lit_low,
                       int lit_high, int size, int* low, int* high) {
  if (lit_high == kRenderIndexMax) {
    *low = 0;
    *high = size - 1;
    return;
  }
  long long from = lit_low - offset - slope_max;
  long long to = lit_high - offset - slope_min;
  if (from < 0) from = 0;
  if (to > size - 1) to = size - 1;
  if (from > to) {
    *low = 1;
    *high = 0;
    return;
  }
  *low = static_cast<int>(from);
  *high = static_cast<int>(to);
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
  if (box.x0 > box.x1 || box.y0 > box.y1) return {1, 1, 0, 0};
  return box;
}
