// The height map (one luminance byte per picture pixel) and the light table
// (a round light spot of radius 256 with a sharp peak at its centre), built
// once at start-up so that shading a frame is integer work only.
#include "render/height_map.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/large_buffer.h"
#include "base/relief_geometry.h"

constexpr int kHalf = kLightCentre;

int luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // BT.601 luma weights in thousandths; they add up to 1000, so grey stays grey.
  return (299 * r + 587 * g + 114 * b) / 1000;
}

void fill_height_map(const Picture& source, std::uint8_t* heights) {
  const std::size_t width = static_cast<std::size_t>(source.width);
  for (int r = 0; r < source.height; ++r) {
    const std::uint8_t* pixel = source.row(r);
    std::uint8_t* height = heights + r * width;
    for (std::size_t c = 0; c < width; ++c, pixel += 3)
      height[c] = static_cast<std::uint8_t>(luminance(pixel[0], pixel[1], pixel[2]));
  }
}

bool build_height_map(const Picture& source, HeightMap* map, Failure* why) {
  const std::size_t bytes = static_cast<std::size_t>(source.width) * source.height;
  OwnedBlock<std::uint8_t> heights(static_cast<std::uint8_t*>(allocate_large(bytes)));
  if (!heights) return fail_perror_below(why, errno, "Out of memory");
  fill_height_map(source, heights.get());
  map->heights = std::move(heights);
  map->width = source.width;
  map->height = source.height;
  return true;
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
  return v > kBrightestEntry ? kBrightestEntry : v;
}

// The value depends only on |dy| and |dx|, and a * a + b * b is the same
// double with a and b swapped or negated, so one octant of offsets
// (0 <= dx <= dy <= 256) gives every entry bit for bit. The top-left quadrant
// (rows and columns 0..256, offsets 256 down to 0) takes the octant and its
// mirror; every other entry is copied from the quadrant's entry of the same
// offsets. Nothing but the table is written, so threads may build tables.
void fill_light_table(std::int32_t* table) {
  const auto at = [table](int y, int x) -> std::int32_t& {
    return table[static_cast<std::size_t>(y) * kLightTableSide + x];
  };
  for (int dy = 0; dy <= kHalf; ++dy)
    for (int dx = 0; dx <= dy; ++dx) at(kHalf - dy, kHalf - dx) = at(kHalf - dx, kHalf - dy) = light_value(dy, dx);
  const auto in_quadrant = [](int i) { return i > kHalf ? kLightTableSide - i : i; };
  for (int y = 0; y < kLightTableSide; ++y)
    for (int x = 0; x < kLightTableSide; ++x)
      if (y > kHalf || x > kHalf) at(y, x) = at(in_quadrant(y), in_quadrant(x));
}

bool build_light_table(LightTable* table, Failure* why) {
  const std::size_t bytes = sizeof(std::int32_t) * kLightTableSide * kLightTableSide;
  OwnedBlock<std::int32_t> entries(static_cast<std::int32_t*>(allocate_large(bytes)));
  if (!entries) return fail_perror(why, errno, "Out of heap memory");
  fill_light_table(entries.get());
  table->entries = std::move(entries);
  return true;
}
