// Modules are found from the program's own folder, so that an install works
// wherever it is moved, and loaded with dlopen. They stay loaded until the
// process ends: the tables they give are used from any thread at any time.
#include "base/module.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

#include "base/build_info.h"
#include "base/program_dir.h"

// Where a module is looked for, relative to the program's folder, the first
// that holds the file winning: the installed module folder, then the
// program's own folder (a build tree's).
static const char* const kModuleDirs[] = {kInstalledModuleDir, ""};

static bool module_path(const char* program, const char* dir, const char* file, char* path,
                        std::size_t size) {
  const int length = dir[0] ? std::snprintf(path, size, "%s/%s/%s", program, dir, file)
                            : std::snprintf(path, size, "%s/%s", program, file);
  return length > 0 && static_cast<std::size_t>(length) < size;
}

// The first folder that holds the file; with none, the installed folder, so
// that the loader's reason says where the file was expected.
static bool find_module(const char* file, char* path, std::size_t size, Failure* why) {
  char program[PATH_MAX];
  if (!program_dir(program, sizeof program, nullptr))
    return fail(why, "can't load the module %s: the program's folder can't be told", file);
  for (const char* dir : kModuleDirs)
    if (module_path(program, dir, file, path, size) && access(path, F_OK) == 0) return true;
  if (module_path(program, kModuleDirs[0], file, path, size)) return true;
  return fail(why, "can't load the module %s: its folder's name is too long", file);
}

const void* load_module(const char* file, const char* entry, Failure* why) {
  char path[PATH_MAX];
  if (!find_module(file, path, sizeof path, why)) return nullptr;
  // Every symbol bound now (the programs are linked the same way), and none
  // of the module's libraries' symbols offered to anything loaded later.
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fail(why, "can't load the module %s: %s", file, dlerror());
    return nullptr;
  }
  const void* table = dlsym(module, entry);
  if (!table) fail(why, "can't load the module %s: %s", file, dlerror());
  return table;
}
