// Palette files made into the renderer's palettes, with the grey ramp for a
// file that can't be read.
#include "startup/palettes.h"

#include "imageio/palette_file.h"

bool read_palette(int index, Palette* palette, Failure* why) {
  PaletteColours colours = palette_start(*palette);
  if (read_palette_file(index, &colours, why)) {
    *palette = expand_palette(colours);
    return true;
  }
  *palette = grey_ramp_palette();
  return false;
}

int load_palette(int index, int* cursor, Palette* palette, Failure* why) {
  // Only -1 is meant to cycle; any other negative would index outside the
  // name table, so it cycles too.
  if (index >= 0) *cursor = index % kPaletteFiles;
  const int loaded = *cursor;
  *cursor = (*cursor + 1) % kPaletteFiles;
  return read_palette(loaded, palette, why) ? loaded : -1;
}
