// The plain per-pixel relief loop: the reference that every faster renderer
// must match byte for byte.
#include "render/renderer.h"

#include "base/viewer_state.h"

// Light-table and damping indices outside 0..511 read the table's rim, which
// is dark, so an index that falls off either end becomes 511 (not 0). They
// are worked out in long long: a light or damping anywhere in the int range
// must not overflow.
static int clamp_index(long long value) {
  return value < 0 || value > 511 ? 511 : static_cast<int>(value);
}

// Last row shaded: rows above the window are never seen.
static int last_shaded_row() {
  const int by_picture = viewer.image_height - 2;
  const int by_window = viewer.window_height + 1;
  return by_picture < by_window ? by_picture : by_window;
}

static int light_map_entry(int sx, int sy, int column, int row) {
  const int ix = clamp_index(sx + column - (static_cast<long long>(viewer.light_x) - 256));
  const int iy = clamp_index(sy + row - (static_cast<long long>(viewer.light_y) - 256));
  return viewer.light_table[iy * 512 + ix];
}

static int damping_entry(int sx, int sy) {
  const int e = clamp_index(static_cast<long long>(viewer.damping) + sx);
  const int l = clamp_index(static_cast<long long>(viewer.damping) + sy);
  return (e + l) / 2;
}

static void write_pixel(int entry, std::size_t offset) {
  const std::uint8_t* colour = &viewer.palette[3 * entry];
  std::uint8_t* out = viewer.relief_image + offset;
  const int t = viewer.transparency;
  if (t == 0) {
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    return;
  }
  const std::uint8_t* source = viewer.source_image + offset;
  for (int channel = 0; channel < 3; ++channel)
    out[channel] = static_cast<std::uint8_t>((colour[channel] * (100 - t) + source[channel] * t) / 100);
}

void render_relief_reference() {
  if (viewer.image_height < 3) return;
  render_relief_reference_box({0, 1, viewer.image_width - 1, last_shaded_row()});
}

void render_relief_reference_box(const PixelBox& box) {
  const int width = viewer.image_width;
  const std::uint8_t* heights = viewer.height_map;
  for (int row = box.y0; row <= box.y1; ++row) {
    for (int column = box.x0; column <= box.x1; ++column) {
      // The edge columns borrow their outer neighbour from the adjacent row:
      // the height map is read as one linear array.
      const int n = row * width + column;
      const int sx = viewer.glass_factor * heights[n + 1] - heights[n - 1];
      const int sy = viewer.glass_factor * heights[n + width] - heights[n - width];
      const int entry = viewer.light_map_on ? light_map_entry(sx, sy, column, row)
                                            : damping_entry(sx, sy);
      write_pixel(entry, static_cast<std::size_t>(row) * viewer.row_stride + 3 * column);
    }
  }
}
