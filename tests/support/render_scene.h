// A scene for the renderer that a test owns and may change byte by byte:
// the source picture, its height map, the light table and the palette, with
// the relief bytes a render starts from. view() lends them to the renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "base/rgb_image.h"
#include "render/renderer.h"

struct RenderScene {
  int width = 0, height = 0;
  std::vector<std::uint8_t> source;   // RgbImage layout
  std::vector<std::uint8_t> heights;  // width * height bytes, rows not padded
  std::vector<std::int32_t> table;    // kLightTableSide squared entries
  Palette palette{};
  std::vector<std::uint8_t> relief;   // RgbImage layout, the source's size
  std::vector<std::uint8_t> normals;  // 3 bytes a pixel, rows not padded; all flat

  int stride() const { return rgb_row_stride(width); }
  ReliefScene view() const;
};

// Every buffer sized for width x height: the source and the heights zero,
// the light table all entry 0 (use fill_light_table for the light spot), the
// palette black, the normals flat (128, 128, 255), and the relief a byte pattern rather than zeros, so that a
// byte a render should leave alone shows when it was written.
RenderScene make_render_scene(int width, int height);
