// The shading's comparison and the rows a relief shades, shared by the
// renderer and its reference loop.
#include "render/relief_inputs.h"

int last_shaded_row(int picture_height, int window_height) {
  const int by_picture = picture_height - 2;
  const long long by_window = static_cast<long long>(window_height) + 1;
  return by_window < by_picture ? static_cast<int>(by_window) : by_picture;
}

bool operator==(const Shading& a, const Shading& b) {
  return a.light_x == b.light_x && a.light_y == b.light_y &&
         a.window_height == b.window_height && a.light_map == b.light_map &&
         a.glass == b.glass && a.damping == b.damping && a.transparency == b.transparency &&
         a.light_size == b.light_size;
}
