// Loads one of the nine palette files from "palette/" and doubles its 256
// colours to the 512 entries the renderer indexes; a grey ramp stands in
// when a file can't be opened.
#include "render/palette.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "base/viewer_state.h"

constexpr int kRawBytes = 768;  // 256 R, G, B entries, the size of a palette file

static constexpr std::array<const char*, kPaletteFiles> palette_files = {
    "blues.pal",  "darkblue.pal", "fire.pal",     "grass.pal",   "menthol.pal",
    "rose.pal",   "slate.pal",    "sunshine.pal", "thermic.pal",
};

// Entries 2m and 2m + 1 both take the mean of raw entries m - 1 and m, and
// entries 0 and 1 take raw entry 0. Writing from the top down reads only raw
// entries below everything written so far, so the expansion works in place.
static void expand_palette(std::uint8_t* p) {
  for (int c = kPaletteEntries - 1; c >= 2; --c) {
    const int m = c / 2;
    for (int ch = 0; ch < 3; ++ch) p[3 * c + ch] = (p[3 * (m - 1) + ch] + p[3 * m + ch]) / 2;
  }
  for (int ch = 0; ch < 3; ++ch) p[3 + ch] = p[ch];
}

static void fill_grey_ramp(std::uint8_t* p) {
  for (int n = 0; n < kPaletteEntries; ++n)
    for (int ch = 0; ch < 3; ++ch) p[3 * n + ch] = static_cast<std::uint8_t>(n / 2);
}

// A file shorter than 768 bytes replaces only the start of the raw area; the
// rest keeps the previous palette's first 256 entries.
static int read_palette_file(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  std::fread(viewer.palette.data(), 1, kRawBytes, file);
  std::fclose(file);
  return 0;
}

int load_palette(int index) {
  // Only -1 is meant to cycle; any other negative would index outside the
  // name table, so it cycles too.
  if (index >= 0) viewer.palette_cursor = index % kPaletteFiles;
  char path[256];
  std::snprintf(path, sizeof path, "palette/%s", palette_files[viewer.palette_cursor]);
  int result = viewer.palette_cursor;
  if (read_palette_file(path) == 0) {
    expand_palette(viewer.palette.data());
  } else {
    std::perror("Palette file could not be loaded.\nCreating a default palette.\n");
    fill_grey_ramp(viewer.palette.data());
    result = -1;
  }
  viewer.palette_cursor = (viewer.palette_cursor + 1) % kPaletteFiles;
  return result;
}
