// Every kernel behind render_relief against the plain reference loop, byte
// for byte over the whole relief image: random pictures of awkward widths,
// lights near and far, both modes, glass, blends, short windows, and palettes
// and light tables that break the shortcuts the kernels take.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/rgb_image.h"
#include "base/viewer_state.h"
#include "render/height_map.h"
#include "render/kernels/render_kernels.h"
#include "render/renderer.h"

namespace {

struct Scene {
  int width = 0, height = 0;
  std::vector<std::uint8_t> source, heights, relief;
  std::vector<std::int32_t> table;
};

// Heights of three kinds: smooth hills (small slopes, as in photos), noise
// (every slope up to +-255) and flat plateaus with cliffs.
void fill_heights(Scene& s, int kind, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (int r = 0; r < s.height; ++r)
    for (int c = 0; c < s.width; ++c) {
      int v = byte(rng);
      if (kind == 0) v = (128 + 60 * ((r * 7 + c * 3) % 23) / 23 + (v & 7)) & 255;
      if (kind == 2) v = ((r / 5 + c / 9) % 3) * 110;
      s.heights[static_cast<size_t>(r) * s.width + c] = static_cast<std::uint8_t>(v);
    }
}

Scene make_scene(int width, int height, int kind, std::uint32_t seed) {
  Scene s;
  s.width = width;
  s.height = height;
  const int stride = rgb_row_stride(width);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  s.source.resize(static_cast<size_t>(stride) * height);
  for (auto& b : s.source) b = static_cast<std::uint8_t>(byte(rng));
  s.heights.resize(static_cast<size_t>(width) * height);
  fill_heights(s, kind, rng);
  // Untouched bytes must stay as they were: a pattern, not zeros.
  s.relief.resize(s.source.size());
  for (size_t i = 0; i < s.relief.size(); ++i) s.relief[i] = static_cast<std::uint8_t>(i * 7 + 3);
  s.table.assign(kLightTableSize * kLightTableSize, 0);
  return s;
}

enum PaletteKind { kExpandedRandom, kGreyRamp, kRawRandom };

// kRawRandom: every entry its own colour (entry 0 differs from entry 1) and
// no channel zero; the expanded kinds follow the loader's doubling rule.
void fill_palette(PaletteKind kind, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(1, 255);
  auto& p = viewer.palette;
  for (int m = 0; m < kPaletteEntries; ++m)
    for (int c = 0; c < 3; ++c) {
      if (kind == kGreyRamp) p[3 * m + c] = static_cast<std::uint8_t>(m / 2);
      if (kind == kRawRandom) p[3 * m + c] = static_cast<std::uint8_t>(byte(rng));
    }
  if (kind != kExpandedRandom) return;
  std::uint8_t raw[768];
  for (auto& b : raw) b = static_cast<std::uint8_t>(byte(rng));
  for (int m = 0; m < kPaletteEntries; ++m)
    for (int c = 0; c < 3; ++c)
      p[3 * m + c] = m < 2 ? raw[c]
                           : static_cast<std::uint8_t>((raw[3 * (m / 2 - 1) + c] + raw[3 * (m / 2) + c]) / 2);
}

struct Settings {
  int light_x, light_y;
  int light_map_on, glass, damping, transparency;
  int window_height;
};

void point_viewer_at(Scene& s, const Settings& set, std::uint8_t* relief) {
  viewer.source_image = s.source.data();
  viewer.height_map = s.heights.data();
  viewer.relief_image = relief;
  viewer.light_table = s.table.data();
  viewer.image_width = s.width;
  viewer.image_height = s.height;
  viewer.row_stride = rgb_row_stride(s.width);
  viewer.window_height = set.window_height;
  viewer.light_x = set.light_x;
  viewer.light_y = set.light_y;
  viewer.light_map_on = set.light_map_on;
  viewer.glass_factor = set.glass;
  viewer.damping = set.damping;
  viewer.transparency = set.transparency;
}

std::string describe(const Scene& s, const Settings& set) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%dx%d light (%d,%d) %s glass %d damping %d transparency %d window %d", s.width,
                s.height, set.light_x, set.light_y, set.light_map_on ? "light-map" : "damping",
                set.glass, set.damping, set.transparency, set.window_height);
  return text;
}

// Renders with the reference and with the kernel under test from the same
// starting bytes; true when every byte of the relief image agrees.
bool same_as_reference(Scene& s, const Settings& set) {
  std::vector<std::uint8_t> expected = s.relief, actual = s.relief;
  point_viewer_at(s, set, expected.data());
  render_relief_reference();
  point_viewer_at(s, set, actual.data());
  render_relief();
  if (viewer.light_x != set.light_x || viewer.light_y != set.light_y) return false;
  for (size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != actual[i]) {
      ADD_FAILURE() << describe(s, set) << ": first difference at byte " << i << " (row "
                    << i / viewer.row_stride << "), expected " << int(expected[i]) << " got "
                    << int(actual[i]);
      return false;
    }
  return true;
}

const int kKernels[] = {kRenderKernelPortable, kRenderKernelAvx2, kRenderKernelAvx512};

class RenderFast : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    saved_ = viewer;
    saved_kernel_ = render_kernel_in_use();
    if (!select_render_kernel(GetParam())) GTEST_SKIP() << "this processor lacks the kernel";
  }
  void TearDown() override {
    viewer = saved_;
    select_render_kernel(saved_kernel_);
  }

  // The light table as start-up builds it, into the scene's own storage.
  static void build_table(Scene& s) {
    viewer.light_table = s.table.data();
    build_light_table();
  }

 private:
  ViewerState saved_;
  int saved_kernel_ = kRenderKernelAuto;
};

const int kWidths[] = {1, 2, 3, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200};

TEST_P(RenderFast, LightMapMatchesReference) {
  fill_palette(kExpandedRandom, 1);
  int failures = 0;
  for (int width : kWidths) {
    Scene s = make_scene(width, 9, width % 3, 100 + width);
    build_table(s);
    const int lights[][2] = {{width / 2, 4},    {0, 0},         {-200, 4},     {width + 260, 8},
                             {width / 2, -250}, {width / 2, 266}, {-100000, 4}, {100000, 100000},
                             {4, -100000},      {-300, 300}};
    for (const auto& light : lights)
      for (int glass : {1, 2})
        for (int t : {0, 1, 30, 99, 100}) {
          const Settings set{light[0], light[1], 1, glass, 256, t, 9};
          failures += !same_as_reference(s, set);
          if (failures > 5) return;
        }
  }
}

TEST_P(RenderFast, DampingMatchesReference) {
  fill_palette(kExpandedRandom, 2);
  std::vector<int> dampings;
  for (int d = 0; d <= 512; d += 32) dampings.push_back(d);
  for (int d : {1, 7, 31, 255, 257, 300, 481, 510, 511}) dampings.push_back(d);
  int failures = 0;
  for (int width : kWidths) {
    Scene s = make_scene(width, 6, width % 3, 200 + width);
    for (int d : dampings)
      for (int glass : {1, 2})
        for (int t : {0, 1, 30, 99, 100}) {
          const Settings set{width / 2, 3, 0, glass, d, t, 6};
          failures += !same_as_reference(s, set);
          if (failures > 5) return;
        }
  }
}

// Wide rows with the light in the middle: dark blocks, lit blocks and the
// blocks where the two meet, on every kind of ground.
TEST_P(RenderFast, WideRowsAroundTheLightMatchReference) {
  for (int kind = 0; kind < 3; ++kind) {
    Scene s = make_scene(1000 + 37 * kind, 40, kind, 300 + kind);
    build_table(s);
    fill_palette(kExpandedRandom, 3 + kind);
    for (int glass : {1, 2})
      for (int t : {0, 30})
        for (int light_y : {20, -230, 290, -520})
          EXPECT_TRUE(same_as_reference(s, {500, light_y, 1, glass, 256, t, 40}));
  }
}

TEST_P(RenderFast, WindowHeightsThatCutThePictureMatchReference) {
  Scene s = make_scene(70, 30, 1, 400);
  build_table(s);
  fill_palette(kExpandedRandom, 5);
  for (int window : {0, 1, 5, 27, 40})
    for (int light_map_on : {0, 1}) {
      SCOPED_TRACE(window);
      EXPECT_TRUE(same_as_reference(s, {35, 15, light_map_on, 1, 256, 0, window}));
    }
  Scene low = make_scene(70, 3, 1, 401);
  EXPECT_TRUE(same_as_reference(low, {35, 1, 0, 1, 256, 0, 0}));
}

// A palette whose every entry differs (so entries 0 and 1 of the dark rim
// differ) and one whose entry 0 has no zero channel, over the real table.
TEST_P(RenderFast, PalettesWithDistinctEntriesMatchReference) {
  for (PaletteKind kind : {kRawRandom, kGreyRamp}) {
    fill_palette(kind, 6);
    for (int width : {33, 129, 700}) {
      Scene s = make_scene(width, 20, 0, 500 + width);
      build_table(s);
      for (int glass : {1, 2})
        for (const auto& light : {std::pair<int, int>{width / 2, 10}, {width + 240, -240},
                                  {-100000, 10}, {width / 2, 100000}})
          EXPECT_TRUE(same_as_reference(s, {light.first, light.second, 1, glass, 256, 30, 20}));
    }
  }
}

// Tables that are not a light spot: random entries everywhere, a single lit
// entry, a bright rim, and all dark. The kernels judge the table each frame.
TEST_P(RenderFast, UnusualLightTablesMatchReference) {
  fill_palette(kExpandedRandom, 7);
  Scene s = make_scene(300, 12, 1, 600);
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> entry(0, 511);
  const auto fill = [&](int which) {
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        int v = 0;
        if (which == 0) v = entry(rng);
        if (which == 1) v = (y == 300 && x == 17) ? 400 : 0;
        if (which == 2) v = (y == 511 || x == 511) ? 300 : 0;
        if (which == 3) v = 5;
        s.table[y * 512 + x] = v;
      }
  };
  for (int which = 0; which < 4; ++which) {
    SCOPED_TRACE(which);
    fill(which);
    for (const auto& light : {std::pair<int, int>{150, 6}, {-100000, 6}, {1000, 400}, {-39, -294}})
      for (int glass : {1, 2})
        EXPECT_TRUE(same_as_reference(s, {light.first, light.second, 1, glass, 256, 0, 12}));
  }
}

std::string kernel_name(const ::testing::TestParamInfo<int>& info) {
  const char* names[] = {"Auto", "Portable", "Avx2", "Avx512"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Kernels, RenderFast, ::testing::ValuesIn(kKernels), kernel_name);

// The blend divides by 100 with a multiply and a shift; exact for every sum a
// channel can reach (255 * 100 at most).
TEST(RenderDivide, MultiplyShiftIsExactDivisionBy100) {
  for (int x = 0; x <= 25500; ++x)
    ASSERT_EQ((x * kDivideBy100Multiplier) >> kDivideBy100Shift, x / 100) << x;
}

}  // namespace
