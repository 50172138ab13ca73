// The photo-like sample scene: a sky gradient, a sun with a soft rim,
// layered hills with a noisy skyline, a house with sharp edges and windows,
// textured grass and sensor grain. Deterministic: the same size always gives
// the same pixels.
#pragma once

#include <cstdint>

// Draws the scene into an RgbImage of width x height (rows bottom first,
// padded to a multiple of 4 bytes).
void draw_sample_scene(int width, int height, std::uint8_t* rgb_image);
