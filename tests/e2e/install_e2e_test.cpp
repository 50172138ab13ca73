// The build tree installed as a user installs it: what lands where, the
// installed programs finding their palettes from any folder (also when the
// install is moved or reached through a link), which palette folder wins,
// their help and version, and manual pages and a desktop entry that their
// own checkers accept.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "e2e_install.h"
#include "support/expected_texts.h"

using Install = E2eTest;

static std::vector<std::string> under(const std::string& prefix,
                                      const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  for (const std::string& file : files) paths.push_back(prefix + "/" + file);
  return paths;
}

static bool is_grey(const std::string& bmp_bytes, const std::string& path) {
  ScreenPicture picture;
  if (!write_string(path, bmp_bytes) || !read_bmp_picture(path, &picture)) return false;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
    if (picture.rgb[i] != picture.rgb[i + 1] || picture.rgb[i + 1] != picture.rgb[i + 2])
      return false;
  return !picture.rgb.empty();
}

TEST_F(Install, PutsTheProgramsAndTheirFilesUnderThePrefix) {
  struct Case {
    const char* how;
    std::string destdir;  // empty: none
    std::string prefix;
    std::string root;     // what holds the files
    std::string prefix_in_root;
  };
  const Case cases[] = {
      {"--prefix", "", path("prefix"), path("prefix"), ""},
      {"DESTDIR", path("stage"), "/usr", path("stage"), "usr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(install_build_tree(c.destdir, c.prefix));
    const std::vector<std::string> expected =
        c.prefix_in_root.empty() ? installed_files() : under(c.prefix_in_root, installed_files());
    EXPECT_EQ(files_under(c.root), expected);
    const std::string bin = c.root + "/" + (c.prefix_in_root.empty() ? "" : "usr/") + "bin/";
    EXPECT_EQ(access((bin + "embossa").c_str(), X_OK), 0);
    EXPECT_EQ(access((bin + "embossa-render").c_str(), X_OK), 0);
  }
}

// The reference is what the build tree's embossa-render writes in a folder
// whose palette/ is the project's own.
TEST_F(Install, InstalledRenderFindsItsPalettesFromAnyFolder) {
  ASSERT_TRUE(install_build_tree(path("stage"), "/usr"));
  ASSERT_TRUE(install_build_tree(path("elsewhere"), "/opt/embossa"));
  ASSERT_EQ(std::rename(path("elsewhere/opt/embossa").c_str(), path("moved").c_str()), 0);
  ASSERT_EQ(mkdir(path("links").c_str(), 0755), 0);
  ASSERT_EQ(symlink(path("stage/usr/bin/embossa-render").c_str(),
                    path("links/embossa-render").c_str()),
            0);
  ASSERT_EQ(mkdir(path("work").c_str(), 0755), 0);
  struct Case {
    const char* how;
    std::string program;
  };
  const Case cases[] = {
      {"installed", path("stage/usr/bin/embossa-render")},
      {"the install moved elsewhere", path("moved/bin/embossa-render")},
      {"through a link in another folder", path("links/embossa-render")},
  };
  for (const char* palette : {"0", "2", "8"}) {
    std::string expected, err;
    ASSERT_TRUE(render_bmp(EMBOSSA_RENDER_BIN, dir_, {"--palette", palette}, path("sample.jpg"),
                           &expected, &err));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.how) + ", palette " + palette);
      std::string relief;
      ASSERT_TRUE(render_bmp(c.program, path("work"), {"--palette", palette},
                             path("sample.jpg"), &relief, &err));
      EXPECT_EQ(err, "");
      EXPECT_TRUE(relief == expected) << "the relief differs from the build tree's";
    }
  }
}

// A palette folder in the working directory wins over the installed one,
// also when it lacks the file; without any folder the grey ramp stands in.
TEST_F(Install, PaletteFolderOfTheWorkingDirectoryWins) {
  ASSERT_TRUE(install_build_tree(path("stage"), "/usr"));
  const std::string installed = path("stage/usr/bin/embossa-render");
  ASSERT_EQ(mkdir(path("alone").c_str(), 0755), 0);
  ASSERT_TRUE(copy_program(EMBOSSA_RENDER_BIN, path("alone/embossa-render")));
  for (const char* folder : {"own", "own/palette", "empty", "empty/palette", "bare"})
    ASSERT_EQ(mkdir(path(folder).c_str(), 0755), 0);
  // The user's fire.pal: a ramp from blue to red, unlike the project's.
  std::string own_fire;
  for (int i = 0; i < 256; ++i) own_fire += {static_cast<char>(i), 0, static_cast<char>(255 - i)};
  ASSERT_TRUE(write_string(path("own/palette/fire.pal"), own_fire));

  std::string installed_fire, own_relief, err;
  ASSERT_TRUE(render_bmp(installed, path("bare"), {"--palette", "2"}, path("sample.jpg"),
                         &installed_fire, &err));
  ASSERT_TRUE(render_bmp(EMBOSSA_RENDER_BIN, path("own"), {"--palette", "2"},
                         path("sample.jpg"), &own_relief, &err));
  ASSERT_FALSE(own_relief == installed_fire) << "the user's palette would prove nothing";
  // The own folder has fire.pal only: start-up's palette 0 is missing there,
  // and is reported, yet the folder is not passed over for the installed one.
  const std::string report = kPaletteMissingReport;
  struct Case {
    const char* folder;
    std::string program;
    std::string err;
    const std::string* expected;  // null: the grey ramp
  };
  // Two loads, each reported when its file is missing: palette 0 at
  // start-up, then palette 2.
  const Case cases[] = {
      {"own", installed, report, &own_relief},
      {"empty", installed, report + report, nullptr},
      {"bare", path("alone/embossa-render"), report + report, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + ": " + c.program);
    std::string relief;
    ASSERT_TRUE(render_bmp(c.program, path(c.folder), {"--palette", "2"}, path("sample.jpg"),
                           &relief, &err));
    EXPECT_EQ(err, c.err);
    if (c.expected)
      EXPECT_TRUE(relief == *c.expected) << "not the working directory's palette";
    else
      EXPECT_TRUE(is_grey(relief, path("grey.bmp"))) << "not the grey ramp";
  }
}

TEST_F(Install, InstalledProgramsAnswerHelpAndVersion) {
  ASSERT_TRUE(install_build_tree(path("stage"), "/usr"));
  ASSERT_EQ(mkdir(path("work").c_str(), 0755), 0);
  struct Case {
    const char* program;
    const char* option;
    std::string out;  // what standard output starts with
    bool whole;       // ... or is, whole
  };
  const Case cases[] = {
      {"embossa", "--version", std::string("embossa ") + EMBOSSA_VERSION + "\n", true},
      {"embossa-render", "--version", std::string("embossa-render ") + EMBOSSA_VERSION + "\n",
       true},
      {"embossa", "--help", kViewerUsageLine, false},
      {"embossa-render", "--help", "usage: embossa-render ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.option);
    ChildProcess child;
    // No display and no picture: neither is needed to answer.
    ASSERT_TRUE(run_to_end({"env", "-u", "DISPLAY", path("stage/usr/bin/") + c.program, c.option},
                           path("work"), kWaitSeconds, &child));
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
        << describe_status(child.status);
    const std::string out = child_stdout(child);
    EXPECT_EQ(c.whole ? out : out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(child_stderr(child), "");
  }
}

// man renders each page without a warning, and the page names every option
// that the program's --help lists; desktop-file-validate accepts the entry.
TEST_F(Install, ManualPagesAndDesktopEntryAreWellFormed) {
  ASSERT_TRUE(install_build_tree(path("stage"), "/usr"));
  const std::string usr = path("stage/usr");
  for (const char* program : {"embossa", "embossa-render"}) {
    SCOPED_TRACE(program);
    ChildProcess page, help;
    ASSERT_TRUE(run_to_end({"env", "MANWIDTH=80", "man", "--warnings", "-l",
                            usr + "/share/man/man1/" + program + ".1.gz"},
                           dir_, kWaitSeconds, &page));
    EXPECT_TRUE(WIFEXITED(page.status) && WEXITSTATUS(page.status) == 0)
        << describe_status(page.status);
    EXPECT_EQ(child_stderr(page), "");
    const std::string manual = child_stdout(page);
    for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"})
      EXPECT_NE(manual.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    ASSERT_TRUE(run_to_end({usr + "/bin/" + program, "--help"}, dir_, kWaitSeconds, &help));
    const std::string usage = child_stdout(help);
    for (size_t at = usage.find("\n  --"); at != std::string::npos;
         at = usage.find("\n  --", at + 1)) {
      const size_t end = usage.find_first_of(" ,\n", at + 3);
      const std::string option = usage.substr(at + 3, end - at - 3);
      EXPECT_NE(manual.find(option), std::string::npos) << option << " is not in the manual";
    }
  }
  ChildProcess validate;
  ASSERT_TRUE(run_to_end(
      {"desktop-file-validate", usr + "/share/applications/io.github.embossa.Embossa.desktop"},
      dir_, kWaitSeconds, &validate));
  EXPECT_TRUE(WIFEXITED(validate.status) && WEXITSTATUS(validate.status) == 0)
      << describe_status(validate.status);
  EXPECT_EQ(child_stdout(validate) + child_stderr(validate), "");
}
