// Fuzz target: any bytes through the palette file reader, from memory, and
// the palette doubled from the colours read. The colours the bytes don't
// reach keep what they held, and every doubled entry lies between the two
// colours it is the mean of.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imageio/palette_file.h"
#include "render/palette.h"

static std::uint8_t before(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 1); }

static void check_kept(const PaletteColours& colours, const std::uint8_t* data, std::size_t size) {
  const std::size_t taken = std::min(size, colours.size());
  if (std::memcmp(colours.data(), data, taken) != 0) std::abort();
  for (std::size_t i = taken; i < colours.size(); ++i)
    if (colours[i] != before(i)) std::abort();
}

// Entries 0 and 1 are colour 0; entry c from 2 on the mean of colours
// c / 2 - 1 and c / 2.
static void check_doubled(const PaletteColours& colours, const Palette& palette) {
  for (int c = 0; c < kPaletteEntries; ++c) {
    const int high = c / 2, low = c < 2 ? 0 : high - 1;
    for (int ch = 0; ch < 3; ++ch) {
      const int a = colours[3 * low + ch], b = c < 2 ? a : colours[3 * high + ch];
      const int value = palette[3 * c + ch];
      if (value < std::min(a, b) || value > std::max(a, b)) std::abort();
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PaletteColours colours;
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = before(i);
  read_palette_memory(data, size, &colours);
  check_kept(colours, data, size);
  check_doubled(colours, expand_palette(colours));
  return 0;
}
