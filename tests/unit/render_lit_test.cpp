// Normal-lit mode: every kernel against the reference loop byte for byte,
// the light's values on a few normals worked out by hand, and the light's
// reach against what a full render shows.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "render/kernels/lit_walk.h"
#include "render/renderer.h"
#include "render/renderer_reference.h"
#include "support/kernel_fixture.h"
#include "support/render_scene.h"

namespace {

// Random sources, random normals (any bytes: the kernels must take what a
// file could hold) and a palette whose every entry differs.
RenderScene lit_scene(int width, int height, std::uint32_t seed) {
  RenderScene s = make_render_scene(width, height);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : s.source) b = static_cast<std::uint8_t>(byte(rng));
  for (auto& b : s.normals) b = static_cast<std::uint8_t>(byte(rng));
  for (int i = 0; i < 3 * kPaletteEntries; ++i) s.palette[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return s;
}

Shading lit(int x, int y, int height, int white, int transparency, int window_height,
            int size = 0) {
  Shading set;
  set.normal_lit = 1;
  set.light_x = x;
  set.light_y = y;
  set.light_height = height;
  set.white_light = white;
  set.transparency = transparency;
  set.window_height = window_height;
  set.light_size = size;
  return set;
}

class RenderLit : public KernelFixture {};

TEST_P(RenderLit, MatchesReference) {
  for (int width : {1, 2, 17, 64, 129, 600}) {
    const RenderScene s = lit_scene(width, 40, 7 + width);
    const int lights[][2] = {{width / 2, 20}, {0, 0}, {-200, 4}, {width + 250, 30},
                             {width / 2, -255}, {INT_MIN, INT_MAX}, {100000, 20}};
    for (const auto& light : lights)
      for (int height : {16, 64, 512})
        for (int white : {0, 1})
          for (int t : {0, 30, 100})
            for (int window : {40, 9}) {
              const Shading set = lit(light[0], light[1], height, white, t, window);
              SCOPED_TRACE(testing::Message() << width << " wide, light " << light[0] << ","
                                              << light[1] << " height " << height << " white "
                                              << white << " t " << t << " window " << window);
              std::vector<std::uint8_t> expected = s.relief, actual = s.relief;
              render_relief_reference(s.view(), set, expected.data());
              render_relief(s.view(), set, actual.data());
              ASSERT_EQ(expected, actual);
            }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, RenderLit, ::testing::Range(0, kRenderKernelCount),
                         kernel_row_name);

// The light straight above a flat pixel lights it fully; a face turned away,
// or a pixel at the reach, is dark; a face turned towards a light low at
// its side is lit more than flat ground there.
TEST(RenderLitValues, LambertAndFalloff) {
  std::uint16_t weights[kLitWeights];
  fill_lit_weights(weights, 64);
  const std::uint8_t flat[3] = {128, 128, 255};
  const std::uint8_t facing_right[3] = {218, 128, 218};  // 45 degrees to the right
  const std::uint8_t facing_left[3] = {38, 128, 218};
  EXPECT_GE(lit_entry(weights, 64, flat, 0, 0), kBrightestEntry - 3);
  EXPECT_EQ(lit_entry(weights, 64, flat, 255, 0), 0);
  EXPECT_EQ(lit_entry(weights, 64, flat, 256, 0), 0);
  EXPECT_EQ(lit_entry(weights, 64, flat, 200, 200), 0);  // past the reach diagonally
  const int flat_side = lit_entry(weights, 64, flat, 64, 0);
  EXPECT_GT(lit_entry(weights, 64, facing_right, 64, 0), flat_side);
  EXPECT_LT(lit_entry(weights, 64, facing_left, 64, 0), flat_side);
  const std::uint8_t away[3] = {0, 128, 128};  // facing straight left, the light to the right
  EXPECT_EQ(lit_entry(weights, 64, away, 64, 0), 0);
}

// Outside relief_light_reach every shaded pixel takes entry 0: the
// palette's first colour, or black under the white light, blended with the
// source; for lights of every size.
TEST(RenderLitReach, EveryPixelOutsideTheReachIsDark) {
  const RenderScene s = lit_scene(1300, 30, 3);
  int narrow = 0;
  for (int x : {650, 0, 1299, -256, -1000, INT_MIN})
    for (int size : {kLightSizeRange.low, 0, 2})
      for (int white : {0, 1}) {
        const Shading set = lit(x, 15, 64, white, 30, 30, size);
        SCOPED_TRACE(testing::Message() << "light " << x << " size " << size << " white " << white);
        std::vector<std::uint8_t> relief = s.relief;
        render_relief_reference(s.view(), set, relief.data());
        const PixelBox reach = relief_light_reach(s.view(), set);
        narrow += reach.x0 <= reach.x1 && reach.x1 - reach.x0 + 1 < s.width;
        int wrong = 0;
        for (int row = 1; row <= s.height - 2; ++row)
          for (int column = 0; column < s.width; ++column) {
            if (column >= reach.x0 && column <= reach.x1 && row >= reach.y0 && row <= reach.y1)
              continue;
            const std::size_t at = static_cast<std::size_t>(row) * s.stride() + 3 * column;
            for (int c = 0; c < 3; ++c) {
              const int dark = white ? 0 : s.palette[c];
              wrong += relief[at + c] != (dark * 70 + s.source[at + c] * 30) / 100;
            }
          }
        EXPECT_EQ(wrong, 0);
      }
  EXPECT_GT(narrow, 0);
}

}  // namespace
