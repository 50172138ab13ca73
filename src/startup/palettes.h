// The renderer's palettes from the palette files: a file read
// (imageio/palette_file.h) and doubled to 512 entries (render/palette.h), or
// the grey ramp in its place; and the viewer's cycle through the files.
// Nothing is printed here.
#pragma once

#include "base/failure.h"
#include "render/palette.h"

// Reads palette file index (mod 9) into palette. A file shorter than 768
// bytes replaces only the start of the palette's first 768 bytes, and the
// whole is doubled again. Returns true, or false with the report and the
// grey ramp in palette.
bool read_palette(int index, Palette* palette, Failure* why);

// The viewer's cycle through the files: loads file index mod 9, or the file
// at *cursor for -1 (any negative), and moves *cursor past the file taken.
// Returns the index loaded, or -1 when the file could not be read and the
// grey ramp was built instead; why then holds the console report.
int load_palette(int index, int* cursor, Palette* palette, Failure* why);
