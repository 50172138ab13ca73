// Maps from a height map. Heights are worked in floats; smoothing is a
// Gaussian that counts only the pixels inside the sprite (and inside the
// picture, unless it tiles), so a transparent border or the picture's edge
// pulls no height down. Rows are shared out among threads; every pixel is
// worked out alone, so the maps are the same for any number of threads.
#include "render/maps.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "base/large_buffer.h"
#include "base/threads.h"

std::uint8_t normal_byte(double component) {
  const double v = std::floor((component + 1.0) * 0.5 * 255.0 + 0.5);
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A plane of floats the picture's size, bottom row first.
struct Plane {
  OwnedBlock<float> values;
  int width = 0;
  int height = 0;
  float* row(int y) { return values.get() + static_cast<std::size_t>(y) * width; }
  const float* row(int y) const { return values.get() + static_cast<std::size_t>(y) * width; }
};

static bool take_plane(int width, int height, Plane* plane, Failure* why) {
  const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(width) * height;
  plane->values.reset(static_cast<float*>(allocate_large(bytes)));
  plane->width = width;
  plane->height = height;
  if (!plane->values)
    return fail_errno(why, errno, "out of memory for a %d x %d map", width, height);
  return true;
}

// Runs work(first, end) on up to `threads` threads over 0..count - 1.
template <typename Work>
static void in_parallel(int threads, int count, Work work) {
  if (threads < 1 || !kThreadsRun) threads = 1;
  if (threads > count) threads = count > 0 ? count : 1;
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t)
    helpers.emplace_back(work, static_cast<int>(1LL * count * t / threads),
                         static_cast<int>(1LL * count * (t + 1) / threads));
  work(0, static_cast<int>(1LL * count / threads));
  for (std::thread& helper : helpers) helper.join();
}

static bool inside(const MapSource& s, std::size_t i) { return !s.alpha || s.alpha[i] != 0; }

// The heights in levels, 0..255, brighter higher unless inverted; 0 outside
// the sprite.
static void fill_heights(const MapSource& s, const MapSettings& settings, Plane* z) {
  const std::size_t count = static_cast<std::size_t>(s.width) * s.height;
  for (std::size_t i = 0; i < count; ++i) {
    const float level = settings.invert ? 255.0f - s.levels[i] : s.levels[i];
    z->values[i] = inside(s, i) ? level : 0.0f;
  }
}

// Gaussian weights of standard deviation sigma out to 3 sigma, at least one
// tap either side.
static std::vector<float> gaussian_taps(double sigma) {
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> taps(2 * reach + 1);
  for (int k = -reach; k <= reach; ++k)
    taps[k + reach] = static_cast<float>(std::exp(-0.5 * k * k / (sigma * sigma)));
  return taps;
}

// Index i of a side of n pixels wrapped onto it, or -1 off it when not tiling.
static int on_side(int i, int n, int tileable) {
  if (tileable) return ((i % n) + n) % n;
  return i < 0 || i >= n ? -1 : i;
}

// One row convolved along x in place: off the picture counts nothing.
static void blur_row(float* row, int width, const std::vector<float>& taps, int tileable,
                     std::vector<float>* padded) {
  const int reach = static_cast<int>(taps.size() / 2);
  padded->assign(width + 2 * reach, 0.0f);
  for (int i = -reach; i < width + reach; ++i) {
    const int x = on_side(i, width, tileable);
    (*padded)[i + reach] = x < 0 ? 0.0f : row[x];
  }
  std::fill(row, row + width, 0.0f);
  for (std::size_t k = 0; k < taps.size(); ++k) {
    const float* from = padded->data() + k;
    for (int x = 0; x < width; ++x) row[x] += taps[k] * from[x];
  }
}

// in convolved along y into out, then along x in place.
static void blur_plane(const Plane& in, const std::vector<float>& taps, int tileable,
                       int threads, Plane* out) {
  const int reach = static_cast<int>(taps.size() / 2);
  in_parallel(threads, in.height, [&](int first, int end) {
    std::vector<float> padded;
    for (int y = first; y < end; ++y) {
      float* to = out->row(y);
      std::fill(to, to + in.width, 0.0f);
      for (int k = -reach; k <= reach; ++k) {
        const int from_y = on_side(y + k, in.height, tileable);
        if (from_y < 0) continue;
        const float* from = in.row(from_y);
        const float tap = taps[k + reach];
        for (int x = 0; x < in.width; ++x) to[x] += tap * from[x];
      }
      blur_row(to, in.width, taps, tileable, &padded);
    }
  });
}

// The sum of the taps that land on a side of n pixels, at each place on it.
static std::vector<float> tap_sums(int n, const std::vector<float>& taps, int tileable) {
  const int reach = static_cast<int>(taps.size() / 2);
  std::vector<float> sums(n, 0.0f);
  for (int i = 0; i < n; ++i)
    for (int k = -reach; k <= reach; ++k)
      if (on_side(i + k, n, tileable) >= 0) sums[i] += taps[k + reach];
  return sums;
}

// z smoothed into *smooth: the weighted mean of the heights inside the
// sprite and the picture. An opaque picture's weights are the taps' sums
// along each side; a sprite's are its mask, smoothed beside the heights.
static bool smooth_heights(const MapSource& s, const Plane& z, double sigma, int tileable,
                           int threads, Plane* smooth, Failure* why) {
  const std::vector<float> taps = gaussian_taps(sigma);
  if (!take_plane(s.width, s.height, smooth, why)) return false;
  blur_plane(z, taps, tileable, threads, smooth);
  if (!s.alpha) {
    const std::vector<float> across = tap_sums(s.width, taps, tileable);
    const std::vector<float> up = tap_sums(s.height, taps, tileable);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) smooth->row(y)[x] /= across[x] * up[y];
    return true;
  }
  Plane mask, weights;
  if (!take_plane(s.width, s.height, &mask, why) ||
      !take_plane(s.width, s.height, &weights, why))
    return false;
  const std::size_t count = static_cast<std::size_t>(s.width) * s.height;
  for (std::size_t i = 0; i < count; ++i) mask.values[i] = inside(s, i) ? 1.0f : 0.0f;
  blur_plane(mask, taps, tileable, threads, &weights);
  for (std::size_t i = 0; i < count; ++i)
    smooth->values[i] = inside(s, i) ? smooth->values[i] / weights.values[i] : 0.0f;
  return true;
}

// The heights the maps are made from: the levels, smoothed when asked.
static bool heights_for_maps(const MapSource& s, const MapSettings& settings, int threads,
                             Plane* z, Failure* why) {
  if (!take_plane(s.width, s.height, z, why)) return false;
  fill_heights(s, settings, z);
  if (settings.blur <= 0) return true;
  Plane smooth;
  if (!smooth_heights(s, *z, settings.blur, settings.tileable, threads, &smooth, why))
    return false;
  // Kept to the 16-bit height map's steps, so that the normals and the
  // occlusion are those of the height map written, and flat ground smoothed
  // stays exactly flat.
  const std::size_t count = static_cast<std::size_t>(s.width) * s.height;
  for (std::size_t i = 0; i < count; ++i)
    smooth.values[i] = std::nearbyint(smooth.values[i] * 257.0f) / 257.0f;
  *z = std::move(smooth);
  return true;
}

// The height of the neighbour at (x, y) of a pixel of height own: a
// neighbour off the picture (unless it tiles) or outside the sprite counts
// as the pixel's own height, so that neither edge makes a cliff.
static float neighbour(const MapSource& s, const Plane& z, int tileable, int x, int y,
                       float own) {
  const int nx = on_side(x, s.width, tileable), ny = on_side(y, s.height, tileable);
  if (nx < 0 || ny < 0) return own;
  const std::size_t i = static_cast<std::size_t>(ny) * s.width + nx;
  return inside(s, i) ? z.values[i] : own;
}

static bool take_map(const MapSource& s, int colours, int bit_depth, SampleImage* map,
                     Failure* why) {
  SampleImage taken;
  taken.width = s.width;
  taken.height = s.height;
  taken.channels = colours + (s.alpha ? 1 : 0);
  taken.bit_depth = bit_depth;
  taken.bytes.reset(static_cast<std::uint8_t*>(allocate_large(taken.row_bytes() * s.height)));
  if (!taken.bytes)
    return fail_errno(why, errno, "out of memory for a %d x %d map", s.width, s.height);
  *map = std::move(taken);
  return true;
}

static void fill_normal_row(const MapSource& s, const MapSettings& settings, const Plane& z,
                            int y, std::uint8_t* out) {
  const double scale = settings.strength / kLevelsPerPixel / 2;  // central differences
  const int step = s.alpha ? 4 : 3;
  for (int x = 0; x < s.width; ++x, out += step) {
    const std::size_t i = static_cast<std::size_t>(y) * s.width + x;
    if (s.alpha) out[3] = s.alpha[i];
    if (!inside(s, i)) {
      std::memcpy(out, kFlatNormal, 3);
      continue;
    }
    const float own = z.values[i];
    const int t = settings.tileable;
    const double dx =
        scale * (neighbour(s, z, t, x + 1, y, own) - neighbour(s, z, t, x - 1, y, own));
    const double dy =
        scale * (neighbour(s, z, t, x, y + 1, own) - neighbour(s, z, t, x, y - 1, own));
    const double length = std::sqrt(dx * dx + dy * dy + 1.0);
    out[0] = normal_byte(-dx / length);
    out[1] = normal_byte((settings.green_down ? dy : -dy) / length);
    out[2] = normal_byte(1.0 / length);
  }
}

// 8-bit levels as they are, or the smoothed heights in 16 bits.
static void fill_height_row(const MapSource& s, const MapSettings& settings, const Plane& z,
                            int y, std::uint8_t* out) {
  const int channels = s.alpha ? 2 : 1;
  for (int x = 0; x < s.width; ++x) {
    const std::size_t i = static_cast<std::size_t>(y) * s.width + x;
    const std::uint8_t alpha = s.alpha ? s.alpha[i] : 255;
    if (settings.blur <= 0) {
      out[x * channels] = static_cast<std::uint8_t>(z.values[i]);
      if (s.alpha) out[x * channels + 1] = alpha;
      continue;
    }
    std::uint16_t* wide = reinterpret_cast<std::uint16_t*>(out) + x * channels;
    const double v = std::floor(z.values[i] * 257.0 + 0.5);
    wide[0] = static_cast<std::uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
    if (s.alpha) wide[1] = static_cast<std::uint16_t>(alpha * 257);
  }
}

// Occlusion: how far the mean height around the pixel (a Gaussian of sigma
// R / 2) rises above it, in pixels, seen as an angle from R pixels away;
// 1 - angle / 90 degrees, in 0..255.
static void fill_ao_row(const MapSource& s, const MapSettings& settings, const Plane& z,
                        const Plane& around, int y, std::uint8_t* out) {
  const int channels = s.alpha ? 2 : 1;
  const double to_pixels = settings.strength / kLevelsPerPixel;
  const double pi = std::acos(-1.0);
  for (int x = 0; x < s.width; ++x) {
    const std::size_t i = static_cast<std::size_t>(y) * s.width + x;
    if (s.alpha) out[x * channels + 1] = s.alpha[i];
    const double rise = inside(s, i) ? (around.values[i] - z.values[i]) * to_pixels : 0;
    const double angle = rise > 0 ? std::atan(rise / settings.ao_radius) : 0;
    out[x * channels] = static_cast<std::uint8_t>(std::floor((1 - 2 * angle / pi) * 255 + 0.5));
  }
}

bool make_map(MapKind kind, const MapSource& source, const MapSettings& settings, int threads,
              SampleImage* map, Failure* why) {
  Plane z, around;
  if (!heights_for_maps(source, settings, threads, &z, why)) return false;
  if (kind == kAoMap && !smooth_heights(source, z, settings.ao_radius / 2, settings.tileable,
                                        threads, &around, why))
    return false;
  const int colours = kind == kNormalMap ? 3 : 1;
  const int wide = kind == kHeightMap && settings.blur > 0;
  SampleImage made;
  if (!take_map(source, colours, wide ? 16 : 8, &made, why)) return false;
  in_parallel(threads, source.height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      if (kind == kNormalMap) fill_normal_row(source, settings, z, y, made.row(y));
      if (kind == kHeightMap) fill_height_row(source, settings, z, y, made.row(y));
      if (kind == kAoMap) fill_ao_row(source, settings, z, around, y, made.row(y));
    }
  });
  *map = std::move(made);
  return true;
}
