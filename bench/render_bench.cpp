// embossa-bench: the relief renderer per frame on photo-like pictures, in
// every mode: each kernel of the table and the reference loop at 1920 x 1080,
// the automatic choice also at 3840 x 2160 and at a size that fits in the
// processor's cache; and the memory-traffic floor (read one height byte,
// write three output bytes per pixel) for scale. Every benchmark reports
// ns_per_pixel over the picture's pixels; a kernel this build or processor
// can't run reports why instead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/large_buffer.h"
#include "base/rgb_image.h"
#include "base/viewer_state.h"
#include "render/height_map.h"
#include "render/renderer.h"
#include "sample_scene.h"

namespace {

struct Picture {
  int width = 0, height = 0, stride = 0;
  std::uint8_t *source = nullptr, *relief = nullptr, *heights = nullptr;
};

// Zeroed bytes from allocate_large, as start-up's buffers are: aligned, and
// on large pages where the system gives them, which changes what the memory
// traffic costs.
std::uint8_t* large_bytes(std::size_t n) {
  auto* bytes = static_cast<std::uint8_t*>(allocate_large(n));
  if (!bytes) {
    std::fprintf(stderr, "embossa-bench: out of memory for the pictures\n");
    std::exit(1);
  }
  std::memset(bytes, 0, n);
  return bytes;
}

Picture draw_picture(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.stride = rgb_row_stride(width);
  p.source = large_bytes(rgb_image_bytes(width, height));
  p.relief = large_bytes(rgb_image_bytes(width, height));
  p.heights = large_bytes(static_cast<std::size_t>(width) * height);
  draw_sample_scene(width, height, p.source);
  return p;
}

// A palette file's worth of colours, doubled to 512 entries the way the
// loader does it: blue shadows to warm highlights.
void fill_palette() {
  std::uint8_t raw[768];
  for (int m = 0; m < 256; ++m) {
    raw[3 * m] = static_cast<std::uint8_t>(m * m / 255);
    raw[3 * m + 1] = static_cast<std::uint8_t>(m * 3 / 4 + 20 * (m > 40));
    raw[3 * m + 2] = static_cast<std::uint8_t>(60 + m * 195 / 255);
  }
  auto& pal = viewer.palette;
  for (int e = 0; e < kPaletteEntries; ++e)
    for (int c = 0; c < 3; ++c)
      pal[3 * e + c] = e < 2 ? raw[c]
                             : static_cast<std::uint8_t>((raw[3 * (e / 2 - 1) + c] + raw[3 * (e / 2) + c]) / 2);
}

// 270 rows: a 16:9 picture whose buffers fit in a 1 MB level-2 cache, to
// tell arithmetic from memory traffic.
Picture& picture(int height) {
  static Picture small, hd, uhd;
  Picture& p = height == 270 ? small : height == 1080 ? hd : uhd;
  if (p.width == 0) p = draw_picture(height * 16 / 9, height);
  return p;
}

// Points the viewer at the picture, as start-up would leave it, with the
// light in the middle and a window as tall as the picture.
void show(Picture& p) {
  viewer.source_image = p.source;
  viewer.relief_image = p.relief;
  viewer.height_map = p.heights;
  viewer.image_width = p.width;
  viewer.image_height = p.height;
  viewer.row_stride = p.stride;
  viewer.window_width = p.width;
  viewer.window_height = p.height;
  viewer.light_x = p.width / 2;
  viewer.light_y = p.height / 2;
  build_height_map();
  if (!viewer.light_table) build_light_table();
  fill_palette();
}

struct Mode {
  const char* name;
  int light_map_on, glass, transparency;
};

const Mode kModes[] = {
    {"lightmap", 1, 1, 0},      {"glass", 1, 2, 0},        {"blend30", 1, 1, 30},
    {"glass_blend30", 1, 2, 30}, {"damping", 0, 1, 0},      {"damping_glass", 0, 2, 0},
    {"damping_blend30", 0, 1, 30}, {"damping_glass_blend30", 0, 2, 30},
};

constexpr int kReference = -1;  // the plain loop, in place of a kRenderKernel* id

struct Case {
  int height;
  Mode mode;
  int kernel;  // kRenderKernel*, or kReference
};

void report_pixels(benchmark::State& state, const Picture& p) {
  const double pixels = static_cast<double>(p.width) * p.height;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
  state.counters["ns_per_pixel"] = benchmark::Counter(
      pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run_case(benchmark::State& state, Case c) {
  Picture& p = picture(c.height);
  show(p);
  viewer.light_map_on = c.mode.light_map_on;
  viewer.glass_factor = c.mode.glass;
  viewer.transparency = c.mode.transparency;
  viewer.damping = 256;
  if (c.kernel != kReference && !select_render_kernel(c.kernel)) {
    state.SkipWithError("this build or processor can't run the kernel (see above)");
    return;
  }
  for (auto _ : state) {
    if (c.kernel == kReference)
      render_relief_reference();
    else
      render_relief();
    benchmark::DoNotOptimize(p.relief);
    benchmark::ClobberMemory();
  }
  report_pixels(state, p);
  select_render_kernel(kRenderKernelAuto);
}

// The least any renderer must do: read each height byte once and write each
// output byte once.
void traffic_floor(benchmark::State& state) {
  Picture& p = picture(1080);
  show(p);
  for (auto _ : state) {
    std::uint64_t seen = 0;
    for (int row = 1; row < p.height - 1; ++row) {
      const std::uint8_t* h = p.heights + static_cast<size_t>(row) * p.width;
      for (int k = 0; k + 8 <= p.width; k += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, h + k, 8);
        seen |= eight;
      }
      std::memset(p.relief + static_cast<size_t>(row) * p.stride,
                  static_cast<int>(seen & 0xFF), 3 * static_cast<size_t>(p.width));
    }
    benchmark::DoNotOptimize(seen);
    benchmark::ClobberMemory();
  }
  report_pixels(state, p);
}

void add_case(const std::string& kernel, const Case& c) {
  const std::string name = "render/" + kernel + "/" + c.mode.name + "/" +
                           std::to_string(c.height) + "p";
  benchmark::RegisterBenchmark(name.c_str(), run_case, c);
}

// Each kernel of the table by name, then the reference loop, then the
// automatic choice at three sizes. A kernel that can't run here is still
// listed, with the reason, so that a missing figure is never silent.
void register_cases() {
  for (const RenderKernel& kernel : kRenderKernels) {
    const char* missing = nullptr;
    if (!render_kernel_runs_here(kernel, &missing))
      std::fprintf(stderr, "The %s kernel can't run here: it needs %s.\n", kernel.name, missing);
    for (const Mode& mode : kModes) add_case(kernel.name, {1080, mode, kernel.id});
  }
  for (const Mode& mode : kModes) add_case("reference", {1080, mode, kReference});
  for (int height : {1080, 2160, 270})
    for (const Mode& mode : kModes) add_case("auto", {height, mode, kRenderKernelAuto});
}

}  // namespace

int main(int argc, char** argv) {
  register_cases();
  benchmark::RegisterBenchmark("traffic_floor_1080p", traffic_floor);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::free(viewer.light_table);
  viewer.light_table = nullptr;
  return 0;
}
