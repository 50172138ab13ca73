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

#include "base/picture.h"
#include "render/height_map.h"
#include "render/renderer.h"
#include "render/renderer_reference.h"
#include "sample_scene.h"

namespace {

// A prepared picture and its relief, as start-up leaves them: buffers from
// allocate_large, aligned and on large pages where the system gives them,
// which changes what the memory traffic costs.
struct BenchPicture {
  PreparedPicture prepared;
  Picture relief;
};

// A palette file's worth of colours, doubled to 512 entries the way the
// loader does it: blue shadows to warm highlights.
void fill_palette(Palette* pal) {
  std::uint8_t raw[3 * kPaletteFileEntries];
  for (int m = 0; m < kPaletteFileEntries; ++m) {
    raw[3 * m] = static_cast<std::uint8_t>(m * m / 255);
    raw[3 * m + 1] = static_cast<std::uint8_t>(m * 3 / 4 + 20 * (m > 40));
    raw[3 * m + 2] = static_cast<std::uint8_t>(60 + m * 195 / 255);
  }
  for (int e = 0; e < kPaletteEntries; ++e)
    for (int c = 0; c < 3; ++c)
      (*pal)[3 * e + c] =
          e < 2 ? raw[c]
                : static_cast<std::uint8_t>((raw[3 * (e / 2 - 1) + c] + raw[3 * (e / 2) + c]) / 2);
}

void draw_picture(int width, int height, BenchPicture* p) {
  PreparedPicture& prepared = p->prepared;
  if (!allocate_picture(width, height, 3, &prepared.source, nullptr) ||
      !allocate_picture(width, height, 3, &p->relief, nullptr)) {
    std::fprintf(stderr, "embossa-bench: out of memory for the pictures\n");
    std::exit(1);
  }
  clear_picture(&p->relief);
  draw_sample_scene(width, height, prepared.source.pixels.get());
  if (!build_height_map(prepared.source, &prepared.heights, nullptr) ||
      !build_light_table(&prepared.light_table, nullptr)) {
    std::fprintf(stderr, "embossa-bench: out of memory for the tables\n");
    std::exit(1);
  }
  fill_palette(&prepared.palette);
}

// 270 rows: a 16:9 picture whose buffers fit in a 1 MB level-2 cache, to
// tell arithmetic from memory traffic.
BenchPicture& picture(int height) {
  static BenchPicture small, hd, uhd;
  BenchPicture& p = height == 270 ? small : height == 1080 ? hd : uhd;
  if (p.relief.empty()) draw_picture(height * 16 / 9, height, &p);
  return p;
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

void report_pixels(benchmark::State& state, const BenchPicture& p) {
  const double pixels = static_cast<double>(p.relief.width) * p.relief.height;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
  state.counters["ns_per_pixel"] = benchmark::Counter(
      pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The light in the middle and a window as tall as the picture.
void run_case(benchmark::State& state, Case c) {
  BenchPicture& p = picture(c.height);
  const ReliefScene scene = relief_scene(p.prepared);
  Shading shading;
  shading.light_x = scene.width / 2;
  shading.light_y = scene.height / 2;
  shading.window_height = scene.height;
  shading.light_map = c.mode.light_map_on;
  shading.glass = c.mode.glass;
  shading.transparency = c.mode.transparency;
  if (c.kernel != kReference && !select_render_kernel(c.kernel)) {
    state.SkipWithError("this build or processor can't run the kernel (see above)");
    return;
  }
  std::uint8_t* relief = p.relief.pixels.get();
  for (auto _ : state) {
    if (c.kernel == kReference)
      render_relief_reference(scene, shading, relief);
    else
      render_relief(scene, shading, relief);
    benchmark::DoNotOptimize(relief);
    benchmark::ClobberMemory();
  }
  report_pixels(state, p);
  select_render_kernel(kRenderKernelAuto);
}

// The least any renderer must do: read each height byte once and write each
// output byte once.
void traffic_floor(benchmark::State& state) {
  BenchPicture& p = picture(1080);
  const int width = p.relief.width;
  for (auto _ : state) {
    std::uint64_t seen = 0;
    for (int row = 1; row < p.relief.height - 1; ++row) {
      const std::uint8_t* h = p.prepared.heights.heights.get() + static_cast<size_t>(row) * width;
      for (int k = 0; k + 8 <= width; k += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, h + k, 8);
        seen |= eight;
      }
      std::memset(p.relief.row(row), static_cast<int>(seen & 0xFF), 3 * static_cast<size_t>(width));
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
  return 0;
}
