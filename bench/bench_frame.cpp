// The relief benchmarks' picture and modes: see bench_frame.h.
#include "bench_frame.h"

#include <cstdint>

#include "render/height_map.h"
#include "sample_scene.h"

// A palette file's worth of colours, doubled to 512 entries the way the
// loader does it: blue shadows to warm highlights.
static void fill_palette(Palette* pal) {
  std::uint8_t raw[3 * kPaletteFileEntries];
  for (int m = 0; m < kPaletteFileEntries; ++m) {
    // All three ramps stay within a byte: at m = 255 red is 255, green 191 + 20 = 211 and blue 60
    // + 195 = 255.
    raw[3 * m] = static_cast<std::uint8_t>(m * m / 255);
    raw[3 * m + 1] = static_cast<std::uint8_t>(m * 3 / 4 + 20 * (m > 40));
    raw[3 * m + 2] = static_cast<std::uint8_t>(60 + m * 195 / 255);
  }
  // Entries come in equal pairs, each the mean of two neighbouring file colours: 6 and 7 both
  // average colours 2 and 3. The first pair has no colour before it, so it takes colour 0 unmixed.
  for (int e = 0; e < kPaletteEntries; ++e)
    for (int c = 0; c < 3; ++c)
      (*pal)[3 * e + c] =
          e < 2 ? raw[c]
                : static_cast<std::uint8_t>((raw[3 * (e / 2 - 1) + c] + raw[3 * (e / 2) + c]) / 2);
}

int draw_bench_picture(int width, int height, BenchPicture* p) {
  PreparedPicture& prepared = p->prepared;
  if (!allocate_picture(width, height, 3, &prepared.source, nullptr)) return 0;
  if (!allocate_picture(width, height, 3, &p->relief, nullptr)) return 0;
  clear_picture(&p->relief);
  // The scene must be drawn before the height map is built, since the heights are derived from its
  // pixels.
  draw_sample_scene(width, height, prepared.source.pixels.get());
  if (!build_height_map(prepared.source, &prepared.heights, nullptr)) return 0;
  if (!build_light_table(&prepared.light_table, nullptr)) return 0;
  fill_palette(&prepared.palette);
  return 1;
}

// Order matters: the normal-lit benchmarks pick entries 0 and 2 by index, expecting the light map
// plain and blended.
const BenchMode kBenchModes[kBenchModeCount] = {
    {"lightmap", 1, 1, 0},      {"glass", 1, 2, 0},        {"blend30", 1, 1, 30},
    {"glass_blend30", 1, 2, 30}, {"damping", 0, 1, 0},      {"damping_glass", 0, 2, 0},
    {"damping_blend30", 0, 1, 30}, {"damping_glass_blend30", 0, 2, 30},
};

Shading bench_shading(const ReliefScene& scene, const BenchMode& mode) {
  Shading shading;
  // Integer halves: 1920 x 1080 puts the light at 960, 540.
  shading.light_x = scene.width / 2;
  shading.light_y = scene.height / 2;
  shading.window_height = scene.height;
  shading.light_map = mode.light_map_on;
  shading.glass = mode.glass;
  shading.transparency = mode.transparency;
  return shading;
}
