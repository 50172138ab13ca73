// The maps made from small height maps with known answers: a cone's normals
// against its analytic slopes, the Y convention, tileable maps that move
// with a shifted periodic picture, and a sprite's alpha with no cliff at its
// edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/maps.h"

namespace {

using Levels = std::vector<std::uint8_t>;

MapSource source_of(const Levels& levels, int width, int height, const Levels* alpha = nullptr) {
  MapSource source;
  source.levels = levels.data();
  source.alpha = alpha ? alpha->data() : nullptr;
  source.width = width;
  source.height = height;
  return source;
}

SampleImage map_of(MapKind kind, const MapSource& source, const MapSettings& settings,
                   int threads = 2) {
  SampleImage map;
  Failure why;
  EXPECT_TRUE(make_map(kind, source, settings, threads, &map, &why));
  return map;
}

const std::uint8_t* pixel(const SampleImage& map, int x, int y) {
  return map.row(y) + static_cast<std::size_t>(x) * map.channels * (map.bit_depth / 8);
}

// A cone 20 pixels in radius whose heights fall 12 levels a pixel from its
// top: away from its top and foot every normal is the analytic one, within
// what rounding the heights to whole levels allows.
TEST(Maps, ConeNormalsAreTheAnalyticOnes) {
  constexpr int kSide = 48, kCentre = 24;
  constexpr double kFall = 12, kStrength = 0.5;
  Levels levels(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double r = std::hypot(x - kCentre, y - kCentre);
      levels[y * kSide + x] = static_cast<std::uint8_t>(std::lround(std::max(0.0, 250 - kFall * r)));
    }
  MapSettings settings;
  settings.strength = kStrength;
  const SampleImage map = map_of(kNormalMap, source_of(levels, kSide, kSide), settings);
  ASSERT_EQ(map.channels, 3);
  const double slope = kFall * kStrength / kLevelsPerPixel;  // pixels of height per pixel
  int checked = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double r = std::hypot(x - kCentre, y - kCentre);
      if (r < 3 || r > 17) continue;
      const double gx = -slope * (x - kCentre) / r, gy = -slope * (y - kCentre) / r;
      const double length = std::sqrt(gx * gx + gy * gy + 1);
      const std::uint8_t expected[3] = {normal_byte(-gx / length), normal_byte(-gy / length),
                                        normal_byte(1 / length)};
      for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(testing::Message() << "x " << x << " y " << y << " component " << c);
        EXPECT_NEAR(pixel(map, x, y)[c], expected[c], 5);
      }
      ++checked;
    }
  EXPECT_GT(checked, 800);
}

// Flat ground is (128, 128, 255); a rise to the right faces left (red below
// 128), a rise upwards faces down; --normal-y down turns green over and
// leaves red and blue.
TEST(Maps, GreenFollowsTheYConvention) {
  constexpr int kSide = 5;
  struct Case {
    const char* name;
    int dx, dy;  // levels gained a pixel right and up
    int red, green_up;  // -1 below 128, 0 128, 1 above
  };
  const Case cases[] = {
      {"flat", 0, 0, 0, 0},
      {"rising right", 8, 0, -1, 0},
      {"rising up", 0, 8, 0, -1},
      {"falling up", 0, -8, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Levels levels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) levels[y * kSide + x] = 100 + c.dx * x + c.dy * y;
    MapSettings settings;
    const SampleImage up = map_of(kNormalMap, source_of(levels, kSide, kSide), settings);
    settings.green_down = 1;
    const SampleImage down = map_of(kNormalMap, source_of(levels, kSide, kSide), settings);
    const std::uint8_t* u = pixel(up, 2, 2);
    const std::uint8_t* d = pixel(down, 2, 2);
    const auto side = [](int byte) { return byte < 128 ? -1 : byte > 128 ? 1 : 0; };
    EXPECT_EQ(side(u[0]), c.red);
    EXPECT_EQ(side(u[1]), c.green_up);
    EXPECT_EQ(side(d[1]), c.green_up == 0 ? 0 : -c.green_up);
    EXPECT_LE(std::abs(u[1] + d[1] - 255), 1);
    EXPECT_EQ(u[0], d[0]);
    EXPECT_EQ(u[2], d[2]);
  }
}

// A periodic picture shifted round by (5, 3) gives every tileable map
// shifted by as much, to the byte, smoothing and occlusion included.
TEST(Maps, TileableMapsShiftWithThePicture) {
  constexpr int kWidth = 32, kHeight = 24, kShiftX = 5, kShiftY = 3;
  Levels levels(kWidth * kHeight), shifted(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      levels[y * kWidth + x] = static_cast<std::uint8_t>((x * 37 + y * 91 + x * y * 13) % 251);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      shifted[((y + kShiftY) % kHeight) * kWidth + (x + kShiftX) % kWidth] = levels[y * kWidth + x];
  MapSettings settings;
  settings.tileable = 1;
  settings.blur = 1.5;
  settings.ao_radius = 6;
  for (MapKind kind : {kNormalMap, kHeightMap, kAoMap}) {
    SCOPED_TRACE(kind);
    const SampleImage a = map_of(kind, source_of(levels, kWidth, kHeight), settings);
    const SampleImage b = map_of(kind, source_of(shifted, kWidth, kHeight), settings, 1);
    const std::size_t bytes = a.row_bytes() / kWidth;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        ASSERT_EQ(0, std::memcmp(pixel(a, x, y),
                                 pixel(b, (x + kShiftX) % kWidth, (y + kShiftY) % kHeight), bytes))
            << "x " << x << " y " << y;
  }
}

// A flat sprite on a transparent ground: every map carries the alpha, and
// the sprite's edge makes no cliff, smoothed or not: flat normals, the
// sprite's own height, no occlusion.
TEST(Maps, SpriteKeepsItsAlphaAndMakesNoCliff) {
  constexpr int kSide = 16;
  Levels levels(kSide * kSide, 0), alpha(kSide * kSide, 0);
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) {
      levels[y * kSide + x] = 200;
      alpha[y * kSide + x] = x == 4 ? 128 : 255;
    }
  for (double blur : {0.0, 2.0}) {
    SCOPED_TRACE(blur);
    MapSettings settings;
    settings.blur = blur;
    const MapSource source = source_of(levels, kSide, kSide, &alpha);
    const SampleImage normal = map_of(kNormalMap, source, settings);
    const SampleImage height = map_of(kHeightMap, source, settings);
    const SampleImage ao = map_of(kAoMap, source, settings);
    ASSERT_EQ(normal.channels, 4);
    ASSERT_EQ(height.channels, 2);
    ASSERT_EQ(ao.channels, 2);
    EXPECT_EQ(height.bit_depth, blur > 0 ? 16 : 8);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
        const std::uint8_t a = alpha[y * kSide + x];
        const std::uint8_t* n = pixel(normal, x, y);
        EXPECT_EQ(n[0], 128);
        EXPECT_EQ(n[1], 128);
        EXPECT_EQ(n[2], 255);
        EXPECT_EQ(n[3], a);
        EXPECT_EQ(pixel(ao, x, y)[0], 255);
        EXPECT_EQ(pixel(ao, x, y)[1], a);
        if (blur > 0) {
          const std::uint16_t* h = reinterpret_cast<const std::uint16_t*>(pixel(height, x, y));
          EXPECT_EQ(h[0], a ? 200 * 257 : 0);
          EXPECT_EQ(h[1], a * 257);
        } else {
          EXPECT_EQ(pixel(height, x, y)[0], a ? 200 : 0);
          EXPECT_EQ(pixel(height, x, y)[1], a);
        }
      }
  }
}

// The same maps on one thread as on several; --invert-height turns the
// height map over.
TEST(Maps, ThreadsAndInversion) {
  constexpr int kWidth = 40, kHeight = 30;
  Levels levels(kWidth * kHeight);
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<std::uint8_t>(i * 7919 % 256);
  MapSettings settings;
  settings.blur = 1;
  for (MapKind kind : {kNormalMap, kHeightMap, kAoMap}) {
    SCOPED_TRACE(kind);
    const SampleImage one = map_of(kind, source_of(levels, kWidth, kHeight), settings, 1);
    const SampleImage four = map_of(kind, source_of(levels, kWidth, kHeight), settings, 4);
    EXPECT_EQ(0, std::memcmp(one.bytes.get(), four.bytes.get(), one.row_bytes() * kHeight));
  }
  MapSettings plain, inverted;
  inverted.invert = 1;
  const SampleImage up = map_of(kHeightMap, source_of(levels, kWidth, kHeight), plain);
  const SampleImage down = map_of(kHeightMap, source_of(levels, kWidth, kHeight), inverted);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(up.bytes[i], levels[i]);
    EXPECT_EQ(down.bytes[i], 255 - levels[i]);
  }
}

}  // namespace
