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

bool load_palette(int index, int* cursor, Palette* palette, int* loaded, Failure* why) {
  // Only -1 is meant to cycle; any other negative would index outside the
  // name table, so it cycles too.
  if (index >= 0) *cursor = index % kPaletteFiles;
  const int file = *cursor;
  *cursor = (*cursor + 1) % kPaletteFiles;
  if (loaded) *loaded = file;
  return read_palette(file, palette, why);
}
