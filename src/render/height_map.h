// The two tables the renderer looks up: the height map (luminance per pixel)
// and the 512 x 512 light table (a round light spot with a bright peak).
#pragma once

#include <cstdint>

int luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b);  // 0..255
void build_height_map();   // fills viewer.height_map from viewer.source_image
int build_light_table();   // 0, or -1 when the table can't be allocated
