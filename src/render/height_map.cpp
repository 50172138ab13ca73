// The height map (one luminance byte per picture pixel) and the light table
// (a round light spot of radius 256 with a sharp peak at its centre), built
// once at start-up so that shading a frame is integer work only.
#include "render/height_map.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "base/large_buffer.h"
#include "base/viewer_state.h"

constexpr int kHalf = kLightTableSize / 2;  // the centre row and column
constexpr int kMaxLight = 511;              // brightest entry, the last palette index

int luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // BT.601 luma weights in thousandths; they add up to 1000, so grey stays grey.
  return (299 * r + 587 * g + 114 * b) / 1000;
}

void build_height_map() {
  const std::size_t width = static_cast<std::size_t>(viewer.image_width);
  const std::size_t stride = static_cast<std::size_t>(viewer.row_stride);
  for (std::size_t r = 0; r < static_cast<std::size_t>(viewer.image_height); ++r) {
    const std::uint8_t* pixel = viewer.source_image + r * stride;
    std::uint8_t* height = viewer.height_map + r * width;
    for (std::size_t c = 0; c < width; ++c, pixel += 3)
      height[c] = static_cast<std::uint8_t>(luminance(pixel[0], pixel[1], pixel[2]));
  }
}

// Brightness at offsets dy, dx from the centre. The operations and their
// order are fixed: c^17 by sixteen multiplications, then c * (128 c^17 + 384),
// truncated, so every entry is the same on every machine.
static std::int32_t light_value(int dy, int dx) {
  const double a = dy * 0.00390625;
  const double b = dx * 0.00390625;
  double c = 1.0 - std::sqrt(a * a + b * b);
  if (c < 0) c = 0;
  double p = c;
  for (int i = 0; i < 16; ++i) p *= c;
  p *= 128.0;
  p += 384.0;
  p *= c;
  const std::int32_t v = static_cast<std::int32_t>(p);
  return v > kMaxLight ? kMaxLight : v;
}

// The value depends only on |dy| and |dx|, and a * a + b * b is the same
// double with a and b swapped or negated, so one octant of offsets
// (0 <= dx <= dy <= 256) gives every entry bit for bit.
static void fill_light_table(std::int32_t* table) {
  static std::int32_t octant[kHalf + 1][kHalf + 1];
  for (int dy = 0; dy <= kHalf; ++dy)
    for (int dx = 0; dx <= dy; ++dx) {
      octant[dy][dx] = light_value(dy, dx);
      octant[dx][dy] = octant[dy][dx];
    }
  for (int y = 0; y < kLightTableSize; ++y) {
    const int dy = std::abs(y - kHalf);
    std::int32_t* row = table + static_cast<std::size_t>(y) * kLightTableSize;
    for (int x = 0; x < kLightTableSize; ++x) row[x] = octant[dy][std::abs(x - kHalf)];
  }
}

int build_light_table() {
  if (!viewer.light_table) {
    const std::size_t bytes = sizeof(std::int32_t) * kLightTableSize * kLightTableSize;
    viewer.light_table = static_cast<std::int32_t*>(allocate_large(bytes));
    if (!viewer.light_table) {
      std::perror("Out of heap memory");
      return -1;
    }
  }
  fill_light_table(viewer.light_table);
  return 0;
}
