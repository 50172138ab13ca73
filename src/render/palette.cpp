// A palette file's colours doubled to the renderer's 512 entries, and the
// grey ramp.
#include "render/palette.h"

#include <algorithm>

// Entries 0 and 1 have no colour below colour 0: they take its mean with
// itself.
Palette expand_palette(const PaletteColours& colours) {
  Palette p{};
  for (int c = 0; c < kPaletteEntries; ++c) {
    const int high = c / 2, low = c < 2 ? 0 : high - 1;
    for (int ch = 0; ch < 3; ++ch) {
      const int sum = colours[3 * low + ch] + colours[3 * high + ch];
      p[3 * c + ch] = static_cast<std::uint8_t>(sum / 2);
    }
  }
  return p;
}

Palette grey_ramp_palette() {
  Palette p{};
  for (int n = 0; n < kPaletteEntries; ++n)
    for (int ch = 0; ch < 3; ++ch) p[3 * n + ch] = static_cast<std::uint8_t>(n / 2);
  return p;
}

PaletteColours palette_start(const Palette& palette) {
  PaletteColours colours{};
  std::copy_n(palette.begin(), colours.size(), colours.begin());
  return colours;
}
