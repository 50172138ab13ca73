// The nine palette files of the palette folder and their expansion to 512
// entries. The folder is the working directory's palette/ when there is one,
// else the one installed with the program, else the build tree's.
#pragma once

constexpr int kPaletteFiles = 9;

// Loads palette file index mod 9, or the file at palette_cursor for -1.
// Returns the index loaded, or -1 when the file could not be opened and the
// grey ramp was built instead.
int load_palette(int index);
