// The maps a game engine's 2D lights take, made from a picture's height map:
// the heights themselves, a tangent-space normal map and an ambient
// occlusion map, each keeping a sprite's alpha.
#pragma once

#include <cstdint>

#include "base/failure.h"
#include "base/picture.h"

enum MapKind { kNormalMap, kHeightMap, kAoMap, kMapKindCount };

// A decimal setting's range and start-up value.
struct MapRange {
  double low, high, start;
};
constexpr MapRange kNormalStrengthRange = {0, 100, 1};  // --normal-strength
constexpr MapRange kNormalBlurRange = {0, 64, 0};       // --normal-blur, pixels
constexpr MapRange kAoRadiusRange = {1, 256, 16};       // --ao-radius, pixels

// Heights are strength * level / kLevelsPerPixel pixels: at strength 1 a
// rise of 8 levels over one pixel is a 45 degree slope.
constexpr double kLevelsPerPixel = 8.0;

struct MapSettings {
  double strength = kNormalStrengthRange.start;  // scales the slopes
  double blur = kNormalBlurRange.start;  // the heights' Gaussian smoothing, its sigma; 0: none
  int green_down = 0;                    // 1: DirectX's convention, green grows downwards
  int tileable = 0;                      // 1: the picture wraps at its edges
  int invert = 0;                        // 1: brighter is lower
  double ao_radius = kAoRadiusRange.start;  // how far around the occlusion looks, pixels
};

// A height map and its alpha, borrowed: width * height bytes each, bottom
// row first. alpha is null for an opaque picture; a pixel of alpha 0 is
// outside the sprite.
struct MapSource {
  const std::uint8_t* levels = nullptr;
  const std::uint8_t* alpha = nullptr;
  int width = 0;
  int height = 0;
};

// The flat normal's bytes, and a unit normal component's: (n + 1) / 2 of 255,
// rounded.
constexpr std::uint8_t kFlatNormal[3] = {128, 128, 255};
std::uint8_t normal_byte(double component);

// Makes one map of source, working on `threads` threads. The normal map is
// RGB, the height and AO maps grey, each with the alpha as a last channel
// when source has one. The height map is 16-bit when blurred, 8-bit
// otherwise. Returns true, or false with the reason (out of memory).
bool make_map(MapKind kind, const MapSource& source, const MapSettings& settings, int threads,
              SampleImage* map, Failure* why);
