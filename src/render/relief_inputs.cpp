// The shading's comparison and the rows a relief shades, shared by the
// renderer and its reference loop.
#include "render/relief_inputs.h"

#include <cmath>

int last_shaded_row(int picture_height, int window_height) {
  const int by_picture = picture_height - 2;
  const long long by_window = static_cast<long long>(window_height) + 1;
  return by_window < by_picture ? static_cast<int>(by_window) : by_picture;
}

bool operator==(const Shading& a, const Shading& b) {
  return a.light_x == b.light_x && a.light_y == b.light_y &&
         a.window_height == b.window_height && a.light_map == b.light_map &&
         a.glass == b.glass && a.damping == b.damping && a.transparency == b.transparency &&
         a.light_size == b.light_size && a.normal_lit == b.normal_lit &&
         a.light_height == b.light_height && a.white_light == b.white_light;
}

// Entry i serves the squared distances 4i..4i + 3 on the picture, and holds
// falloff / |L| scaled so that a unit normal facing the light gives palette
// entry kBrightestEntry: a normal's bytes less 128 are 127 times the unit
// normal, and lit_entry shifts the product down by kLitWeightShift bits. The
// falloff, (1 - r^2 / R^2)^2 with R the table's reach, falls smoothly to 0
// at the reach, where the light table's spot ends too.
void fill_lit_weights(std::uint16_t* weights, int height_pixels) {
  const double reach2 = static_cast<double>(kLightCentre) * kLightCentre;
  const double h2 = static_cast<double>(height_pixels) * height_pixels;
  for (int i = 0; i < kLitWeights; ++i) {
    const double r2 = 4.0 * i + 1.5;
    const double falloff = (1 - r2 / reach2) * (1 - r2 / reach2);
    const double w = kBrightestEntry * falloff / (127.0 * std::sqrt(r2 + h2));
    weights[i] = static_cast<std::uint16_t>(std::lround(w * (1 << kLitWeightShift)));
  }
}
