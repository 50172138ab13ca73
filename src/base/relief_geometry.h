// The light table's and the palette's geometry, used by the height map, the
// renderer, its reference loop and the kernels, and the palette files'
// colours as a value. Constants and types only, so that the kernels,
// compiled with their own instruction-set flags, may include it.
#pragma once

#include <array>
#include <cstdint>

constexpr int kLightTableSide = 512;                  // the table is this many entries square
constexpr int kLightIndexMax = kLightTableSide - 1;   // an index off the table reads this one
constexpr int kLightCentre = kLightTableSide / 2;     // the light spot's centre row and column
constexpr int kPaletteEntries = 512;                  // expanded palette entries, R, G, B each
constexpr int kPaletteFileEntries = kPaletteEntries / 2;  // entries a palette file holds
constexpr int kBrightestEntry = kPaletteEntries - 1;  // the light table's peak value

static_assert(kBrightestEntry == kLightIndexMax, "a table value is a palette entry");

// The R, G, B bytes of a palette file's 256 colours, as the file holds them.
using PaletteColours = std::array<std::uint8_t, 3 * kPaletteFileEntries>;
