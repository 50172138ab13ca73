// What a relief is made from: the scene borrowed from its owner, the
// shading, and boxes of its pixels. Both the renderer and its reference loop
// take these, so they sit below both.
#pragma once

#include <cstdint>

#include "base/settings.h"
#include "render/kernels/lit_walk.h"

// Everything a relief's bytes depend on besides the picture and its tables.
struct Shading {
  int light_x = 0;        // window pixels from the left edge
  int light_y = 0;        // window pixels up from the bottom edge
  int window_height = 0;  // rows above the window are never shaded
  int light_map = 1;      // 1 light-map mode, 0 damping mode
  int glass = kGlassOff;  // kGlassOff or kGlassOn: the forward neighbour's weight
  int damping = kDampingRange.start;            // damping mode's slope offset
  int transparency = kTransparencyRange.start;  // percent of the source mixed in
  int light_size = kLightSizeRange.start;       // kLightSizeRange: the reach times 2^light_size
  int normal_lit = 0;  // 1: normal-lit mode, the picture lit by its normal map (light_map unused)
  int light_height = kLightHeightRange.start;  // normal-lit: the light's height, pixels
  int white_light = 0;  // normal-lit: 1 the source picture under a white light, 0 the palette
};

// The light table's index along one axis for a pixel `distance` pixels from
// the light: the distance divided by the light's size, rounded down, so that
// size 0 is the distance itself.
inline long long scaled_distance(long long distance, int light_size) {
  if (light_size >= 0) {
    const long long size = 1LL << light_size;
    return distance >= 0 ? distance / size : -((-distance + size - 1) / size);
  }
  return distance * (1LL << -light_size);
}

bool operator==(const Shading& a, const Shading& b);
inline bool operator!=(const Shading& a, const Shading& b) { return !(a == b); }

// What a relief is made from, borrowed from its owner: the source picture,
// its height map, the light table and the palette. The relief written has
// the source's size and layout.
struct ReliefScene {
  const std::uint8_t* source = nullptr;       // RgbImage, width x height
  const std::uint8_t* heights = nullptr;      // width * height bytes
  const std::int32_t* light_table = nullptr;  // kLightTableSide squared entries
  const std::uint8_t* palette = nullptr;      // 3 * kPaletteEntries bytes
  const std::uint8_t* normals = nullptr;      // the normal map, 3 bytes a pixel, rows unpadded;
                                              // null: normal-lit mode shades nothing
  int width = 0;
  int height = 0;
};

// Normal-lit mode's weights by distance (kernels/lit_walk.h), for a light
// height_pixels above the picture: kLitWeights entries.
void fill_lit_weights(std::uint16_t* weights, int height_pixels);

// The last row shaded: the picture's top row and the one below it are never
// shaded, nor rows above the window.
int last_shaded_row(int picture_height, int window_height);

// A box of picture pixels, columns x0..x1 and rows y0..y1 counted from the
// bottom-left, both ends included; empty when x0 > x1 or y0 > y1.
struct PixelBox {
  int x0, y0, x1, y1;
};
