// Scratch working directories for tests: see temp_workdir.h.
#include "support/temp_workdir.h"

#include <climits>
#include <cstdio>

#include <unistd.h>

#include "support/test_files.h"

int enter_temp_workdir(TempWorkdir& dir) {
  char previous[PATH_MAX];
  if (!getcwd(previous, sizeof previous)) return -1;
  dir.path = make_scratch_dir();
  if (dir.path.empty()) return -1;
  // Recorded only once the scratch directory exists.
  dir.previous = previous;
  return chdir(dir.path.c_str()) == 0 ? 0 : -1;
}

int leave_temp_workdir(TempWorkdir& dir) {
  int result = 0;
  // Leaves the directory before deleting it; a failed return is reported but the removal still
  // goes ahead.
  if (!dir.previous.empty() && chdir(dir.previous.c_str()) != 0) {
    std::perror("chdir");
    result = -1;
  }
  if (!dir.path.empty()) remove_tree(dir.path);
  // Clearing both paths makes a second call do nothing and return 0.
  dir = TempWorkdir{};
  return result;
}
