// Reads palette files from the first palette folder that exists, and names
// them for the command line.
#include "imageio/palette_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "base/build_info.h"
#include "base/program_dir.h"

static constexpr std::array<const char*, kPaletteFiles> palette_files = {
    "blues.pal",  "darkblue.pal", "fire.pal",     "grass.pal",   "menthol.pal",
    "rose.pal",   "slate.pal",    "sunshine.pal", "thermic.pal",
};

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
// opening a file in it fails and is reported as ever.
static void find_palette_dir(char* dir, std::size_t size) {
  char program[PATH_MAX];
  const char* found_program = program_dir(program, sizeof program, nullptr) ? program : nullptr;
  for (const PaletteDir& candidate : kPaletteDirs)
    if (candidate_dir(candidate, found_program, dir, size)) return;
  std::snprintf(dir, size, "%s", kPaletteDirs[0].path);
}

// Two lines of the programs' own, the second with the system's error below.
static bool refuse_palette(Failure* why, int error) {
  fail_as_is(why, "Palette file could not be loaded.");
  return fail_perror_below(why, error, "Creating a default palette.");
}

bool read_palette_file(int index, PaletteColours* colours, Failure* why) {
  const int file = (index % kPaletteFiles + kPaletteFiles) % kPaletteFiles;
  char dir[PATH_MAX];
  find_palette_dir(dir, sizeof dir);
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/%s", dir, palette_files[file]);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path)
    return refuse_palette(why, ENAMETOOLONG);
  std::FILE* in = std::fopen(path, "rb");
  if (!in) return refuse_palette(why, errno);
  std::uint8_t bytes[sizeof(PaletteColours)];
  // However many bytes the file holds make a palette (read_palette_memory),
  // so a short count is no failure.
  const std::size_t count = std::fread(bytes, 1, sizeof bytes, in);
  std::fclose(in);
  read_palette_memory(bytes, count, colours);
  return true;
}

void read_palette_memory(const std::uint8_t* data, std::size_t size, PaletteColours* colours) {
  std::copy_n(data, std::min(size, colours->size()), colours->begin());
}

// The name is the file's, less the extension every palette file has.
static constexpr char kPaletteExtension[] = ".pal";
static std::size_t name_length(const char* file) {
  return std::strlen(file) - (sizeof kPaletteExtension - 1);
}

bool palette_by_name(const char* name, int* index) {
  for (int i = 0; i < kPaletteFiles; ++i) {
    const std::size_t length = name_length(palette_files[i]);
    if (std::strlen(name) != length || std::strncmp(name, palette_files[i], length) != 0)
      continue;
    *index = i;
    return true;
  }
  return false;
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
