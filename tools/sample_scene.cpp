// Drawing of the sample scene (sample_scene.h), shared by the sample picture
// generator, the benchmarks and the tests that drive the window in-process.
#include "sample_scene.h"

#include <cmath>
#include <cstddef>
#include "base/rgb_image.h"

// The drawing goes column by column: two skyline heights come from noise, then each pixel is
// painted back to front, later layers overwriting or tinting earlier ones. Colours stay in doubles
// on a 0..255 scale and may overshoot until the final clamp to bytes. All randomness is a hash of
// integer coordinates and a seed, so no state passes between pixels and their order doesn't
// matter.
struct Rgb {
  double r, g, b;
};

static std::uint32_t hash2(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x9E3779B1u) ^
                    (static_cast<std::uint32_t>(y) * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

static double lattice(int x, int y, std::uint32_t seed) {
  return (hash2(x, y, seed) & 0xFFFF) / 65535.0;
}

// Smooth value noise in 0..1 with the given cell size in pixels.
static double value_noise(double x, double y, double cell, std::uint32_t seed) {
  const double fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const double tx = fx - ix, ty = fy - iy;
  // Smoothstep weights have zero slope at both cell edges, which hides creases between cells; tx =
  // 0.25 gives sx = 0.15625.
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
  const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

static double fractal(double x, double y, double cell, std::uint32_t seed) {
  double sum = 0, weight = 0.5, total = 0;
  for (int octave = 0; octave < 5; ++octave) {
    sum += weight * value_noise(x, y, cell, seed + octave);
    total += weight;
    weight *= 0.5;
    cell *= 0.5;
  }
  // The five weights add up to 0.96875, so the division restores the full 0..1 range.
  return sum / total;
}

static Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Colour of the pixel at (x, y), y counted down from the top, in a w x h
// picture whose skylines at this column are far_ridge and near_ridge.
static Rgb scene(double x, double y, double w, double h, double far_ridge, double near_ridge) {
  const double u = x / w, v = y / h;
  Rgb colour = mix({70, 120, 200}, {200, 220, 240}, v / 0.6);
  const double sun = std::hypot(x - 0.75 * w, y - 0.2 * h) / (0.08 * h);
  // Distance is in sun radii: up to 1 is pure sun, 1.15 is half sky, and 1.3 onwards leaves the
  // sky alone.
  if (sun < 1.3) colour = mix({255, 240, 190}, colour, std::fmin(1.0, std::fmax(0.0, (sun - 1) / 0.3)));
  if (v > far_ridge) colour = mix({90, 110, 130}, {60, 80, 90}, fractal(x, y, 0.05 * w, 12));
  if (v > near_ridge) {
    const double grass = fractal(x, y, 0.01 * w, 22);
    colour = mix({50, 110, 40}, {140, 170, 60}, grass);
    colour = mix(colour, {30, 60, 20}, (v - near_ridge) * 0.8);
  }
  const bool in_house = u > 0.18 && u < 0.4 && v > 0.5 && v < 0.8;
  // The roof widens downwards to a half-width of 0.132 at v = 0.5, overhanging the walls' 0.11.
  const bool in_roof = v > 0.38 && v <= 0.5 && std::fabs(u - 0.29) < (v - 0.38) * 1.1;
  if (in_roof) colour = {150, 50, 40};
  if (in_house) {
    colour = {210, 190, 160};
    // Splits the wall into 4 by 3 cells, with a window in the middle half of each.
    const double wx = std::fmod((u - 0.18) / 0.22 * 4, 1.0), wy = std::fmod((v - 0.5) / 0.3 * 3, 1.0);
    if (wx > 0.25 && wx < 0.75 && wy > 0.25 && wy < 0.75) colour = {40, 50, 70};
  }
  // One offset of -7 to 7 for all three channels, so grain changes brightness, not tint.
  const double grain = (lattice(static_cast<int>(x), static_cast<int>(y), 99) - 0.5) * 14;
  return {colour.r + grain, colour.g + grain, colour.b + grain};
}

static std::uint8_t clamp_byte(double value) {
  // Clamping must precede the cast, or 262 would wrap to 6.
  return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

void draw_sample_scene(int width, int height, std::uint8_t* rgb_image) {
  const int stride = rgb_row_stride(width);
  for (int x = 0; x < width; ++x) {
    // Ranges of 0.45..0.57 and 0.6..0.7 keep the far skyline above the near one.
    const double far_ridge = 0.45 + 0.12 * fractal(x, 0, 0.25 * width, 11);
    const double near_ridge = 0.6 + 0.1 * fractal(x, 0, 0.15 * width, 21);
    for (int row = 0; row < height; ++row) {
      // Rows are stored bottom first, so row 0 takes y = height - 1.
      const Rgb c = scene(x, height - 1 - row, width, height, far_ridge, near_ridge);
      std::uint8_t* out = rgb_image + static_cast<std::size_t>(row) * stride + 3 * x;
      out[0] = clamp_byte(c.r);
      out[1] = clamp_byte(c.g);
      out[2] = clamp_byte(c.b);
    }
  }
}
