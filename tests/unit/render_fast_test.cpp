// Every kernel behind render_relief against the plain reference loop, byte
// for byte over the whole relief image: random pictures of awkward widths,
// lights near and far, both modes, glass, blends, short windows, palettes
// and light tables that break the shortcuts the kernels take, and boxes of
// every shape; two threads rendering at once; and the light's reach against
// what a full render shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "render/height_map.h"
#include "render/kernels/render_kernels.h"
#include "render/renderer.h"
#include "render/renderer_reference.h"
#include "support/kernel_fixture.h"
#include "support/render_scene.h"

namespace {

// Heights of four kinds: smooth hills (small slopes, as in photos), noise
// (every slope up to +-255), flat plateaus with cliffs, and ridges two
// columns wide whose height changes from row to row, so that the palette keys
// of one block spread over anything from none to a hundred.
void fill_heights(RenderScene& s, int kind, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (int r = 0; r < s.height; ++r)
    for (int c = 0; c < s.width; ++c) {
      int v = byte(rng);
      if (kind == 0) v = (128 + 60 * ((r * 7 + c * 3) % 23) / 23 + (v & 7)) & 255;
      if (kind == 2) v = ((r / 5 + c / 9) % 3) * 110;
      if (kind == 3) v = (c / 2 % 2) * (r % 9) * 25;
      s.heights[static_cast<size_t>(r) * s.width + c] = static_cast<std::uint8_t>(v);
    }
}

// A random source over heights of the kind, an all-dark light table (see
// fill_light_table) and a black palette (see fill_palette).
RenderScene make_scene(int width, int height, int kind, std::uint32_t seed) {
  RenderScene s = make_render_scene(width, height);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : s.source) b = static_cast<std::uint8_t>(byte(rng));
  fill_heights(s, kind, rng);
  return s;
}

enum PaletteKind { kExpandedRandom, kGreyRamp, kRawRandom };

// kRawRandom: every entry its own colour (entry 0 differs from entry 1) and
// no channel zero; the expanded kinds follow the loader's doubling rule.
void fill_palette(Palette* palette, PaletteKind kind, std::uint32_t seed) {
  if (kind == kGreyRamp) {
    *palette = grey_ramp_palette();
    return;
  }
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(1, 255);
  Palette& p = *palette;
  if (kind == kRawRandom) {
    for (auto& channel : p) channel = static_cast<std::uint8_t>(byte(rng));
    return;
  }
  std::uint8_t raw[768];
  for (auto& b : raw) b = static_cast<std::uint8_t>(byte(rng));
  for (int m = 0; m < kPaletteEntries; ++m)
    for (int c = 0; c < 3; ++c)
      p[3 * m + c] = m < 2 ? raw[c]
                           : static_cast<std::uint8_t>((raw[3 * (m / 2 - 1) + c] + raw[3 * (m / 2) + c]) / 2);
}

// A shading in the order the tables below read: the light, the mode, the
// glass factor, damping, transparency and the window's height.
Shading shade(int light_x, int light_y, int light_map, int glass, int damping, int transparency,
              int window_height) {
  Shading shading;
  shading.light_x = light_x;
  shading.light_y = light_y;
  shading.light_map = light_map;
  shading.glass = glass;
  shading.damping = damping;
  shading.transparency = transparency;
  shading.window_height = window_height;
  return shading;
}

std::string describe(const RenderScene& s, const Shading& set) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%dx%d light (%d,%d) %s glass %d damping %d transparency %d window %d", s.width,
                s.height, set.light_x, set.light_y, set.light_map ? "light-map" : "damping",
                set.glass, set.damping, set.transparency, set.window_height);
  return text;
}

// Renders with the reference and with the kernel under test from the same
// starting bytes; true when every byte of the relief image agrees and the
// shading handed in is as it was.
bool same_as_reference(const RenderScene& s, const Shading& set) {
  std::vector<std::uint8_t> expected = s.relief, actual = s.relief;
  render_relief_reference(s.view(), set, expected.data());
  Shading handed = set;
  render_relief(s.view(), handed, actual.data());
  if (handed != set) {
    ADD_FAILURE() << describe(s, set) << ": the shading changed";
    return false;
  }
  for (size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != actual[i]) {
      ADD_FAILURE() << describe(s, set) << ": first difference at byte " << i << " (row "
                    << i / s.stride() << "), expected " << int(expected[i]) << " got "
                    << int(actual[i]);
      return false;
    }
  return true;
}

// Every kernel of the table.
class RenderFast : public KernelFixture {
 protected:
  // The light table as start-up builds it, into the scene's own storage.
  static void build_table(RenderScene& s) { fill_light_table(s.table.data()); }
};

const int kWidths[] = {1, 2, 3, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200};

TEST_P(RenderFast, LightMapMatchesReference) {
  int failures = 0;
  for (int width : kWidths) {
    RenderScene s = make_scene(width, 9, width % 3, 100 + width);
    build_table(s);
    fill_palette(&s.palette, kExpandedRandom, 1);
    const int lights[][2] = {{width / 2, 4},    {0, 0},         {-200, 4},     {width + 260, 8},
                             {width / 2, -250}, {width / 2, 266}, {-100000, 4}, {100000, 100000},
                             {4, -100000},      {-300, 300},    {INT_MIN, INT_MAX},
                             {INT_MAX, INT_MIN}};
    for (const auto& light : lights)
      for (int glass : {1, 2})
        for (int t : {0, 1, 30, 99, 100}) {
          const Shading set = shade(light[0], light[1], 1, glass, 256, t, 9);
          failures += !same_as_reference(s, set);
          if (failures > 5) return;
        }
  }
}

TEST_P(RenderFast, DampingMatchesReference) {
  std::vector<int> dampings;
  for (int d = 0; d <= 512; d += 32) dampings.push_back(d);
  for (int d : {1, 7, 31, 255, 257, 300, 481, 510, 511}) dampings.push_back(d);
  int failures = 0;
  for (int width : kWidths) {
    RenderScene s = make_scene(width, 6, width % 3, 200 + width);
    fill_palette(&s.palette, kExpandedRandom, 2);
    for (int d : dampings)
      for (int glass : {1, 2})
        for (int t : {0, 1, 30, 99, 100}) {
          const Shading set = shade(width / 2, 3, 0, glass, d, t, 6);
          failures += !same_as_reference(s, set);
          if (failures > 5) return;
        }
  }
}

// Blocks whose keys spread wider than one lookup window, in both modes and
// with both kinds of palette.
TEST_P(RenderFast, SteepRampsMatchReference) {
  RenderScene s = make_scene(300, 40, 3, 250);
  build_table(s);
  for (PaletteKind palette : {kExpandedRandom, kRawRandom}) {
    fill_palette(&s.palette, palette, 9);
    for (int glass : {1, 2})
      for (int t : {0, 30}) {
        EXPECT_TRUE(same_as_reference(s, shade(150, 20, 1, glass, 256, t, 40)));
        EXPECT_TRUE(same_as_reference(s, shade(0, 0, 0, glass, 256, t, 40)));
      }
  }
}

// Wide rows with the light in the middle: dark blocks, lit blocks and the
// blocks where the two meet, on every kind of ground.
TEST_P(RenderFast, WideRowsAroundTheLightMatchReference) {
  for (int kind = 0; kind < 3; ++kind) {
    RenderScene s = make_scene(1000 + 37 * kind, 40, kind, 300 + kind);
    build_table(s);
    fill_palette(&s.palette, kExpandedRandom, 3 + kind);
    for (int glass : {1, 2})
      for (int t : {0, 30})
        for (int light_y : {20, -230, 290, -520})
          EXPECT_TRUE(same_as_reference(s, shade(500, light_y, 1, glass, 256, t, 40)));
  }
}

TEST_P(RenderFast, WindowHeightsThatCutThePictureMatchReference) {
  RenderScene s = make_scene(70, 30, 1, 400);
  build_table(s);
  fill_palette(&s.palette, kExpandedRandom, 5);
  for (int window : {0, 1, 5, 27, 40})
    for (int light_map_on : {0, 1}) {
      SCOPED_TRACE(window);
      EXPECT_TRUE(same_as_reference(s, shade(35, 15, light_map_on, 1, 256, 0, window)));
    }
  RenderScene low = make_scene(70, 3, 1, 401);
  fill_palette(&low.palette, kExpandedRandom, 5);
  EXPECT_TRUE(same_as_reference(low, shade(35, 1, 0, 1, 256, 0, 0)));
}

// A palette whose every entry differs (so entries 0 and 1 of the dark rim
// differ, and no entry shares its colour with its pair) and one whose entry 0
// has no zero channel, over the real table and in damping mode.
TEST_P(RenderFast, PalettesWithDistinctEntriesMatchReference) {
  for (PaletteKind kind : {kRawRandom, kGreyRamp}) {
    for (int width : {33, 129, 700}) {
      RenderScene s = make_scene(width, 20, 0, 500 + width);
      build_table(s);
      fill_palette(&s.palette, kind, 6);
      for (int glass : {1, 2}) {
        for (const auto& light : {std::pair<int, int>{width / 2, 10}, {width + 240, -240},
                                  {-100000, 10}, {width / 2, 100000}})
          EXPECT_TRUE(
              same_as_reference(s, shade(light.first, light.second, 1, glass, 256, 30, 20)));
        for (int damping : {0, 256, 512})
          EXPECT_TRUE(same_as_reference(s, shade(0, 0, 0, glass, damping, 30, 20)));
      }
    }
  }
}

// Tables that are not a light spot: random entries everywhere, a single lit
// entry, a bright rim, and all dark. The kernels judge the table each frame.
TEST_P(RenderFast, UnusualLightTablesMatchReference) {
  RenderScene s = make_scene(300, 12, 1, 600);
  fill_palette(&s.palette, kExpandedRandom, 7);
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
        EXPECT_TRUE(same_as_reference(s, shade(light.first, light.second, 1, glass, 256, 0, 12)));
  }
}

// The bytes render_relief_box(box) must leave: a full reference render's
// bytes in the shaded pixels of box, the starting bytes everywhere else.
std::vector<std::uint8_t> expected_after_box(const RenderScene& s, const Shading& set,
                                             const PixelBox& box) {
  std::vector<std::uint8_t> full = s.relief, expected = s.relief;
  render_relief_reference(s.view(), set, full.data());
  const int last_row = std::min(s.height - 2, set.window_height + 1);
  const int stride = s.stride();
  for (int row = std::max(box.y0, 1); row <= std::min(box.y1, last_row); ++row)
    for (int column = std::max(box.x0, 0); column <= std::min(box.x1, s.width - 1); ++column)
      for (int c = 0; c < 3; ++c) {
        const size_t at = static_cast<size_t>(row) * stride + 3 * column + c;
        expected[at] = full[at];
      }
  return expected;
}

// Every kind of box against a full render of the reference loop: the box's
// bytes as the full render has them, every other byte untouched.
TEST_P(RenderFast, BoxesMatchAFullRenderAndTouchNothingElse) {
  RenderScene s = make_scene(150, 40, 0, 700);
  build_table(s);
  fill_palette(&s.palette, kExpandedRandom, 9);
  const int w = s.width, h = s.height;
  struct Box {
    const char* name;
    PixelBox box;
  };
  const Box boxes[] = {
      {"whole picture", {0, 0, w - 1, h - 1}},
      {"left edge", {0, 3, 69, 30}},
      {"right edge", {w - 70, 3, w - 1, 30}},
      {"bottom edge", {20, 0, 120, 5}},
      {"top edge", {20, h - 6, 120, h - 1}},
      {"one pixel wide", {37, 2, 37, 35}},
      {"one pixel high", {3, 17, 146, 17}},
      {"one pixel", {0, 1, 0, 1}},
      {"31 wide", {50, 4, 80, 9}},
      {"33 wide", {w - 33, 4, w - 1, 9}},
      {"63 wide", {1, 4, 63, 9}},
      {"65 wide", {40, 4, 104, 9}},
      {"empty across", {60, 10, 59, 20}},
      {"empty up", {10, 20, 60, 19}},
      {"over the bottom-left corner", {-40, -8, 30, 12}},
      {"over the top-right corner", {w - 20, h - 9, w + 90, h + 50}},
      {"outside the picture", {w + 5, 3, w + 300, 30}},
      {"around the picture", {-1000, -1000, 1000, 1000}},
  };
  const Shading settings[] = {
      shade(75, 20, 1, 1, 256, 0, h),   shade(75, 20, 1, 2, 256, 30, h),
      shade(-200, 400, 1, 2, 256, 0, h), shade(75, 20, 0, 1, 0, 0, h),
      shade(75, 20, 0, 2, 416, 30, h),  shade(75, 20, 1, 1, 256, 100, 12),
      shade(75, 20, 1, 3, 256, 30, h),  // out of range: the reference loop draws it
  };
  int failures = 0;
  for (const Box& b : boxes)
    for (const Shading& set : settings) {
      SCOPED_TRACE(std::string(b.name) + ", " + describe(s, set));
      const std::vector<std::uint8_t> expected = expected_after_box(s, set, b.box);
      std::vector<std::uint8_t> actual = s.relief;
      render_relief_box(s.view(), set, b.box, actual.data());
      const auto differ = std::mismatch(expected.begin(), expected.end(), actual.begin());
      if (differ.first != expected.end()) {
        const size_t at = differ.first - expected.begin();
        ADD_FAILURE() << "first difference at byte " << at << " (row " << at / s.stride()
                      << "), expected " << int(*differ.first) << " got " << int(*differ.second);
        if (++failures > 5) return;
      }
    }
}

// A box as wide as a block and narrower, from every starting column of a
// picture just wider than two blocks: no block of any kernel may step out.
TEST_P(RenderFast, NarrowBoxesAtEveryColumnMatchAFullRender) {
  RenderScene s = make_scene(131, 6, 1, 800);
  build_table(s);
  fill_palette(&s.palette, kRawRandom, 10);
  int failures = 0;
  for (int width : {1, 2, 31, 32, 33, 63, 64, 65})
    for (int x0 = 0; x0 + width <= s.width; ++x0)
      for (int light_map_on : {0, 1}) {
        const Shading set = shade(60, 3, light_map_on, 2, 256, 30, 6);
        const PixelBox box{x0, 1, x0 + width - 1, 4};
        SCOPED_TRACE("columns " + std::to_string(x0) + " to " + std::to_string(box.x1));
        const std::vector<std::uint8_t> expected = expected_after_box(s, set, box);
        std::vector<std::uint8_t> actual = s.relief;
        render_relief_box(s.view(), set, box, actual.data());
        if (expected != actual) {
          ADD_FAILURE() << describe(s, set);
          if (++failures > 5) return;
        }
      }
}

// Two threads render the same scene at once, each its own shading into its
// own relief, a few times over: every frame is the reference loop's for its
// shading, so nothing one frame works out reaches the other.
TEST_P(RenderFast, TwoThreadsRenderTheirOwnShadingsAtOnce) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  GTEST_SKIP() << "the web build has no threads";
#endif
  RenderScene s = make_scene(300, 200, 0, 1000);
  build_table(s);
  fill_palette(&s.palette, kExpandedRandom, 12);
  const Shading shadings[2] = {shade(90, 60, 1, kGlassOff, 256, 0, 200),
                               shade(230, 150, 1, kGlassOn, 256, 30, 120)};
  std::vector<std::uint8_t> expected[2];
  for (int i = 0; i < 2; ++i) {
    expected[i] = s.relief;
    render_relief_reference(s.view(), shadings[i], expected[i].data());
  }
  ASSERT_TRUE(expected[0] != expected[1]) << "the two shadings must give different frames";

  constexpr int kRounds = 8;
  const ReliefScene scene = s.view();
  std::atomic<int> started{0};
  int wrong[2] = {0, 0};  // each written by its own thread only
  const auto render_rounds = [&](int i) {
    // Both threads start rendering together rather than one after the other.
    ++started;
    while (started.load() < 2) std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round) {
      std::vector<std::uint8_t> relief = s.relief;
      render_relief(scene, shadings[i], relief.data());
      wrong[i] += relief != expected[i];
    }
  };
  std::thread first(render_rounds, 0), second(render_rounds, 1);
  first.join();
  second.join();
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(wrong[i], 0) << describe(s, shadings[i]) << ": frames unlike the reference";
}

INSTANTIATE_TEST_SUITE_P(Kernels, RenderFast, ::testing::Range(0, kRenderKernelCount),
                         kernel_row_name);

// Outside the box relief_light_reach gives, every shaded pixel has the
// colour of the table's corner entry, blended with its source pixel as the
// reference blends: for lights inside the picture, on its edges and far
// outside it, flat or glass, for lights of every size, and the box lies
// inside the picture.
TEST(RenderLightReach, EveryPixelOutsideTheReachIsDark) {
  RenderScene s = make_scene(1400, 24, 1, 900);  // noise: slopes up to the limits
  fill_palette(&s.palette, kExpandedRandom, 11);
  fill_light_table(s.table.data());
  const int w = s.width, h = s.height;
  const int lights[][2] = {{700, 12},    {0, 0},       {w - 1, h - 1}, {w, h / 2},
                           {-1, 5},      {-256, 12},   {700, -600},    {-100000, 12},
                           {700, 100000}, {INT_MIN, INT_MIN}, {INT_MAX, 5}};
  int narrow = 0;
  for (const auto& light : lights)
    for (int glass : {1, 2})
      for (int t : {0, 30})
        for (int size : {kLightSizeRange.low, 0, 2}) {
        Shading set = shade(light[0], light[1], 1, glass, 256, t, h);
        set.light_size = size;
        SCOPED_TRACE(describe(s, set));
        std::vector<std::uint8_t> relief = s.relief;
        render_relief_reference(s.view(), set, relief.data());
        const PixelBox reach = relief_light_reach(s.view(), set);
        if (reach.x0 <= reach.x1 && reach.y0 <= reach.y1) {
          EXPECT_GE(reach.x0, 0);
          EXPECT_LE(reach.x1, w - 1);
          EXPECT_GE(reach.y0, 0);
          EXPECT_LE(reach.y1, h - 1);
          narrow += reach.x1 - reach.x0 + 1 < w;
        }
        const std::uint8_t* dark = &s.palette[3 * s.table[512 * 512 - 1]];
        int wrong = 0;
        for (int row = 1; row <= h - 2; ++row)
          for (int column = 0; column < w; ++column) {
            const bool inside = column >= reach.x0 && column <= reach.x1 && row >= reach.y0 &&
                                row <= reach.y1;
            if (inside) continue;
            const size_t at = static_cast<size_t>(row) * s.stride() + 3 * column;
            for (int c = 0; c < 3; ++c) {
              const int want = (dark[c] * (100 - t) + s.source[at + c] * t) / 100;
              if (relief[at + c] != want && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << column << ", " << row << ") outside the reach "
                              << reach.x0 << ".." << reach.x1 << " x " << reach.y0 << ".."
                              << reach.y1 << " is not dark";
            }
          }
      }
  // The lights inside the picture light only part of it.
  EXPECT_GT(narrow, 0);
}

// The blend divides by 100 with a multiply and a shift; exact for every sum a
// channel can reach (255 * 100 at most). The WebAssembly kernel multiplies
// in signed 32-bit lanes, so no product may reach 2^31.
TEST(RenderDivide, MultiplyShiftIsExactDivisionBy100) {
  for (int x = 0; x <= 25500; ++x) {
    ASSERT_EQ((x * kDivideBy100Multiplier) >> kDivideBy100Shift, x / 100) << x;
    ASSERT_LT(static_cast<long long>(x) * kDivideBy100Multiplier, 1LL << 31) << x;
  }
}

}  // namespace
