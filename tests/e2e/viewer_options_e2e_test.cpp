// The viewer's command line as a user meets it: options it doesn't know are
// refused before anything else happens, and pictures whose names start with
// a dash stay reachable.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_harness.h"

using ViewerOptions = E2eTest;

TEST_F(ViewerOptions, UnknownOptionsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* unknown;  // the option the report names
  };
  const Case cases[] = {
      {{"-x"}, "-x"},
      {{"--fullsize", "sample.jpg"}, "--fullsize"},
      {{"sample.jpg", "--help=all"}, "--help=all"},
      // Without "--" a name that starts with a dash is an option.
      {{"--full-size", "-odd.jpg"}, "-odd.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unknown);
    std::vector<std::string> argv = {EMBOSSA_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess child;
    ASSERT_TRUE(run_to_end(argv, dir_, kWaitSeconds, &child));
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 2)
        << describe_status(child.status);
    EXPECT_EQ(child_stdout(child), "") << "no prompt, no window";
    EXPECT_EQ(child_stderr(child),
              std::string("embossa: unknown option ") + c.unknown + " (see --help)\n");
  }
}

TEST_F(ViewerOptions, PicturesWhoseNamesStartWithADashOpen) {
  ASSERT_TRUE(write_string(path("-odd.jpg"), read_string(path("sample.jpg"))));
  struct Case {
    std::vector<std::string> args;
    const char* title;
  };
  const Case cases[] = {
      {{"--", "-odd.jpg"}, "-odd.jpg - Embossa"},
      {{"./-odd.jpg"}, "./-odd.jpg - Embossa"},
      {{"--full-size", "--keep-orientation", "--", "-odd.jpg"}, "-odd.jpg - Embossa"},
      {{"sample.jpg", "--keep-orientation"}, "sample.jpg - Embossa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(
        open_viewer(dir_, c.args, "", c.title, sample_.width, sample_.height, &viewer_));
    EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
    EXPECT_EQ(child_stdout(viewer_.process), "");
    EXPECT_EQ(child_stderr(viewer_.process), "");
    close_viewer(&viewer_);
  }
}

// EMBOSSA_KERNEL picks the kernel in both programs; a name this processor
// runs none of is refused before anything else happens.
TEST_F(ViewerOptions, EnvironmentNamesTheKernelOrIsRefused) {
  setenv("EMBOSSA_KERNEL", "avx1024", 1);
  const struct {
    const char* program;
    const char* name;
  } programs[] = {{EMBOSSA_BIN, "embossa"}, {EMBOSSA_RENDER_BIN, "embossa-render"}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    ChildProcess child;
    ASSERT_TRUE(run_to_end({p.program, "sample.jpg", "out.bmp"}, dir_, kWaitSeconds, &child));
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 2)
        << describe_status(child.status);
    const std::string said = std::string(p.name) +
                             ": EMBOSSA_KERNEL=avx1024: no such kernel; this processor runs ";
    EXPECT_EQ(child_stderr(child).substr(0, said.size()), said);
    EXPECT_NE(child_stderr(child).find("portable\n"), std::string::npos);
  }
  // The portable kernel writes what the fastest one writes.
  setenv("EMBOSSA_KERNEL", "portable", 1);
  ChildProcess portable;
  ASSERT_TRUE(run_to_end({EMBOSSA_RENDER_BIN, "sample.jpg", "portable.bmp"}, dir_, kWaitSeconds,
                         &portable));
  unsetenv("EMBOSSA_KERNEL");
  ChildProcess fastest;
  ASSERT_TRUE(run_to_end({EMBOSSA_RENDER_BIN, "sample.jpg", "fastest.bmp"}, dir_, kWaitSeconds,
                         &fastest));
  EXPECT_EQ(WEXITSTATUS(portable.status), 0) << child_stderr(portable);
  EXPECT_EQ(read_string(path("portable.bmp")), read_string(path("fastest.bmp")));
}

// A 54-byte BMP file claiming 20000 x 20000 pixels is refused by both
// programs under the picture budget, with the same words and the status of
// any picture that can't be used, before anything is taken for its pixels;
// a bad budget in the environment is a usage error, and the option wins.
TEST_F(ViewerOptions, PictureBudgetRefusesAHugeHeaderInBothPrograms) {
  std::string header(54, '\0');
  const unsigned char fields[] = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                  0x20, 0x4E, 0, 0, 0x20, 0x4E, 0, 0, 1, 0, 24};
  for (size_t i = 0; i < sizeof fields; ++i) header[i] = static_cast<char>(fields[i]);
  ASSERT_TRUE(write_string(path("huge.bmp"), header));
  const struct {
    const char* program;
    const char* name;
  } programs[] = {{EMBOSSA_BIN, "embossa"}, {EMBOSSA_RENDER_BIN, "embossa-render"}};
  struct Case {
    const char* variable;  // null: unset
    std::vector<std::string> options;
    int status;
    std::string said;  // the first line on standard error
  };
  const std::string refused =
      "huge.bmp: picture too large (20000 x 20000 pixels, 400 megapixels; the budget is %s "
      "megapixels: --max-megapixels N or EMBOSSA_MAX_MEGAPIXELS=N raises it)\n";
  const auto with_budget = [&](const char* budget) {
    std::string said = refused;
    return said.replace(said.find("%s"), 2, budget);
  };
  const Case cases[] = {
      {nullptr, {}, 255, with_budget("256")},
      {nullptr, {"--max-megapixels", "399"}, 255, with_budget("399")},
      {"300", {}, 255, with_budget("300")},
      {"500", {"--max-megapixels", "399"}, 255, with_budget("399")},
      {"many", {}, 2,
       "EMBOSSA_MAX_MEGAPIXELS takes a whole number of megapixels from 1 to 716, not 'many'\n"},
      {nullptr, {"--max-megapixels", "0"}, 2,
       "--max-megapixels takes a whole number from 1 to 716, not '0' (see --help)\n"},
  };
  for (const auto& p : programs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << p.name << ", " << (c.variable ? c.variable : "unset")
                                        << ", " << c.options.size() << " option words");
      if (c.variable)
        setenv("EMBOSSA_MAX_MEGAPIXELS", c.variable, 1);
      else
        unsetenv("EMBOSSA_MAX_MEGAPIXELS");
      std::vector<std::string> argv = {p.program};
      argv.insert(argv.end(), c.options.begin(), c.options.end());
      argv.insert(argv.end(), {"huge.bmp", "out.bmp"});
      ChildProcess child;
      ASSERT_TRUE(run_to_end(argv, dir_, kWaitSeconds, &child));
      EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == c.status)
          << describe_status(child.status);
      const std::string err = child_stderr(child);
      const std::string first = std::string(p.name) + ": " + c.said;
      EXPECT_EQ(err.substr(0, first.size()), first);
      EXPECT_FALSE(file_exists(path("out.bmp")));
    }
  }
  unsetenv("EMBOSSA_MAX_MEGAPIXELS");
}
