// The plain per-pixel relief loop: the reference that every faster renderer
// must match byte for byte.
#include "render/renderer_reference.h"

#include <cstddef>

#include "base/relief_geometry.h"
#include "base/rgb_image.h"

// Light-table and damping indices outside 0..511 read the table's rim, which
// is dark, so an index that falls off either end becomes 511 (not 0). They
// are worked out in long long: a light or damping anywhere in the int range
// must not overflow.
static int clamp_index(long long value) {
  return value < 0 || value > kLightIndexMax ? kLightIndexMax : static_cast<int>(value);
}

static int light_map_entry(const ReliefScene& scene, const Shading& shading, int sx, int sy,
                           int column, int row) {
  const long long dx = scaled_distance(column - static_cast<long long>(shading.light_x),
                                       shading.light_size);
  const long long dy = scaled_distance(row - static_cast<long long>(shading.light_y),
                                       shading.light_size);
  const int ix = clamp_index(sx + dx + kLightCentre);
  const int iy = clamp_index(sy + dy + kLightCentre);
  return scene.light_table[iy * kLightTableSide + ix];
}

static int damping_entry(const Shading& shading, int sx, int sy) {
  const int e = clamp_index(static_cast<long long>(shading.damping) + sx);
  const int l = clamp_index(static_cast<long long>(shading.damping) + sy);
  return (e + l) / 2;
}

static void write_pixel(const ReliefScene& scene, const Shading& shading, int entry,
                        std::size_t offset, std::uint8_t* relief) {
  const std::uint8_t* colour = &scene.palette[3 * entry];
  std::uint8_t* out = relief + offset;
  const int t = shading.transparency;
  if (t == 0) {
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    return;
  }
  const std::uint8_t* source = scene.source + offset;
  for (int channel = 0; channel < 3; ++channel)
    out[channel] = static_cast<std::uint8_t>((colour[channel] * (100 - t) + source[channel] * t) / 100);
}

void render_relief_reference(const ReliefScene& scene, const Shading& shading,
                             std::uint8_t* relief) {
  if (scene.height < 3) return;
  render_relief_reference_box(
      scene, shading, {0, 1, scene.width - 1, last_shaded_row(scene.height, shading.window_height)},
      relief);
}

// Normal-lit mode, pixel by pixel, the distances scaled by the light's size.
static void render_lit_reference_box(const ReliefScene& scene, const Shading& shading,
                                     const PixelBox& box, std::uint8_t* relief) {
  if (!scene.normals) return;
  std::uint16_t weights[kLitWeights];
  fill_lit_weights(weights, shading.light_height);
  const int stride = rgb_row_stride(scene.width);
  for (int row = box.y0; row <= box.y1; ++row)
    for (int column = box.x0; column <= box.x1; ++column) {
      const long long dx = -scaled_distance(column - static_cast<long long>(shading.light_x),
                                            shading.light_size);
      const long long dy = -scaled_distance(row - static_cast<long long>(shading.light_y),
                                            shading.light_size);
      const std::size_t n = 3 * (static_cast<std::size_t>(row) * scene.width + column);
      const int entry = lit_entry(weights, shading.light_height, scene.normals + n, dx, dy);
      const std::size_t at = static_cast<std::size_t>(row) * stride + 3 * column;
      lit_colour(scene.palette, shading.white_light, shading.transparency, entry,
                 scene.source + at, relief + at);
    }
}

void render_relief_reference_box(const ReliefScene& scene, const Shading& shading,
                                 const PixelBox& box, std::uint8_t* relief) {
  if (shading.normal_lit) {
    render_lit_reference_box(scene, shading, box, relief);
    return;
  }
  const int width = scene.width;
  const int stride = rgb_row_stride(width);
  const std::uint8_t* heights = scene.heights;
  for (int row = box.y0; row <= box.y1; ++row) {
    for (int column = box.x0; column <= box.x1; ++column) {
      // The edge columns borrow their outer neighbour from the adjacent row:
      // the height map is read as one linear array.
      const int n = row * width + column;
      const int sx = shading.glass * heights[n + 1] - heights[n - 1];
      const int sy = shading.glass * heights[n + width] - heights[n - width];
      const int entry = shading.light_map ? light_map_entry(scene, shading, sx, sy, column, row)
                                          : damping_entry(shading, sx, sy);
      write_pixel(scene, shading, entry, static_cast<std::size_t>(row) * stride + 3 * column,
                  relief);
    }
  }
}
