// A crop renders the bytes of the picture's relief inside its box, edges
// and corners of the picture included (where the slopes borrow from the
// next row), in both modes, with every setting that moves what is lit, and
// copies them out magnified and cut to the view.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "render/height_map.h"
#include "render/renderer.h"
#include "render/scene_crop.h"
#include "support/render_scene.h"

namespace {

constexpr int kWidth = 150;  // wide enough for whole blocks of every kernel
constexpr int kHeight = 40;

// Random heights with runs at both extremes, so that every slope occurs,
// and random colours under a palette whose channels differ.
RenderScene make_scene() {
  RenderScene s = make_render_scene(kWidth, kHeight);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : s.source) b = static_cast<std::uint8_t>(byte(rng));
  for (std::size_t n = 0; n < s.heights.size(); ++n)
    s.heights[n] = static_cast<std::uint8_t>(n % 97 < 10 ? 255 * (n % 2) : byte(rng));
  fill_light_table(s.table.data());
  for (int m = 0; m < kPaletteEntries; ++m)
    for (int c = 0; c < 3; ++c) s.palette[3 * m + c] = static_cast<std::uint8_t>(m / 2 + 50 * c);
  return s;
}

struct Case {
  const char* what;
  PixelBox box;
  int magnify;
  int view_width, view_height;  // 0: the magnified box
};

const Case kCases[] = {
    {"the whole picture", {0, 0, kWidth - 1, kHeight - 1}, 1, 0, 0},
    {"inside", {40, 10, 100, 30}, 1, 0, 0},
    {"the left edge", {0, 5, 20, 25}, 1, 0, 0},
    {"the right edge", {120, 5, kWidth - 1, 25}, 1, 0, 0},
    {"the bottom rows", {30, 0, 90, 6}, 1, 0, 0},
    {"the top rows", {30, 30, 90, kHeight - 1}, 1, 0, 0},
    {"the bottom-left corner", {0, 0, 9, 9}, 2, 0, 0},
    {"the top-right corner", {kWidth - 8, kHeight - 8, kWidth - 1, kHeight - 1}, 3, 0, 0},
    {"one pixel", {70, 20, 70, 20}, 4, 0, 0},
    {"one column at the right edge", {kWidth - 1, 0, kWidth - 1, kHeight - 1}, 1, 0, 0},
    {"only rows never shaded", {10, kHeight - 1, 50, kHeight - 1}, 1, 0, 0},
    {"magnified and cut by the window", {60, 12, 99, 31}, 2, 75, 33},
    {"magnified by 8", {64, 16, 80, 24}, 8, 0, 0},
};

// Settings that change which pixels are lit and how.
std::vector<Shading> shadings() {
  std::vector<Shading> all;
  Shading s;
  s.window_height = kHeight;
  s.light_x = 70;
  s.light_y = 20;
  all.push_back(s);
  Shading far = s;
  far.light_x = -400;
  far.light_y = 900;
  all.push_back(far);
  Shading glass = s;
  glass.glass = kGlassOn;
  glass.transparency = 40;
  all.push_back(glass);
  Shading damping = s;
  damping.light_map = 0;
  damping.damping = 300;
  all.push_back(damping);
  Shading large = s;
  large.light_size = 2;
  large.light_x = 0;
  all.push_back(large);
  Shading small = s;
  small.light_size = -1;
  small.light_y = kHeight;
  all.push_back(small);
  Shading low_window = s;
  low_window.window_height = 17;
  all.push_back(low_window);
  return all;
}

// The view the picture's whole relief shows of the box.
std::vector<std::uint8_t> expected_view(const RenderScene& s, const Shading& shading,
                                        const Case& c, int width, int height) {
  std::vector<std::uint8_t> relief(s.relief.size(), 0);
  ReliefScene scene = s.view();
  render_relief(scene, shading, relief.data());
  std::vector<std::uint8_t> view(static_cast<std::size_t>(rgb_row_stride(width)) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::memcpy(&view[static_cast<std::size_t>(y) * rgb_row_stride(width) + 3 * x],
                  &relief[static_cast<std::size_t>(c.box.y0 + y / c.magnify) * s.stride() +
                          3 * (c.box.x0 + x / c.magnify)],
                  3);
  return view;
}

TEST(SceneCrop, RendersThePicturesBytesInsideTheBox) {
  const RenderScene s = make_scene();
  for (const Case& c : kCases) {
    const int width = c.view_width ? c.view_width : (c.box.x1 - c.box.x0 + 1) * c.magnify;
    const int height = c.view_height ? c.view_height : (c.box.y1 - c.box.y0 + 1) * c.magnify;
    SceneCrop crop;
    Failure why;
    ASSERT_TRUE(crop_scene(s.view(), c.box, &crop, &why)) << c.what;
    ReliefScene scene = crop.scene;
    scene.palette = s.palette.data();
    int index = 0;
    for (const Shading& shading : shadings()) {
      std::vector<std::uint8_t> relief(rgb_image_bytes(scene.width, scene.height), 0);
      render_relief(scene, crop_shading(crop, shading), relief.data());
      Picture view;
      ASSERT_TRUE(allocate_picture(width, height, 3, &view, &why));
      std::memset(view.pixels.get(), 0x5a, view.size_bytes());
      copy_crop_view(crop, relief.data(), c.magnify, &view);
      const std::vector<std::uint8_t> want = expected_view(s, shading, c, width, height);
      ASSERT_EQ(0, std::memcmp(want.data(), view.pixels.get(), want.size()))
          << c.what << ", shading " << index;
      ++index;
    }
  }
}

}  // namespace
