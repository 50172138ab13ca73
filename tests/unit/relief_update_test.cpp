// The relief from frame to frame: after every update the relief holds
// exactly what a whole render over the previous bytes would, the changes it
// reports cover every byte that changed, and a move of the light shades and
// reports only part of the picture, a setting change the whole of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "render/height_map.h"
#include "render/renderer.h"
#include "support/render_scene.h"
#include "render/relief_update.h"

namespace {

enum Expect { kWhole, kPartial, kNothing, kAny };

struct Step {
  const char* what;
  std::function<void()> change;  // what the user did before the frame
  Expect expect;
};

// Smooth hills, as in photos, and a patch of cliffs, so that slopes are
// mostly small but reach their extremes in places, under a palette whose
// channels differ; the relief starts as a pattern, so that a byte written
// where it should not be shows. The light table is all dark until filled.
RenderScene make_scene(int width, int height) {
  RenderScene s = make_render_scene(width, height);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : s.source) b = static_cast<std::uint8_t>(byte(rng));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      int v = 128 + 60 * ((r * 7 + c * 3) % 23) / 23 + (byte(rng) & 7);
      if (c >= 600 && c < 700 && r >= 500 && r < 560) v = 255 * ((c / 5) % 2);
      s.heights[static_cast<size_t>(r) * width + c] = static_cast<std::uint8_t>(v);
    }
  for (int m = 0; m < kPaletteEntries; ++m)
    for (int c = 0; c < 3; ++c)
      s.palette[3 * m + c] = static_cast<std::uint8_t>(m / 2 + 40 * c);
  return s;
}

// The shading the viewer starts with for a window the picture's size.
Shading window_shading(const RenderScene& s) {
  Shading shading;
  shading.window_height = s.height;
  return shading;
}

class ReliefUpdate : public ::testing::Test {
 protected:
  // What the display remembers between frames, fresh for each test.
  ReliefUpdates updates_;

  // One frame: the update against a whole render from the same bytes, and
  // its changes against the bytes that changed.
  void check_frame(RenderScene& s, const Shading& shading, Expect expect) {
    const std::vector<std::uint8_t> before = s.relief;
    ReliefChanges changes;
    update_relief(&updates_, s.view(), shading, whole_scene(s.view()), s.relief.data(), &changes);
    std::vector<std::uint8_t> whole = before;
    render_relief(s.view(), shading, whole.data());
    ASSERT_TRUE(whole == s.relief) << "the update differs from a whole render";
    check_changes(s, before, changes);
    const long long picture = static_cast<long long>(s.width) * s.height;
    const long long area = changed_area(changes);
    if (expect == kWhole) {
      EXPECT_EQ(area, picture);
    } else if (expect == kPartial) {
      EXPECT_GT(area, 0);
      EXPECT_LT(area, picture / 2) << "a move of the light reports most of the picture";
    } else if (expect == kNothing) {
      EXPECT_EQ(changes.count, 0);
    }
  }

  static long long changed_area(const ReliefChanges& changes) {
    long long area = 0;
    for (int i = 0; i < changes.count; ++i) {
      const PixelBox& b = changes.boxes[i];
      area += static_cast<long long>(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
    }
    return area;
  }

  static void check_changes(const RenderScene& s, const std::vector<std::uint8_t>& before,
                            const ReliefChanges& changes) {
    const int stride = s.stride();
    for (int i = 0; i < changes.count; ++i) {
      const PixelBox& b = changes.boxes[i];
      ASSERT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 < s.width && b.y1 < s.height &&
                  b.x0 <= b.x1 && b.y0 <= b.y1)
          << "box " << i << " is empty or leaves the picture";
    }
    for (int y = 0; y < s.height; ++y) {
      const size_t row = static_cast<size_t>(y) * stride;
      if (std::memcmp(&before[row], &s.relief[row], 3 * static_cast<size_t>(s.width)) == 0)
        continue;
      for (int x = 0; x < s.width; ++x) {
        const size_t at = static_cast<size_t>(y) * stride + 3 * x;
        if (std::memcmp(&before[at], &s.relief[at], 3) == 0) continue;
        bool covered = false;
        for (int i = 0; i < changes.count; ++i) {
          const PixelBox& b = changes.boxes[i];
          covered |= x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
        }
        ASSERT_TRUE(covered) << "pixel " << x << ", " << y << " changed outside every box";
      }
    }
  }
};

// A picture larger than the light's reach, through a drag that crosses its
// edges and every change that calls for a whole render.
TEST_F(ReliefUpdate, EachFrameEqualsAWholeRender) {
  RenderScene s = make_scene(1500, 1200);
  fill_light_table(s.table.data());
  Shading shading = window_shading(s);
  const auto light_at = [&shading](int x, int y) {
    shading.light_x = x;
    shading.light_y = y;
  };
  const Step steps[] = {
      {"first frame", [&] { light_at(700, 600); }, kWhole},
      {"a small move", [&] { light_at(708, 603); }, kPartial},
      {"the same place", [] {}, kNothing},
      {"a jump across the picture", [&] { light_at(100, 1100); }, kPartial},
      {"past the top-left corner", [&] { light_at(-40, 1300); }, kPartial},
      {"far outside", [&] { light_at(-100000, 100000); }, kPartial},
      {"back in at the right edge", [&] { light_at(1499, 5); }, kPartial},
      {"glass on", [&] { shading.glass = kGlassOn; }, kWhole},
      {"glass, moved", [&] { light_at(1200, 300); }, kPartial},
      {"blend", [&] { shading.transparency = 30; }, kWhole},
      {"blend, moved", [&] { light_at(900, 650); }, kPartial},
      {"a palette entry", [&] { s.palette[3 * 300] ^= 0xFF; }, kWhole},
      {"a short window", [&] { shading.window_height = 400; }, kWhole},
      {"short window, moved", [&] { light_at(800, 200); }, kPartial},
      {"a tall window", [&] { shading.window_height = 1200; }, kWhole},
      {"damping mode", [&] { shading.light_map = 0; }, kWhole},
      {"damping mode, moved", [&] { light_at(200, 200); }, kNothing},
      {"damping step", [&] { shading.damping = 288; }, kWhole},
      {"light map again", [&] { shading.light_map = 1; }, kWhole},
      {"light map, moved", [&] { light_at(210, 205); }, kPartial},
      {"forgotten", [&] { forget_relief_updates(&updates_); }, kWhole},
      {"moved after that", [&] { light_at(215, 210); }, kPartial},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    check_frame(s, shading, step.expect);
  }
}

// A light table whose rim is lit reaches every pixel from anywhere, and a
// dark one none: moves still give exactly the whole render.
TEST_F(ReliefUpdate, UnusualLightTablesStayExact) {
  RenderScene s = make_scene(700, 500);
  Shading shading = window_shading(s);
  const std::function<int(int, int)> tables[] = {
      [](int y, int x) { return y == 511 || x == 511 ? 300 : 0; },
      [](int, int) { return 0; },
      [](int y, int x) { return (x * 7 + y * 3) % 512; },
  };
  for (const auto& table : tables) {
    SCOPED_TRACE(&table - tables);
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) s.table[static_cast<size_t>(y) * 512 + x] = table(y, x);
    forget_relief_updates(&updates_);
    const int lights[][2] = {{350, 250}, {360, 240}, {-2000, 200}, {100, 450}};
    for (const auto& light : lights) {
      SCOPED_TRACE("light at " + std::to_string(light[0]) + ", " + std::to_string(light[1]));
      shading.light_x = light[0];
      shading.light_y = light[1];
      check_frame(s, shading, kAny);
    }
  }
}

// Pictures too small to shade, or one pixel wide: every frame equals the
// whole render, which writes nothing or only the middle rows.
TEST_F(ReliefUpdate, TinyPicturesStayExact) {
  const int sizes[][2] = {{1, 1}, {5, 2}, {1, 3}, {1, 700}, {700, 3}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
    RenderScene s = make_scene(size[0], size[1]);
    fill_light_table(s.table.data());
    forget_relief_updates(&updates_);
    Shading shading = window_shading(s);
    shading.light_x = 0;
    shading.light_y = 1;
    check_frame(s, shading, kWhole);
    for (int step = 1; step < 4; ++step) {
      shading.light_x = step * 3;
      shading.light_y = size[1] - step;
      check_frame(s, shading, kAny);
    }
  }
}

}  // namespace
