// Loads one of the nine palette files from the palette folder and doubles
// its 256 colours to the 512 entries the renderer indexes; a grey ramp
// stands in when a file can't be opened.
#include "render/palette.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "base/build_info.h"
#include "base/program_dir.h"

constexpr int kRawBytes = 3 * kPaletteFileEntries;  // the size of a palette file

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

struct PaletteDir {
  int beside_program;  // 1: relative to the running program's folder
  const char* path;
};

// Where the palette folder is looked for, the first that exists winning: the
// working directory's, so that a user's own palettes win; the installed data
// folder; and the copy that the build tree keeps beside its programs.
static constexpr std::array<PaletteDir, 3> kPaletteDirs = {{
    {0, "palette"},
    {1, kInstalledPaletteDir},
    {1, "palette"},
}};

static int is_dir(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder name cut short would name another folder, so it counts as absent.
static int candidate_dir(const PaletteDir& candidate, const char* program, char* dir,
                         std::size_t size) {
  if (candidate.beside_program && !program) return 0;
  const int length = candidate.beside_program
                         ? std::snprintf(dir, size, "%s/%s", program, candidate.path)
                         : std::snprintf(dir, size, "%s", candidate.path);
  return length > 0 && static_cast<std::size_t>(length) < size && is_dir(dir);
}

// With no palette folder anywhere, the working directory's is named, so that
// opening a file in it fails and is reported as today.
static void find_palette_dir(char* dir, std::size_t size) {
  char program[PATH_MAX];
  const char* found_program = program_dir(program, sizeof program) == 0 ? program : nullptr;
  for (const PaletteDir& candidate : kPaletteDirs)
    if (candidate_dir(candidate, found_program, dir, size)) return;
  std::snprintf(dir, size, "%s", kPaletteDirs[0].path);
}

// A file shorter than 768 bytes replaces only the start of the raw area; the
// rest keeps the previous palette's first 256 entries.
static bool read_palette_file(const char* name, std::uint8_t* raw) {
  char dir[PATH_MAX];
  find_palette_dir(dir, sizeof dir);
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/%s", dir, name);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  // However many bytes the file holds is right (see above): the count is not needed.
  [[maybe_unused]] const std::size_t filled = std::fread(raw, 1, kRawBytes, file);
  std::fclose(file);
  return true;
}

bool read_palette(int index, Palette* palette, Failure* why) {
  const int file = (index % kPaletteFiles + kPaletteFiles) % kPaletteFiles;
  if (read_palette_file(palette_files[file], palette->data())) {
    expand_palette(palette->data());
    return true;
  }
  const int error = errno;
  fill_grey_ramp(palette->data());
  return fail_perror(why, error, "Palette file could not be loaded.\nCreating a default palette.\n");
}

int load_palette(int index, int* cursor, Palette* palette, Failure* why) {
  // Only -1 is meant to cycle; any other negative would index outside the
  // name table, so it cycles too.
  if (index >= 0) *cursor = index % kPaletteFiles;
  const int loaded = *cursor;
  *cursor = (*cursor + 1) % kPaletteFiles;
  return read_palette(loaded, palette, why) ? loaded : -1;
}

// The name is the file's, less the extension every palette file has.
static constexpr char kPaletteExtension[] = ".pal";
static std::size_t name_length(const char* file) {
  return std::strlen(file) - (sizeof kPaletteExtension - 1);
}

int palette_by_name(const char* name) {
  for (int i = 0; i < kPaletteFiles; ++i) {
    const std::size_t length = name_length(palette_files[i]);
    if (std::strlen(name) == length && std::strncmp(name, palette_files[i], length) == 0)
      return i;
  }
  return -1;
}

void list_palette_names(char* out, int size) {
  int used = 0;
  out[0] = '\0';
  for (int i = 0; i < kPaletteFiles && used < size; ++i) {
    const int n = std::snprintf(out + used, size - used, "%s%.*s", i ? ", " : "",
                                static_cast<int>(name_length(palette_files[i])), palette_files[i]);
    if (n > 0) used += n;
  }
}
