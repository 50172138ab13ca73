// What the relief benchmarks share, native and WebAssembly alike, so that
// their figures compare: the photo-like picture prepared as start-up
// prepares one, with the relief it is shaded into, and the shading modes
// with the light in the middle.
#pragma once

#include "base/picture.h"
#include "render/renderer.h"

// A prepared picture and its relief, as start-up leaves them: buffers from
// allocate_large, aligned and on large pages where the system gives them,
// which changes what the memory traffic costs.
struct BenchPicture {
  PreparedPicture prepared;
  Picture relief;
};

// Draws the sample scene at width x height and builds its tables and a
// palette file's worth of colours. Returns 1, or 0 when out of memory.
int draw_bench_picture(int width, int height, BenchPicture* p);

struct BenchMode {
  const char* name;  // as the benchmarks' names and tools/web-bench.sh show it
  int light_map_on, glass, transparency;
};

constexpr int kBenchModeCount = 8;
extern const BenchMode kBenchModes[kBenchModeCount];

// The mode's shading of scene: the light in the middle and a window as tall
// as the picture, every other setting at its default.
Shading bench_shading(const ReliefScene& scene, const BenchMode& mode);
