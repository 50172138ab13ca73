// The two tables the renderer looks up: the height map (luminance per pixel)
// and the 512 x 512 light table (a round light spot with a bright peak).
#pragma once

#include <cstdint>

#include "base/failure.h"
#include "base/picture.h"

int luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b);  // 0..255

// One luminance byte per picture pixel, bottom row first like the picture,
// rows not padded.
struct HeightMap {
  OwnedBlock<std::uint8_t> heights;
  int width = 0;
  int height = 0;
};

// Fills heights (width * height bytes) from an RGB picture of that size.
void fill_height_map(const Picture& source, std::uint8_t* heights);
// A new height map for source. False with the console report when out of memory.
bool build_height_map(const Picture& source, HeightMap* map, Failure* why);

// kLightTableSide squared entries 0..kLightIndexMax, row = vertical index.
struct LightTable {
  OwnedBlock<std::int32_t> entries;
};

void fill_light_table(std::int32_t* entries);
// A new light table. False with the console report when out of memory.
bool build_light_table(LightTable* table, Failure* why);
