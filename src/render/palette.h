// The renderer's palette: a palette file's 256 colours doubled to the 512
// entries the renderer indexes, or the grey ramp that stands in for a file
// that can't be read.
#pragma once

#include <array>
#include <cstdint>

#include "base/relief_geometry.h"

// R, G, B of each entry the renderer indexes.
using Palette = std::array<std::uint8_t, 3 * kPaletteEntries>;

// Entries 2m and 2m + 1 both take the mean of colours m - 1 and m, and
// entries 0 and 1 take colour 0.
Palette expand_palette(const PaletteColours& colours);

// Entry n is grey n / 2.
Palette grey_ramp_palette();

// The palette's first 768 bytes taken as colours: what a palette file
// shorter than 768 bytes leaves in place after its own bytes.
PaletteColours palette_start(const Palette& palette);
