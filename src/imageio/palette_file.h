// Palette files: the nine files of the palette folder, by index and by name,
// and reading one. A palette file holds 256 R, G, B entries and no header.
// The folder is the working directory's palette/ when there is one, else the
// one installed with the program, else the build tree's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/failure.h"
#include "base/relief_geometry.h"

constexpr int kPaletteFiles = 9;

// Reads palette file index (taken modulo 9, negative ones too) into
// *colours, as read_palette_memory takes the file's bytes. Returns true, or
// false with *colours unchanged and the report the programs have always
// printed for a palette file that can't be read, errno kept: the caller
// puts the grey ramp in its place.
bool read_palette_file(int index, PaletteColours* colours, Failure* why);

// Takes size bytes at data as a palette file's: a file shorter than 768
// bytes replaces only the start of *colours, the rest keeps what it held;
// a longer one is read to its 768th byte. Any bytes make a palette.
void read_palette_memory(const std::uint8_t* data, std::size_t size, PaletteColours* colours);

// A palette by the name of its file without ".pal" ("fire"), as the command
// line takes it: true with its index in *index, or false when no file has
// that name.
bool palette_by_name(const char* name, int* index);

// The palettes' names in index order, "blues, darkblue, ...", for help and
// messages.
void list_palette_names(char* out, int size);
