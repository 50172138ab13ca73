// The nine palette files of the palette folder and their expansion to 512
// entries. The folder is the working directory's palette/ when there is one,
// else the one installed with the program, else the build tree's.
#pragma once

#include <array>
#include <cstdint>

#include "base/failure.h"
#include "base/relief_geometry.h"

constexpr int kPaletteFiles = 9;

// R, G, B of each entry the renderer indexes.
using Palette = std::array<std::uint8_t, 3 * kPaletteEntries>;

// Reads palette file index (mod 9) into palette and doubles its 256 colours to
// 512 entries. A file shorter than 768 bytes replaces only the start of the
// raw area; the rest keeps the previous palette's first 256 entries. Returns
// true, or false with the reason (errno kept) and the grey ramp in palette.
bool read_palette(int index, Palette* palette, Failure* why);

// The viewer's cycle through the files: loads file index mod 9, or the file
// at *cursor for -1 (any negative), and moves *cursor past the file taken.
// Returns the index loaded, or -1 when the file could not be read and the
// grey ramp was built instead; why then holds the console report.
int load_palette(int index, int* cursor, Palette* palette, Failure* why);

// A palette by the name of its file without ".pal" ("fire"), as the command
// line takes it: its index, or -1 when no file has that name.
int palette_by_name(const char* name);

// The palettes' names in index order, "blues, darkblue, ...", for help and
// messages.
void list_palette_names(char* out, int size);
