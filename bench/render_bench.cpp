// embossa-bench: the relief renderer per frame on photo-like pictures, in
// every mode (normal-lit too): each kernel of the table and the reference loop at 1920 x 1080,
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
#include <utility>

#include "base/picture.h"
#include "render/height_map.h"
#include "render/maps.h"
#include "render/renderer.h"
#include "render/renderer_reference.h"
#include "bench_frame.h"

namespace {

// 270 rows: a 16:9 picture whose buffers fit in a 1 MB level-2 cache, to
// tell arithmetic from memory traffic.
BenchPicture& picture(int height) {
  static BenchPicture small, hd, uhd;
  BenchPicture& p = height == 270 ? small : height == 1080 ? hd : uhd;
  if (p.relief.empty() && !draw_bench_picture(height * 16 / 9, height, &p)) {
    std::fprintf(stderr, "embossa-bench: out of memory for the pictures\n");
    std::exit(1);
  }
  return p;
}

constexpr int kReference = -1;  // the plain loop, in place of a kRenderKernel* id

struct Case {
  int height;
  BenchMode mode;
  int kernel;  // kRenderKernel*, or kReference
  int normal_lit = 0;  // 1: normal-lit mode, the light at the height it starts at
};

// Normal-lit mode lights the picture's normal map, which start-up builds
// beside the heights for the viewer; the benchmark builds it on first use.
void add_normals(BenchPicture& p) {
  if (p.prepared.normals) return;
  SampleImage map;
  if (!make_map(kNormalMap, map_source(p.prepared), MapSettings{}, 1, &map, nullptr)) {
    std::fprintf(stderr, "embossa-bench: out of memory for the normal map\n");
    std::exit(1);
  }
  p.prepared.normals = std::move(map.bytes);
}

void report_pixels(benchmark::State& state, const BenchPicture& p) {
  const double pixels = static_cast<double>(p.relief.width) * p.relief.height;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
  state.counters["ns_per_pixel"] = benchmark::Counter(
      pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run_case(benchmark::State& state, Case c) {
  BenchPicture& p = picture(c.height);
  if (c.normal_lit) add_normals(p);
  const ReliefScene scene = relief_scene(p.prepared);
  Shading shading = bench_shading(scene, c.mode);
  shading.normal_lit = c.normal_lit;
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
  const std::string mode = c.normal_lit ? std::string("normal_lit_") + c.mode.name : c.mode.name;
  const std::string name = "render/" + kernel + "/" + mode + "/" + std::to_string(c.height) + "p";
  benchmark::RegisterBenchmark(name.c_str(), run_case, c);
}

// Normal-lit mode, plain and blended (the light map's two modes of the
// shared table), for a kernel of the table or the reference loop.
void add_lit_cases(const std::string& kernel, int height, int id) {
  for (int mode : {0, 2}) add_case(kernel, {height, kBenchModes[mode], id, 1});
}

// Each kernel of the table by name, then the reference loop, then the
// automatic choice at three sizes, each in the table's modes and normal-lit.
// A kernel that can't run here is still listed, with the reason, so that a
// missing figure is never silent.
void register_cases() {
  for (const RenderKernel& kernel : kRenderKernels) {
    const char* missing = nullptr;
    if (!render_kernel_runs_here(kernel, &missing))
      std::fprintf(stderr, "The %s kernel can't run here: it needs %s.\n", kernel.name, missing);
    for (const BenchMode& mode : kBenchModes) add_case(kernel.name, {1080, mode, kernel.id});
    add_lit_cases(kernel.name, 1080, kernel.id);
  }
  for (const BenchMode& mode : kBenchModes) add_case("reference", {1080, mode, kReference});
  add_lit_cases("reference", 1080, kReference);
  for (int height : {1080, 2160, 270}) {
    for (const BenchMode& mode : kBenchModes) add_case("auto", {height, mode, kRenderKernelAuto});
    add_lit_cases("auto", height, kRenderKernelAuto);
  }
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
