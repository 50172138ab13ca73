// Temporary working directories for tests: see temp_workdir.h.
#include "support/temp_workdir.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

int enter_temp_workdir(TempWorkdir& dir) {
  char previous[PATH_MAX];
  if (!getcwd(previous, sizeof previous)) return -1;
  char pattern[] = "/tmp/embossa-test-XXXXXX";
  if (!mkdtemp(pattern)) return -1;
  dir.previous = previous;
  dir.path = pattern;
  return chdir(pattern) == 0 ? 0 : -1;
}

void leave_temp_workdir(TempWorkdir& dir) {
  if (!dir.previous.empty() && chdir(dir.previous.c_str()) != 0) std::perror("chdir");
  std::error_code ignored;
  if (!dir.path.empty()) std::filesystem::remove_all(dir.path, ignored);
  dir = TempWorkdir{};
}

int write_text_file(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
  return out.good() ? 0 : -1;
}

std::string read_text_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

int file_exists(const std::string& name) {
  struct stat status;
  return lstat(name.c_str(), &status) == 0 ? 1 : 0;
}
