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

// The viewer's cycle through the files: reads file index mod 9, or the file
// at *cursor for -1 (any negative), as read_palette does, and moves *cursor
// past the file taken, read or not; *loaded, when not null, receives that
// file's index. Returns what read_palette returns.
bool load_palette(int index, int* cursor, Palette* palette, int* loaded, Failure* why);
