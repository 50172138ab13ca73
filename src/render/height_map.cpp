#include "render/height_map.h"

int luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (299 * r + 587 * g + 114 * b) / 1000; }
void build_height_map() {}
int build_light_table() { return 0; }
