// The plain per-pixel relief loop: the reference that every faster renderer
// must match byte for byte, and what the renderer shades with when its
// kernels don't take the settings.
#pragma once

#include <cstdint>

#include "render/relief_inputs.h"

// Shades every shaded pixel of relief (the scene's size, RgbImage layout).
void render_relief_reference(const ReliefScene& scene, const Shading& shading,
                             std::uint8_t* relief);

// The reference loop over the pixels of box, which must lie within the
// shaded rows and the picture's columns.
void render_relief_reference_box(const ReliefScene& scene, const Shading& shading,
                                 const PixelBox& box, std::uint8_t* relief);
