// embossa-bench: the relief renderer per frame on photo-like pictures of
// 1920 x 1080 and 3840 x 2160, in every mode, for the automatic kernel, each
// kernel by name and the reference loop; and the memory-traffic floor (read
// one height byte, write three output bytes per pixel) for scale. Every
// benchmark reports ns_per_pixel over the picture's pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/rgb_image.h"
#include "base/viewer_state.h"
#include "render/height_map.h"
#include "render/renderer.h"
#include "sample_scene.h"

namespace {

struct Picture {
  int width = 0, height = 0, stride = 0;
  std::vector<std::uint8_t> source, relief, heights;
};

Picture draw_picture(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.stride = rgb_row_stride(width);
  p.source.assign(static_cast<size_t>(p.stride) * height, 0);
  p.relief.assign(p.source.size(), 0);
  p.heights.assign(static_cast<size_t>(width) * height, 0);
  draw_sample_scene(width, height, p.source.data());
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
  viewer.source_image = p.source.data();
  viewer.relief_image = p.relief.data();
  viewer.height_map = p.heights.data();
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

enum Mode { kLightMap, kDamping };

struct Case {
  const char* name;
  int height;
  Mode mode;
  int glass;
  int transparency;
  int kernel;  // kRenderKernel*, or -1 for the reference loop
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
  viewer.light_map_on = c.mode == kLightMap;
  viewer.glass_factor = c.glass;
  viewer.transparency = c.transparency;
  viewer.damping = 256;
  if (c.kernel >= 0 && !select_render_kernel(c.kernel)) {
    state.SkipWithError("this processor lacks the kernel");
    return;
  }
  for (auto _ : state) {
    if (c.kernel < 0)
      render_relief_reference();
    else
      render_relief();
    benchmark::DoNotOptimize(p.relief.data());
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
      const std::uint8_t* h = p.heights.data() + static_cast<size_t>(row) * p.width;
      for (int k = 0; k + 8 <= p.width; k += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, h + k, 8);
        seen |= eight;
      }
      std::memset(p.relief.data() + static_cast<size_t>(row) * p.stride,
                  static_cast<int>(seen & 0xFF), 3 * static_cast<size_t>(p.width));
    }
    benchmark::DoNotOptimize(seen);
    benchmark::ClobberMemory();
  }
  report_pixels(state, p);
}

constexpr int kAuto = kRenderKernelAuto;
constexpr int kReference = -1;

const Case kCases[] = {
    {"render_lightmap_1080p", 1080, kLightMap, 1, 0, kAuto},
    {"render_glass_1080p", 1080, kLightMap, 2, 0, kAuto},
    {"render_blend30_1080p", 1080, kLightMap, 1, 30, kAuto},
    {"render_glass_blend30_1080p", 1080, kLightMap, 2, 30, kAuto},
    {"render_damping_1080p", 1080, kDamping, 1, 0, kAuto},
    {"render_damping_glass_1080p", 1080, kDamping, 2, 0, kAuto},
    {"render_damping_blend30_1080p", 1080, kDamping, 1, 30, kAuto},
    {"render_damping_glass_blend30_1080p", 1080, kDamping, 2, 30, kAuto},
    {"render_lightmap_2160p", 2160, kLightMap, 1, 0, kAuto},
    {"render_glass_2160p", 2160, kLightMap, 2, 0, kAuto},
    {"render_blend30_2160p", 2160, kLightMap, 1, 30, kAuto},
    {"render_glass_blend30_2160p", 2160, kLightMap, 2, 30, kAuto},
    {"render_damping_2160p", 2160, kDamping, 1, 0, kAuto},
    {"render_damping_glass_2160p", 2160, kDamping, 2, 0, kAuto},
    {"render_damping_blend30_2160p", 2160, kDamping, 1, 30, kAuto},
    {"render_damping_glass_blend30_2160p", 2160, kDamping, 2, 30, kAuto},
    {"render_lightmap_270p", 270, kLightMap, 1, 0, kAuto},
    {"render_glass_blend30_270p", 270, kLightMap, 2, 30, kAuto},
    {"render_damping_270p", 270, kDamping, 1, 0, kAuto},
    {"render_damping_blend30_270p", 270, kDamping, 1, 30, kAuto},
    {"render_reference_1080p", 1080, kLightMap, 1, 0, kReference},
    {"render_reference_glass_1080p", 1080, kLightMap, 2, 0, kReference},
    {"render_reference_blend30_1080p", 1080, kLightMap, 1, 30, kReference},
    {"render_reference_glass_blend30_1080p", 1080, kLightMap, 2, 30, kReference},
    {"render_reference_damping_1080p", 1080, kDamping, 1, 0, kReference},
    {"render_reference_damping_glass_1080p", 1080, kDamping, 2, 0, kReference},
    {"render_reference_damping_blend30_1080p", 1080, kDamping, 1, 30, kReference},
    {"render_reference_damping_glass_blend30_1080p", 1080, kDamping, 2, 30, kReference},
    {"render_portable_lightmap_1080p", 1080, kLightMap, 1, 0, kRenderKernelPortable},
    {"render_portable_damping_1080p", 1080, kDamping, 1, 0, kRenderKernelPortable},
    {"render_portable_blend30_1080p", 1080, kLightMap, 1, 30, kRenderKernelPortable},
    {"render_avx2_lightmap_1080p", 1080, kLightMap, 1, 0, kRenderKernelAvx2},
    {"render_avx2_glass_1080p", 1080, kLightMap, 2, 0, kRenderKernelAvx2},
    {"render_avx2_damping_1080p", 1080, kDamping, 1, 0, kRenderKernelAvx2},
    {"render_avx2_blend30_1080p", 1080, kLightMap, 1, 30, kRenderKernelAvx2},
    {"render_avx2_damping_glass_blend30_1080p", 1080, kDamping, 2, 30, kRenderKernelAvx2},
    {"render_avx512_lightmap_1080p", 1080, kLightMap, 1, 0, kRenderKernelAvx512},
    {"render_avx512_glass_1080p", 1080, kLightMap, 2, 0, kRenderKernelAvx512},
    {"render_avx512_damping_1080p", 1080, kDamping, 1, 0, kRenderKernelAvx512},
    {"render_avx512_blend30_1080p", 1080, kLightMap, 1, 30, kRenderKernelAvx512},
    {"render_avx512_damping_glass_blend30_1080p", 1080, kDamping, 2, 30, kRenderKernelAvx512},
};

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) benchmark::RegisterBenchmark(c.name, run_case, c);
  benchmark::RegisterBenchmark("traffic_floor_1080p", traffic_floor);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::free(viewer.light_table);
  viewer.light_table = nullptr;
  return 0;
}
