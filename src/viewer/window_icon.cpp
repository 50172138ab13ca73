// The window's icon, read with the project's own PNG reader from the icon
// theme folder that an install (or the build tree) keeps, found from the
// program's folder the way the palettes are.
#include "viewer/window_icon.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "base/build_info.h"
#include "base/picture.h"
#include "base/program_dir.h"
#include "imageio/png_io.h"

// Where the icon theme folder is looked for, from the program's folder, the
// first that exists winning: the install's, then the build tree's.
static const char* const kIconDirs[] = {kInstalledIconDir, "icons/hicolor"};
static const char kIconFile[] = "apps/embossa.png";

// The icon files under hicolor_dir, one a size folder.
static std::vector<std::string> icon_files(const char* hicolor_dir) {
  std::vector<std::string> files;
  DIR* dir = opendir(hicolor_dir);
  if (!dir) return files;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    files.push_back(std::string(hicolor_dir) + "/" + entry->d_name + "/" + kIconFile);
  }
  closedir(dir);
  return files;
}

// Appends one icon's width, height and pixels, rows top first.
static void append_icon(const Picture& icon, std::vector<unsigned long>* values) {
  values->push_back(static_cast<unsigned long>(icon.width));
  values->push_back(static_cast<unsigned long>(icon.height));
  for (int from_top = 0; from_top < icon.height; ++from_top) {
    const std::uint8_t* p = icon.row(icon.height - 1 - from_top);
    for (int x = 0; x < icon.width; ++x, p += 4)
      values->push_back(static_cast<unsigned long>(p[3]) << 24 |
                        static_cast<unsigned long>(p[0]) << 16 |
                        static_cast<unsigned long>(p[1]) << 8 | p[2]);
  }
}

std::vector<unsigned long> icon_property(const char* hicolor_dir) {
  std::vector<Picture> icons;
  for (const std::string& file : icon_files(hicolor_dir)) {
    Picture icon;
    if (read_png_with_alpha(file.c_str(), &icon, nullptr) && icon.components == 4)
      icons.push_back(std::move(icon));
  }
  std::sort(icons.begin(), icons.end(), [](const Picture& a, const Picture& b) {
    return a.width * a.height < b.width * b.height;
  });
  std::vector<unsigned long> values;
  for (const Picture& icon : icons) append_icon(icon, &values);
  return values;
}

static bool is_dir(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<unsigned long> program_icon_property() {
  char program[PATH_MAX];
  if (!program_dir(program, sizeof program, nullptr)) return {};
  for (const char* candidate : kIconDirs) {
    const std::string dir = std::string(program) + "/" + candidate;
    if (is_dir(dir)) return icon_property(dir.c_str());
  }
  return {};
}
