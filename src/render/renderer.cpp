// The renderer used for every frame of a drag. It works out once per frame
// what the reference loop would redo per pixel (the mode, the palette as
// vectors, which part of the light table can show anything but one colour)
// and hands the box to the kernel that code_for_frame picks. Everything it
// works with is handed in or on the caller's stack, so threads may render
// side by side.
#include "render/renderer.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "render/kernels/render_kernels.h"
#include "render/renderer_reference.h"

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

// Where frames start looking in the table: the top unless a kernel was
// selected. Set before rendering starts; threads only read it.
static std::atomic<int> selected_row{0};

// The code that shades a box box_width pixels wide this frame, going down
// the table from the selected row. Every fallback is here:
// - settings outside the ranges the commands produce: the reference loop
//   (null), since the kernels hold slopes and indices in 16 bits and know
//   only the two glass factors;
// - a kernel not built for this target, or one whose instruction sets this
//   processor lacks: the next row;
// - a box narrower than a kernel's block: the next row, whose block is
//   smaller, down to the portable kernel, whose block is one pixel.
static const RenderKernel* code_for_frame(const Shading& shading, int box_width) {
  const int in_range = (shading.glass == kGlassOff || shading.glass == kGlassOn) &&
                       within_range(kTransparencyRange, shading.transparency) &&
                       within_range(kDampingRange, shading.damping);
  // The kernels step the table's index one entry a pixel: a light of
  // another size is shaded by the plain loop.
  const int table_steps = !shading.light_map || shading.light_size == kLightSizeRange.start;
  if (!in_range || !table_steps) return nullptr;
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

// The kernels this processor runs, by name, for a message: "avx2, portable".
static void kernels_run_here(char* list, std::size_t size) {
  std::size_t used = 0;
  list[0] = '\0';
  for (int i = 0; i < kRenderKernelCount && used < size; ++i) {
    if (!usable(i)) continue;
    const int n = std::snprintf(list + used, size - used, "%s%s", used ? ", " : "",
                                kRenderKernels[i].name);
    if (n > 0) used += static_cast<std::size_t>(n);
  }
}

bool select_kernel_from_environment(Failure* why) {
  const char* name = std::getenv(kKernelVariable);
  if (!name) return true;
  for (const RenderKernel& kernel : kRenderKernels) {
    if (std::strcmp(kernel.name, name) != 0) continue;
    const char* missing = "";
    if (render_kernel_runs_here(kernel, &missing) && select_render_kernel(kernel.id)) return true;
    char runs[64];
    kernels_run_here(runs, sizeof runs);
    return fail(why, "%s=%s: this processor can't run that kernel (it lacks %s); it runs %s",
                kKernelVariable, name, missing, runs);
  }
  char runs[64];
  kernels_run_here(runs, sizeof runs);
  return fail(why, "%s=%s: no such kernel; this processor runs %s", kKernelVariable, name, runs);
}

ReliefScene relief_scene(const PreparedPicture& picture) {
  ReliefScene scene;
  scene.source = picture.source.pixels.get();
  scene.heights = picture.heights.heights.get();
  scene.light_table = picture.light_table.entries.get();
  scene.palette = picture.palette.data();
  scene.normals = picture.normals.get();
  scene.width = picture.source.width;
  scene.height = picture.source.height;
  return scene;
}

MapSource map_source(const PreparedPicture& picture) {
  MapSource source;
  source.levels = picture.heights.heights.get();
  source.alpha = picture.alpha.get();
  source.width = picture.heights.width;
  source.height = picture.heights.height;
  return source;
}

static void split_palette(const std::uint8_t* p, ReliefFrame& f) {
  f.paired = 1;
  for (int m = 0; m < kPaletteEntries; ++m) {
    f.planes[0][m] = p[3 * m];
    f.planes[1][m] = p[3 * m + 1];
    f.planes[2][m] = p[3 * m + 2];
    f.packed[m] = p[3 * m] | p[3 * m + 1] << 8 | static_cast<std::uint32_t>(p[3 * m + 2]) << 16;
    if (m % 2 == 1 && f.packed[m] != f.packed[m - 1]) f.paired = 0;
  }
  for (int c = 0; c < 3; ++c)
    for (int m = 0; m < kPaletteEntries / 2; ++m) f.pair_planes[c][m] = f.planes[c][2 * m];
}

// Whether table entry (y, x) may show another colour than the dark one.
// Values outside 0..511 count as lit: the kernels then look them up too.
static int entry_lit(const ReliefFrame& f, int y, int x) {
  const std::int32_t v = f.light_table[y * kLightTableSide + x];
  const std::uint32_t dark = f.packed[f.dark_entry];
  return v < 0 || v > kLightIndexMax || f.packed[v] != dark;
}

static int table_row_lit(const ReliefFrame& f, int y) {
  for (int x = 0; x < kLightTableSide; ++x)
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
  f.dark_entry = f.light_table[kLightTableSide * kLightTableSide - 1] & kLightIndexMax;
  for (int c = 0; c < 3; ++c) f.dark_colour[c] = f.planes[c][f.dark_entry];
  f.lit_y0 = 0;
  while (f.lit_y0 < kLightTableSide && !table_row_lit(f, f.lit_y0)) ++f.lit_y0;
  if (f.lit_y0 == kLightTableSide) {
    f.lit_x0 = f.lit_y0 = 1;
    f.lit_x1 = f.lit_y1 = 0;
    return;
  }
  f.lit_y1 = kLightIndexMax;
  while (!table_row_lit(f, f.lit_y1)) --f.lit_y1;
  f.lit_x0 = 0;
  while (!table_column_lit(f, f.lit_x0)) ++f.lit_x0;
  f.lit_x1 = kLightIndexMax;
  while (!table_column_lit(f, f.lit_x1)) --f.lit_x1;
}

static void prepare_frame(const ReliefScene& scene, const Shading& shading,
                          std::uint8_t* relief, ReliefFrame& f) {
  f.heights = scene.heights;
  f.source = scene.source;
  f.relief = relief;
  f.light_table = scene.light_table;
  f.width = scene.width;
  f.row_stride = rgb_row_stride(scene.width);
  f.glass = shading.glass;
  f.light_map = shading.light_map ? 1 : 0;
  f.damping = shading.damping;
  f.transparency = shading.transparency;
  f.column_offset = kLightCentre - static_cast<long long>(shading.light_x);
  f.row_offset = kLightCentre - static_cast<long long>(shading.light_y);
  f.slope_min = -255;
  f.slope_max = 255 * f.glass;
  split_palette(scene.palette, f);
  if (f.light_map) find_lit_box(f);
}

// The shaded pixels of box: rows 1..last_shaded_row, every column.
static PixelBox clip_to_shaded(const ReliefScene& scene, const Shading& shading,
                               const PixelBox& box) {
  const int top = last_shaded_row(scene.height, shading.window_height);
  PixelBox c = box;
  if (c.x0 < 0) c.x0 = 0;
  if (c.x1 > scene.width - 1) c.x1 = scene.width - 1;
  if (c.y0 < 1) c.y0 = 1;
  if (c.y1 > top) c.y1 = top;
  return c;
}

// The lit-mode kernel of the selected row or the first usable below it; null
// for a light of another size than 1, which the reference loop shades.
static const RenderKernel* lit_code_for_frame(const Shading& shading) {
  const int in_range = within_range(kTransparencyRange, shading.transparency) &&
                       within_range(kLightHeightRange, shading.light_height);
  if (!in_range || shading.light_size != kLightSizeRange.start) return nullptr;
  for (int i = selected_row; i < kRenderKernelCount; ++i)
    if (usable(i)) return &kRenderKernels[i];
  return nullptr;
}

// Normal-lit mode: the weights for the light's height worked out once for
// the frame, then the kernel's loop over the box.
static void render_lit_box(const ReliefScene& scene, const Shading& shading, const PixelBox& c,
                           std::uint8_t* relief) {
  const RenderKernel* code = lit_code_for_frame(shading);
  if (!code) {
    render_relief_reference_box(scene, shading, c, relief);
    return;
  }
  alignas(64) std::uint16_t weights[kLitWeights];
  fill_lit_weights(weights, shading.light_height);
  LitRows rows;
  rows.normals = scene.normals;
  rows.source = scene.source;
  rows.relief = relief;
  rows.palette = scene.palette;
  rows.weights = weights;
  rows.width = scene.width;
  rows.row_stride = rgb_row_stride(scene.width);
  rows.first_row = c.y0;
  rows.last_row = c.y1;
  rows.first_column = c.x0;
  rows.end_column = c.x1 + 1;
  rows.light_x = shading.light_x;
  rows.light_y = shading.light_y;
  rows.height = shading.light_height;
  rows.white = shading.white_light;
  rows.transparency = shading.transparency;
  code->shade_lit(rows);
}

void render_relief_box(const ReliefScene& scene, const Shading& shading, const PixelBox& box,
                       std::uint8_t* relief) {
  if (scene.height < 3 || scene.width < 1) return;
  const PixelBox c = clip_to_shaded(scene, shading, box);
  if (c.x0 > c.x1 || c.y0 > c.y1) return;
  if (shading.normal_lit) {
    if (scene.normals) render_lit_box(scene, shading, c, relief);
    return;
  }
  const RenderKernel* code = code_for_frame(shading, c.x1 - c.x0 + 1);
  if (!code) {
    render_relief_reference_box(scene, shading, c, relief);
    return;
  }
  // A few kilobytes of per-frame values, on the caller's stack: a frame
  // allocates nothing and shares nothing with another thread's.
  ReliefFrame frame;
  prepare_frame(scene, shading, relief, frame);
  frame.first_row = c.y0;
  frame.last_row = c.y1;
  frame.first_column = c.x0;
  frame.end_column = c.x1 + 1;
  code->shade(frame);
}

void render_relief(const ReliefScene& scene, const Shading& shading, std::uint8_t* relief) {
  render_relief_box(scene, shading, {0, 1, scene.width - 1, scene.height - 1}, relief);
}

// The least distance d whose scaled_distance is at least index, and the
// greatest whose scaled_distance is at most index.
static long long least_distance_to(long long index, int light_size) {
  if (light_size <= 0) {
    const long long steps = 1LL << -light_size;
    return index >= 0 ? (index + steps - 1) / steps : -(-index / steps);
  }
  return index * (1LL << light_size);
}

static long long greatest_distance_to(long long index, int light_size) {
  return least_distance_to(index + 1, light_size) - 1;
}

// The pixels p, within 0..size - 1, whose index range
// scaled_distance(p - light) + kLightCentre + [slope_min, slope_max] can
// reach the lit range [lit_low, lit_high] of one table axis. When the rim
// entry 511 is lit, any pixel whose indices clamp may reach it. Worked out in
// long long and clamped before narrowing, so that a light anywhere in the
// int range gives a box inside the picture or none.
static void reach_axis(long long light, int light_size, int slope_min, int slope_max,
                       int lit_low, int lit_high, int size, int* low, int* high) {
  if (lit_high == kLightIndexMax) {
    *low = 0;
    *high = size - 1;
    return;
  }
  long long from = light + least_distance_to(lit_low - kLightCentre - slope_max, light_size);
  long long to = light + greatest_distance_to(lit_high - kLightCentre - slope_min, light_size);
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

// Normal-lit mode: the pixels p within 0..size - 1 whose scaled distance
// from the light lies inside the reach, -255..255 (lit_walk.h); every other
// pixel takes entry 0.
static void lit_axis(long long light, int light_size, int size, int* low, int* high) {
  const int reach = kLightCentre - 1;
  long long from = light + least_distance_to(-reach, light_size);
  long long to = light + greatest_distance_to(reach, light_size);
  if (from < 0) from = 0;
  if (to > size - 1) to = size - 1;
  *low = from > to ? 1 : static_cast<int>(from);
  *high = from > to ? 0 : static_cast<int>(to);
}

static PixelBox lit_reach(const ReliefScene& scene, const Shading& shading) {
  PixelBox box;
  lit_axis(shading.light_x, shading.light_size, scene.width, &box.x0, &box.x1);
  lit_axis(shading.light_y, shading.light_size, scene.height, &box.y0, &box.y1);
  if (box.x0 > box.x1 || box.y0 > box.y1) return {1, 1, 0, 0};
  return box;
}

PixelBox relief_light_reach(const ReliefScene& scene, const Shading& shading) {
  if (shading.normal_lit) return lit_reach(scene, shading);
  ReliefFrame reach;
  prepare_frame(scene, shading, nullptr, reach);
  if (!reach.light_map) find_lit_box(reach);
  PixelBox box = {1, 1, 0, 0};
  if (reach.lit_x0 > reach.lit_x1) return box;
  reach_axis(shading.light_x, shading.light_size, reach.slope_min, reach.slope_max, reach.lit_x0,
             reach.lit_x1, scene.width, &box.x0, &box.x1);
  reach_axis(shading.light_y, shading.light_size, reach.slope_min, reach.slope_max, reach.lit_y0,
             reach.lit_y1, scene.height, &box.y0, &box.y1);
  if (box.x0 > box.x1 || box.y0 > box.y1) return {1, 1, 0, 0};
  return box;
}
