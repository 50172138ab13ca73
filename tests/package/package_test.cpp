// The Debian package as tools/package.sh makes it, once for all the tests
// here: its fields, computed dependencies and contents as dpkg-deb shows
// them, lintian's verdict, and the package installed with dpkg into a
// scratch root and run from there.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_install.h"
#include "e2e_process.h"
#include "support/scratch_folder.h"

// Packaging strips, computes dependencies and compresses: allow it longer
// than a window takes to open.
constexpr double kPackageSeconds = 300;

// Runs tools/package.sh on the build tree; *deb is the last line it prints.
static ::testing::AssertionResult make_package(std::string* deb) {
  ChildProcess child;
  const ::testing::AssertionResult ran =
      run_to_end({"bash", EMBOSSA_SOURCE_DIR "/tools/package.sh", EMBOSSA_BUILD_DIR},
                 harness_dir(), kPackageSeconds, &child);
  if (!ran) return ran;
  if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0)
    return ::testing::AssertionFailure() << "package.sh: " << describe_status(child.status)
                                         << "\n" << child_stderr(child);
  *deb = last_line(child_stdout(child));
  if (deb->size() < 4 || deb->compare(deb->size() - 4, 4, ".deb") != 0 || !file_exists(*deb))
    return ::testing::AssertionFailure() << "the last line is no package: " << *deb;
  return ::testing::AssertionSuccess();
}

// Runs a command to its end; *out is its standard output. Fails unless its
// status is 0.
static ::testing::AssertionResult output_of(const std::vector<std::string>& argv,
                                            const std::string& dir, std::string* out) {
  ChildProcess child;
  const ::testing::AssertionResult ran = run_to_end(argv, dir, kPackageSeconds, &child);
  if (!ran) return ran;
  *out = child_stdout(child);
  if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << argv[0] << ": " << describe_status(child.status) << "\n"
                                       << *out << child_stderr(child);
}

static std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    const size_t first = part.find_first_not_of(" \n");
    const size_t last = part.find_last_not_of(" \n");
    if (first != std::string::npos) parts.push_back(part.substr(first, last - first + 1));
  }
  return parts;
}

// Whether this machine has the package of a dependency such as
// "libc6 (>= 2.34)" installed, in a version that satisfies it: the
// programs run from a scratch root on this machine's libraries.
static ::testing::AssertionResult satisfied_here(const std::string& dependency) {
  const size_t paren = dependency.find(" (");
  const std::string name = dependency.substr(0, paren);
  std::string version;
  if (!output_of({"dpkg-query", "-W", "-f=${Version}", name}, "/", &version))
    return ::testing::AssertionFailure() << name << " is not installed here";
  if (paren == std::string::npos) return ::testing::AssertionSuccess();
  const std::vector<std::string> relation =
      split(dependency.substr(paren + 2, dependency.size() - paren - 3), ' ');
  if (relation.size() != 2) return ::testing::AssertionFailure() << "can't read " << dependency;
  const std::string op = relation[0] == ">=" ? "ge" : relation[0] == "=" ? "eq" : relation[0];
  std::string ignored;
  if (output_of({"dpkg", "--compare-versions", version, op, relation[1]}, "/", &ignored))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " " << version << " does not satisfy "
                                       << dependency;
}

// Each test works in a folder of its own that holds the sample picture and
// the project's palettes, so that the build tree's embossa-render there
// gives the reference relief.
class Package : public ScratchFolder {
 protected:
  static void SetUpTestSuite() { made_ = make_package(&deb_); }
  static void TearDownTestSuite() { remove_tree(harness_dir()); }
  void SetUp() override {
    ASSERT_TRUE(made_);
    ASSERT_NO_FATAL_FAILURE(ScratchFolder::SetUp());
    ASSERT_TRUE(write_file(path("sample.jpg"), read_file(EMBOSSA_SAMPLE)));
    ASSERT_EQ(symlink(EMBOSSA_SOURCE_DIR "/palette", path("palette").c_str()), 0);
  }

  static ::testing::AssertionResult made_;
  static std::string deb_;
};

::testing::AssertionResult Package::made_ = ::testing::AssertionFailure();
std::string Package::deb_;

TEST_F(Package, DescribesItselfWithComputedDependencies) {
  const std::string& deb = deb_;
  std::string field;
  const struct {
    const char* field;
    std::string value;
  } fields[] = {
      {"Package", "embossa"}, {"Version", EMBOSSA_VERSION}, {"Section", "graphics"},
      {"Priority", "optional"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    ASSERT_TRUE(output_of({"dpkg-deb", "--field", deb, f.field}, dir_, &field));
    EXPECT_EQ(field, f.value + "\n");
  }
  std::string info;
  ASSERT_TRUE(output_of({"dpkg-deb", "--info", deb}, dir_, &info));
  EXPECT_NE(info.find("Description: Lights a photograph as a relief with the mouse\n"),
            std::string::npos) << info;

  // Worked out by dpkg-shlibdeps from the libraries the programs and their
  // modules link: the C library, libjpeg, the GLUT and OpenGL runtimes, and
  // the modules' GTK and FFmpeg, never a -dev package, each one present on
  // this machine.
  std::string depends;
  ASSERT_TRUE(output_of({"dpkg-deb", "--field", deb, "Depends"}, dir_, &depends));
  const std::vector<std::string> dependencies = split(depends, ',');
  for (const char* needed : {"libc6 ", "libjpeg62-turbo ", "libglut", "libgtk-3-0 ", "libavcodec"})
    EXPECT_NE(depends.find(needed), std::string::npos) << needed << " missing: " << depends;
  for (const std::string& dependency : dependencies) {
    SCOPED_TRACE(dependency);
    EXPECT_EQ(dependency.find("-dev"), std::string::npos);
    EXPECT_TRUE(satisfied_here(dependency));
  }
}

// Exactly the install under /usr, with Debian's copyright and changelog,
// owned by root, programs executable and everything else read-only.
TEST_F(Package, HoldsTheInstallUnderUsr) {
  const std::string& deb = deb_;
  std::string contents;
  ASSERT_TRUE(output_of({"dpkg-deb", "--contents", deb}, dir_, &contents));
  std::vector<std::string> files;
  for (const std::string& line : split(contents, '\n')) {
    SCOPED_TRACE(line);
    const std::vector<std::string> columns = split(line, ' ');
    ASSERT_GE(columns.size(), 6u);
    EXPECT_EQ(columns[1], "root/root");
    const std::string& mode = columns[0];
    const std::string name = columns.back().substr(2);  // "./usr/..." less "./"
    if (mode[0] == 'd') continue;
    files.push_back(name);
    EXPECT_EQ(mode, name.rfind("usr/bin/", 0) == 0 ? "-rwxr-xr-x" : "-rw-r--r--");
  }
  std::vector<std::string> expected;
  for (const std::string& file : installed_files()) expected.push_back("usr/" + file);
  expected.push_back("usr/share/doc/embossa/changelog.gz");
  expected.push_back("usr/share/doc/embossa/copyright");
  std::sort(expected.begin(), expected.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, expected);
}

// Errors and warnings, and among lintian's informational tags (-I) those
// of the hardening checks: both programs carry fortified calls, full RELRO
// and bind-now.
TEST_F(Package, LintianFindsNoErrorsWarningsOrHardeningGaps) {
  const std::string& deb = deb_;
  std::string report;
  ASSERT_TRUE(output_of({"lintian", "-I", deb}, dir_, &report));
  for (const std::string& line : split(report, '\n')) {
    SCOPED_TRACE(line);
    EXPECT_NE(line.rfind("E: ", 0), 0u);
    EXPECT_NE(line.rfind("W: ", 0), 0u);
    EXPECT_EQ(line.find(": hardening-"), std::string::npos);
  }
}

// The package's files unpacked into the test's folder, as dpkg installs
// them: *usr is their /usr.
static ::testing::AssertionResult unpack(const std::string& deb, const std::string& dir,
                                         std::string* usr) {
  std::string ignored;
  const ::testing::AssertionResult unpacked =
      output_of({"dpkg-deb", "-x", deb, dir + "/unpacked"}, dir, &ignored);
  *usr = dir + "/unpacked/usr";
  return unpacked;
}

// The first byte of text below a space other than a newline or a tab, as
// "0x0c at 123", or "" when there is none.
static std::string control_byte(const std::string& text) {
  for (size_t at = 0; at < text.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 || byte == '\n' || byte == '\t') continue;
    char where[40];
    std::snprintf(where, sizeof where, "0x%02x at %zu", byte, at);
    return where;
  }
  return "";
}

// Each manual page as installed holds only printable text (a font change
// typed as a form feed instead of \f once showed as "captureNNN.webRP"),
// and man renders it without a warning and names the capture files whole.
TEST_F(Package, ManualPagesAreCleanText) {
  std::string usr, source, page;
  ASSERT_TRUE(unpack(deb_, dir_, &usr));
  for (const char* name : {"embossa", "embossa-render"}) {
    SCOPED_TRACE(name);
    const std::string file = usr + "/share/man/man1/" + name + ".1.gz";
    ASSERT_TRUE(output_of({"gzip", "-dc", file}, dir_, &source));
    EXPECT_EQ(control_byte(source), "");
    ChildProcess man;
    ASSERT_TRUE(run_to_end({"env", "MANWIDTH=80", "man", "--warnings", "-l", file}, dir_,
                           kPackageSeconds, &man));
    EXPECT_TRUE(WIFEXITED(man.status) && WEXITSTATUS(man.status) == 0)
        << describe_status(man.status);
    EXPECT_EQ(child_stderr(man), "");
    page = child_stdout(man);
    EXPECT_EQ(control_byte(page), "");
    // Every capture file the page names reads captureNNN and an extension
    // of a capture, a recording or its path, or the ending of a saved map.
    for (size_t at = page.find("captur"); at != std::string::npos;
         at = page.find("captur", at + 1)) {
      const size_t end = page.find_first_of(" ,;:)\n", at);
      std::string word = page.substr(at, end - at);
      while (word.back() == '.') word.pop_back();  // a sentence's full stop
      if (word.find('.') == std::string::npos) continue;  // "capture", "captures"
      SCOPED_TRACE(word);
      const std::string stem = "captureNNN";
      ASSERT_EQ(word.compare(0, stem.size(), stem), 0);
      const std::string extension = word.substr(stem.size());
      EXPECT_TRUE(extension == ".jpeg" || extension == ".bmp" || extension == ".png" ||
                  extension == ".mp4" || extension == ".webp" || extension == ".path" ||
                  extension == "_n.png" || extension == "_h.png" || extension == "_ao.png");
    }
  }
}

// The desktop entry and the AppStream metainfo as installed pass their
// validators without a remark, the metainfo launches the installed entry,
// and its newest release is this version.
TEST_F(Package, DesktopEntryAndMetainfoValidate) {
  const std::string id = "io.github.embossa.Embossa";
  std::string usr, out;
  ASSERT_TRUE(unpack(deb_, dir_, &usr));
  const std::string entry = usr + "/share/applications/" + id + ".desktop";
  const std::string metainfo = usr + "/share/metainfo/" + id + ".metainfo.xml";
  ChildProcess validate;
  ASSERT_TRUE(run_to_end({"desktop-file-validate", entry}, dir_, kPackageSeconds, &validate));
  EXPECT_TRUE(WIFEXITED(validate.status) && WEXITSTATUS(validate.status) == 0)
      << describe_status(validate.status);
  EXPECT_EQ(child_stdout(validate) + child_stderr(validate), "");

  // Errors, warnings and infos each start a line with their letter.
  ASSERT_TRUE(output_of({"appstreamcli", "validate", "--no-net", "--no-color", metainfo}, dir_,
                        &out));
  for (const std::string& line : split(out, '\n')) {
    SCOPED_TRACE(line);
    for (const char* kind : {"E: ", "W: ", "I: "}) EXPECT_NE(line.rfind(kind, 0), 0u);
  }
  const std::string xml = read_string(metainfo);
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(xml.find(std::string("<release version=\"") + EMBOSSA_VERSION + "\""),
            std::string::npos);
}

// dpkg installs it into a root of its own (the machine's libraries, which
// satisfy the dependencies as checked above, serve the programs there),
// the programs run from it with their palettes and modules, and dpkg
// removes it cleanly.
TEST_F(Package, InstalledWithDpkgRunsFromAScratchRoot) {
  const std::string& deb = deb_;
  std::string out;
  const std::string root = path("root");
  for (const char* folder : {"root", "root/var", "root/var/lib", "root/var/lib/dpkg",
                             "root/var/lib/dpkg/info", "root/var/lib/dpkg/updates", "work"})
    ASSERT_EQ(mkdir(path(folder).c_str(), 0755), 0);
  ASSERT_TRUE(write_string(root + "/var/lib/dpkg/status", ""));
  std::vector<std::string> dpkg = {"dpkg", "--root=" + root, "--force-depends"};
  if (geteuid() != 0) dpkg.push_back("--force-not-root");
  std::vector<std::string> install = dpkg;
  install.insert(install.end(), {"-i", deb});
  ASSERT_TRUE(output_of(install, dir_, &out));
  ASSERT_TRUE(output_of({"dpkg-query", "--root=" + root, "-W", "-f=${Status} ${Version}",
                         "embossa"},
                        dir_, &out));
  EXPECT_EQ(out, std::string("install ok installed ") + EMBOSSA_VERSION);
  EXPECT_EQ(files_under(root + "/usr/share/embossa/palette").size(), 9u);

  std::string expected, relief, err;
  ASSERT_TRUE(render_bmp(EMBOSSA_RENDER_BIN, dir_, {"--palette", "5"}, path("sample.jpg"),
                         &expected, &err));
  ASSERT_TRUE(render_bmp(root + "/usr/bin/embossa-render", path("work"), {"--palette", "5"},
                         path("sample.jpg"), &relief, &err));
  EXPECT_EQ(err, "");
  EXPECT_TRUE(relief == expected) << "the relief differs from the build tree's";
  ASSERT_TRUE(output_of({root + "/usr/bin/embossa", "--version"}, path("work"), &out));
  EXPECT_EQ(out, std::string("embossa ") + EMBOSSA_VERSION + "\n");
  // A video through the MP4 module in the package's private folder.
  ASSERT_TRUE(output_of({root + "/usr/bin/embossa-render", "--quiet", "--circle", "20,20,8",
                         "--frames", "3", path("sample.jpg"), "light.mp4"},
                        path("work"), &out));
  EXPECT_GT(read_string(path("work/light.mp4")).size(), 1000u);

  std::vector<std::string> remove = dpkg;
  remove.insert(remove.end(), {"--purge", "embossa"});
  ASSERT_TRUE(output_of(remove, dir_, &out));
  EXPECT_FALSE(file_exists(root + "/usr/bin/embossa"));
  EXPECT_FALSE(file_exists(root + "/usr/share/embossa"));
}
