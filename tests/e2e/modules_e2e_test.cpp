// GTK and FFmpeg reach the programs only through their modules: neither
// program links them, the modules do; an install finds its modules in its
// private folder, also when moved; and a program without its modules says
// which file it couldn't load and why, and goes on where it can.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/build_info.h"
#include "e2e_harness.h"
#include "e2e_install.h"
#include "support/test_files.h"

using Modules = E2eTest;

// The libraries file names as needed in its dynamic section.
static std::vector<std::string> needed_libraries(const std::string& file) {
  ChildProcess readelf;
  std::vector<std::string> needed;
  if (!run_to_end({"readelf", "-d", file}, ".", kWaitSeconds, &readelf)) return needed;
  const std::string out = child_stdout(readelf);
  const std::string marker = "Shared library: [";
  for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at)) {
    at += marker.size();
    needed.push_back(out.substr(at, out.find(']', at) - at));
  }
  return needed;
}

static bool needs_library(const std::string& file, const std::string& prefix) {
  for (const std::string& library : needed_libraries(file))
    if (library.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(Modules, OnlyTheModulesLinkGtkAndFfmpeg) {
  const std::string build = EMBOSSA_BUILD_DIR;
  ASSERT_FALSE(needed_libraries(EMBOSSA_BIN).empty());
  struct Case {
    std::string file;
    const char* library;  // the start of its name
    bool linked;
  };
  const Case cases[] = {
      {EMBOSSA_BIN, "libgtk-3.", false},
      {EMBOSSA_BIN, "libgdk-3.", false},
      {EMBOSSA_BIN, "libglib-2.0.", false},
      {EMBOSSA_BIN, "libavcodec.", false},
      {EMBOSSA_BIN, "libavformat.", false},
      {EMBOSSA_BIN, "libswscale.", false},
      {EMBOSSA_RENDER_BIN, "libavcodec.", false},
      {EMBOSSA_RENDER_BIN, "libavformat.", false},
      {EMBOSSA_RENDER_BIN, "libavutil.", false},
      {EMBOSSA_RENDER_BIN, "libswscale.", false},
      {build + "/" + EMBOSSA_DESKTOP_MODULE, "libgtk-3.", true},
      {build + "/" + EMBOSSA_MP4_MODULE, "libavcodec.", true},
      {build + "/" + EMBOSSA_MP4_MODULE, "libavformat.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " and " + c.library);
    EXPECT_EQ(needs_library(c.file, c.library), c.linked);
  }
}

static const std::vector<std::string> kCircleVideo = {"--circle", "20,20,8", "--frames", "3"};

// The installed embossa-render writes a video through the module in its
// private folder, wherever the install is.
TEST_F(Modules, AnInstallFindsItsModulesInItsPrivateFolder) {
  ASSERT_TRUE(install_build_tree("", path("prefix")));
  ASSERT_TRUE(install_build_tree("", path("elsewhere")));
  ASSERT_EQ(std::rename(path("elsewhere").c_str(), path("moved").c_str()), 0);
  for (const char* prefix : {"prefix", "moved"}) {
    SCOPED_TRACE(prefix);
    const std::string video = path(std::string(prefix) + ".mp4");
    std::vector<std::string> argv = {path(std::string(prefix) + "/bin/embossa-render")};
    argv.insert(argv.end(), kCircleVideo.begin(), kCircleVideo.end());
    argv.insert(argv.end(), {"--quiet", path("sample.jpg"), video});
    ChildProcess render;
    ASSERT_TRUE(run_to_end(argv, dir_, kWaitSeconds, &render));
    EXPECT_TRUE(WIFEXITED(render.status) && WEXITSTATUS(render.status) == 0)
        << describe_status(render.status) << "\n" << child_stderr(render);
    EXPECT_EQ(child_stderr(render), "");
    EXPECT_GT(read_string(video).size(), 1000u);
  }
}

// Copies of the programs in a folder of their own, with no module beside
// them nor in an installed folder: a video fails as any failed write does,
// leaving nothing, and the desktop mode reports a picture it can't open on
// the console alone.
TEST_F(Modules, AProgramWithoutItsModulesSaysWhichFileItCouldNotLoad) {
  const std::string alone = path("alone");
  ASSERT_EQ(mkdir(alone.c_str(), 0755), 0);
  ASSERT_TRUE(copy_program(EMBOSSA_BIN, alone + "/embossa"));
  ASSERT_TRUE(copy_program(EMBOSSA_RENDER_BIN, alone + "/embossa-render"));
  const std::string expected_at = alone + "/" + kInstalledModuleDir + "/";
  const std::string no_file = ": cannot open shared object file: No such file or directory\n";
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    int status;
    std::string err;  // all of standard error
  };
  std::vector<std::string> render = {"env", "-u", "DISPLAY", alone + "/embossa-render"};
  render.insert(render.end(), kCircleVideo.begin(), kCircleVideo.end());
  render.insert(render.end(), {"--quiet", "sample.jpg", "out.mp4"});
  const Case cases[] = {
      {"a video", render, 1,
       std::string("embossa-render: out.mp4: can't load the module ") + EMBOSSA_MP4_MODULE +
           ": " + expected_at + EMBOSSA_MP4_MODULE + no_file},
      {"the desktop mode", {"env", "-u", "DISPLAY", alone + "/embossa", "--desktop", "none.jpg"},
       255,
       std::string("can't open none.jpg\nembossa: can't load the module ") +
           EMBOSSA_DESKTOP_MODULE + ": " + expected_at + EMBOSSA_DESKTOP_MODULE + no_file +
           "embossa: the desktop mode goes on without its dialogs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess child;
    ASSERT_TRUE(run_to_end(c.argv, dir_, kWaitSeconds, &child));
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == c.status)
        << describe_status(child.status);
    EXPECT_EQ(child_stderr(child), c.err);
  }
  EXPECT_FALSE(file_exists(path("out.mp4")));
}
