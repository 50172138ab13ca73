// A palette file's colours doubled to the renderer's 512 entries, and the
// grey ramp.
#include "render/palette.h"

#include <algorithm>

Palette expand_palette(const PaletteColours& colours) {
  Palette p{};
  const std::uint8_t* raw = colours.data();
  for (int c = kPaletteEntries - 1; c >= 2; --c) {
    const int m = c / 2;
    for (int ch = 0; ch < 3; ++ch) p[3 * c + ch] = (raw[3 * (m - 1) + ch] + raw[3 * m + ch]) / 2;
  }
  for (int ch = 0; ch < 3; ++ch) p[ch] = p[3 + ch] = raw[ch];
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
