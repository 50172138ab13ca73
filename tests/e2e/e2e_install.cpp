// Installs and their files, for the install and package tests.
#include "e2e_install.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

// Supplies two lists for comparison, the files an install should hold and the files a folder does
// hold, and runs the programs that fill such a folder or render a picture. Both lists are relative
// to their root and sorted the same way, so they can be compared directly. Programs go through
// run_to_end, whose own failure is returned first, and then through ended_with_zero, which quotes
// their output if they ended badly. A file added to the install has to be added to the list here
// too.
std::vector<std::string> installed_files() {
  std::vector<std::string> files = {
      "bin/embossa",
      "bin/embossa-render",
      "share/applications/io.github.embossa.Embossa.desktop",
      "share/icons/hicolor/128x128/apps/embossa.png",
      "share/icons/hicolor/256x256/apps/embossa.png",
      "share/icons/hicolor/48x48/apps/embossa.png",
      "share/man/man1/embossa-render.1.gz",
      "share/man/man1/embossa.1.gz",
      "share/metainfo/io.github.embossa.Embossa.metainfo.xml",
  };
  // The module names and their folder come from the build; the folder has to be relative to the
  // prefix, like the other entries.
  for (const char* module : {EMBOSSA_MP4_MODULE, EMBOSSA_DESKTOP_MODULE})
    files.push_back(std::string(EMBOSSA_MODULE_DIR) + "/" + module);
  for (const char* name : {"blues", "darkblue", "fire", "grass", "menthol", "rose", "slate",
                           "sunshine", "thermic"})
    files.push_back(std::string("share/embossa/palette/") + name + ".pal");
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> files_under(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code error;
  // With an error code, a root that can't be opened or a failed step ends the walk instead of
  // throwing, and the files found so far are returned.
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error))
    if (!it->is_directory() || it->is_symlink())
      files.push_back(fs::relative(it->path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

static ::testing::AssertionResult ended_with_zero(const ChildProcess& child,
                                                  const std::string& what) {
  // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first; a program
  // killed by a signal counts as failed.
  if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": " << describe_status(child.status) << "\n"
                                       << child_stdout(child) << child_stderr(child);
}

::testing::AssertionResult install_build_tree(const std::string& destdir,
                                              const std::string& prefix) {
  // cmake would obey a DESTDIR inherited from the tests' environment, so env drops it first and
  // then applies the one given here. With destdir /tmp/x and prefix /usr, the files land under
  // /tmp/x/usr.
  std::vector<std::string> argv = {"env", "-u", "DESTDIR"};
  if (!destdir.empty()) argv.push_back("DESTDIR=" + destdir);
  for (const char* arg : {EMBOSSA_CMAKE, "--install", EMBOSSA_BUILD_DIR, "--prefix"})
    argv.push_back(arg);
  argv.push_back(prefix);
  ChildProcess child;
  // The command runs in the root folder, so the build folder and the prefix must be absolute
  // paths.
  const ::testing::AssertionResult ran = run_to_end(argv, "/", 60, &child);
  if (!ran) return ran;
  return ended_with_zero(child, "cmake --install");
}

::testing::AssertionResult render_bmp(const std::string& program, const std::string& folder,
                                      const std::vector<std::string>& options,
                                      const std::string& picture, std::string* bmp,
                                      std::string* err) {
  const std::string out = folder + "/relief.bmp";
  // A relief.bmp from an earlier call must not pass for the output of this one.
  std::remove(out.c_str());
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(picture);
  argv.push_back(out);
  ChildProcess child;
  const ::testing::AssertionResult ran = run_to_end(argv, folder, kWaitSeconds, &child);
  if (!ran) return ran;
  *err = child_stderr(child);
  // err is already set at this point, so the caller can read the program's messages even if it
  // failed; bmp is set only after a clean exit.
  const ::testing::AssertionResult ended = ended_with_zero(child, program);
  if (!ended) return ended;
  *bmp = read_string(out);
  std::remove(out.c_str());
  if (bmp->empty()) return ::testing::AssertionFailure() << program << " wrote nothing";
  return ::testing::AssertionSuccess();
}

// All newlines at the end are dropped first, so "a\nb\n\n" gives "b". Text of a single line comes
// back whole, and text of newlines alone gives an empty string.
std::string last_line(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  const size_t start = trimmed.rfind('\n');
  return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}
