// embossa-render -o DIR INPUT...: every output holds exactly what a single
// run writes, whatever the number of worker threads; a failing input is
// named and the others are written; nothing is replaced without
// --overwrite, and names that clash stop the run before any work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "imageio/bmp.h"
#include "imageio/png_io.h"
#include "startup/fit.h"
#include "support/render_run.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

namespace {

using Args = std::vector<std::string>;

constexpr int kWidth = 24;
constexpr int kHeight = 18;

Args joined(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BatchCli : public ScratchFolder {
 protected:
  // Three pictures, one per reader, in two folders: photos/a.jpg,
  // photos/b.bmp and more/c.png, each with a pattern of its own.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScratchFolder::SetUp());
    std::filesystem::create_directory(path("photos"));
    std::filesystem::create_directory(path("more"));
    ASSERT_TRUE(write_test_jpeg(path("photos/a.jpg"), noise_bytes(kWidth * kHeight * 3, 1),
                                kWidth, kHeight, 3, 90));
    const Picture pattern = picture_of(pattern_image(kWidth, kHeight), kWidth, kHeight);
    ASSERT_TRUE(write_bmp(path("photos/b.bmp").c_str(), pattern, nullptr));
    const Picture other = picture_of(pattern_image(kHeight, kWidth), kHeight, kWidth);
    ASSERT_TRUE(write_png(path("more/c.png").c_str(), other, nullptr));
    inputs_ = {path("photos/a.jpg"), path("photos/b.bmp"), path("more/c.png")};
  }

  int run(const Args& args) {
    const RenderRun result = run_render(args);
    out_ = result.out;
    err_ = result.err;
    return result.status;
  }

  Args inputs_;
  std::string out_, err_;
};

// Each output of a batch, in every format and with every option that shapes
// a relief, holds the bytes that a single run of its input writes, with one
// worker or two.
TEST_F(BatchCli, EachOutputEqualsTheSingleRunByteForByte) {
  const struct {
    const char* name;
    Args options;
    const char* format;  // empty: the default
    const char* extension;
  } cases[] = {
      {"defaults", {}, "", ".png"},
      {"every shading option",
       {"--light", "5,30", "--damping", "100", "--glass", "--transparency", "40", "--palette",
        "fire", "--window-height", "12"},
       "bmp", ".bmp"},
      {"the source, as JPEG", {"--source", "--quality", "70"}, ".jpg", ".jpg"},
      {"fitted to a small screen", {"--fit", "12x" + std::to_string(9 + kTitleBarRoom)}, "png",
       ".png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Args format;
    if (*c.format) format = {"--format", c.format};
    for (const char* jobs : {"1", "2"}) {
      SCOPED_TRACE(std::string("-j ") + jobs);
      const std::string dir = path(std::string("out-") + jobs);
      ASSERT_EQ(run(joined(joined(c.options, format), joined({"-j", jobs, "-o", dir}, inputs_))),
                0)
          << err_;
      const std::string e = c.extension;
      EXPECT_EQ(names_in(dir), (Args{"a" + e, "b" + e, "c" + e}));
    }
    for (const std::string stem : {"a", "b", "c"}) {
      SCOPED_TRACE(stem);
      const std::string input = stem == "c" ? path("more/c.png") : inputs_[stem == "a" ? 0 : 1];
      const std::string single = path("single") + c.extension;
      ASSERT_EQ(run(joined(c.options, {input, single})), 0) << err_;
      const auto expected = read_file(single);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(read_file(path("out-1/") + stem + c.extension), expected);
      EXPECT_EQ(read_file(path("out-2/") + stem + c.extension), expected);
    }
    remove_tree(path("out-1"));
    remove_tree(path("out-2"));
  }
}

// Inputs that can't be used are named with the reason, in input order, and
// leave nothing in the folder; the others are written; the status says that
// something failed.
TEST_F(BatchCli, AFailingInputIsNamedAndTheOthersAreWritten) {
  const std::string missing = path("photos/missing.jpg"), junk = path("photos/junk.jpg");
  ASSERT_TRUE(write_string(junk, "not a picture"));
  const std::string dir = path("out");
  ASSERT_EQ(run({"-o", dir, missing, inputs_[0], junk, path("photos"), inputs_[1]}), 1);
  EXPECT_EQ(names_in(dir), (Args{"a.png", "b.png"}));
  EXPECT_EQ(err_,
            "embossa-render: " + missing + ": can't open the file: No such file or directory\n" +
                "embossa-render: " + junk +
                ": not a picture Embossa reads (tried BMP, PNG and JPEG)\n" + "embossa-render: " +
                junk + ": Not a JPEG file: starts with 0x6e 0x6f\n" + "embossa-render: " +
                path("photos") + ": can't open the file: Is a directory\n" +
                "embossa-render: 3 of 5 photos failed\n");
  EXPECT_EQ(out_, "");
}

// An output that exists is kept and named, and the inputs whose outputs are
// free are written; --overwrite replaces it.
TEST_F(BatchCli, ReplacesAnOutputOnlyWithOverwrite) {
  const std::string dir = path("out");
  std::filesystem::create_directory(dir);
  ASSERT_TRUE(write_string(dir + "/b.png", "keep me"));
  ASSERT_EQ(run(joined({"-o", dir}, inputs_)), 1);
  EXPECT_EQ(err_, "embossa-render: " + dir +
                      "/b.png: can't create the file: File exists\n"
                      "embossa-render: 1 of 3 photos failed\n");
  EXPECT_EQ(read_string(dir + "/b.png"), "keep me");
  EXPECT_EQ(names_in(dir), (Args{"a.png", "b.png", "c.png"}));

  ASSERT_EQ(run(joined({"--overwrite", "-o", dir}, inputs_)), 0) << err_;
  EXPECT_EQ(err_, "");
  ASSERT_EQ(run({inputs_[1], path("single.png")}), 0);
  EXPECT_EQ(read_file(dir + "/b.png"), read_file(path("single.png")));
}

// Command lines refused before anything is read or made, the folder
// included.
TEST_F(BatchCli, RefusesBeforeAnyWork) {
  const std::string dir = path("out");
  ASSERT_TRUE(write_string(path("more/a.bmp"), "never read"));
  const struct {
    Args args;
    std::string message;
  } cases[] = {
      {{"-o", dir, inputs_[0], inputs_[1], path("more/a.bmp")},
       inputs_[0] + " and " + path("more/a.bmp") + " would both be written to " + dir +
           "/a.png; nothing was rendered"},
      {{"-o", dir, inputs_[0], inputs_[0]},
       inputs_[0] + " and " + inputs_[0] + " would both be written to " + dir +
           "/a.png; nothing was rendered"},
      {{"-o", dir, inputs_[0], path("photos/")},
       path("photos/") + ": names no file to name an output after"},
      {{"-o", dir}, "-o DIR needs an INPUT (see --help)"},
      {{"-o", dir, "--circle", "1,1,5", inputs_[0]},
       "--path, --line, --circle, --frames and --fps make one animation and don't go with -o "
       "(see --help)"},
      {{"-j", "65", "-o", dir, inputs_[0]}, "-j takes a whole number from 1 to 64, not '65' (see --help)"},
      {{"--jobs", "0", "-o", dir, inputs_[0]},
       "--jobs takes a whole number from 1 to 64, not '0' (see --help)"},
      {{"--format", "gif", "-o", dir, inputs_[0]},
       "--format takes an extension: .bmp, .jpg, .jpeg or .png, not 'gif' (see --help)"},
      {{"--format", "png", inputs_[0], path("single.png")}, "--format goes with -o DIR (see --help)"},
      {{"-j", "2", inputs_[0], path("single.png")}, "-j goes with -o DIR (see --help)"},
      {{"-o", "", inputs_[0]}, "-o takes a folder, not '' (see --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(run(c.args), 2);
    EXPECT_EQ(err_, "embossa-render: " + c.message + "\n");
    EXPECT_FALSE(file_exists(dir));
    EXPECT_FALSE(file_exists(path("single.png")));
  }
}

// A folder that isn't there is made (its parent must be); a file in its
// place is no folder.
TEST_F(BatchCli, MakesTheFolderOrSaysWhyNot) {
  ASSERT_EQ(run({"-o", path("new"), inputs_[0]}), 0) << err_;
  EXPECT_EQ(names_in(path("new")), Args{"a.png"});
  const struct {
    std::string folder, reason;
  } cases[] = {
      {path("no/such"), "can't create the folder: No such file or directory"},
      {inputs_[1], "exists and is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(run({"-o", c.folder, inputs_[0]}), 1);
    EXPECT_EQ(err_, "embossa-render: " + c.folder + ": " + c.reason + "\n");
  }
}

// Status lines go to standard error, in input order, in single runs and
// batches alike; --quiet keeps them back but not the errors. Standard
// output stays empty.
TEST_F(BatchCli, StatusLinesGoToStandardErrorUnlessQuiet) {
  const std::string fit = "12x" + std::to_string(9 + kTitleBarRoom);
  const std::string missing = path("missing.jpg");
  const std::string shown = ": 24 x 18 shown at 1/2, 12 x 9\n";
  const std::string failed =
      "embossa-render: " + missing + ": can't open the file: No such file or directory\n";
  const struct {
    Args args;
    std::string err;
  } cases[] = {
      {{"--fit", fit, inputs_[0], path("single.png")}, inputs_[0] + shown},
      {{"--fit", fit, "--quiet", inputs_[0], path("quiet.png")}, ""},
      {{"--fit", fit, "-j", "2", "-o", path("out"), inputs_[0], missing, inputs_[1]},
       inputs_[0] + shown + failed + inputs_[1] + shown + "embossa-render: 1 of 3 photos failed\n"},
      {{"--fit", fit, "--quiet", "-o", path("quiet"), inputs_[0], missing, inputs_[1]},
       failed + "embossa-render: 1 of 3 photos failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    run(c.args);
    EXPECT_EQ(err_, c.err);
    EXPECT_EQ(out_, "");
  }
}

// Every palette's name picks the palette its number picks, and gives a
// relief of its own.
TEST_F(BatchCli, PalettesByNameEqualThemByNumber) {
  const char* names[] = {"blues", "darkblue", "fire",     "grass",  "menthol",
                         "rose",  "slate",    "sunshine", "thermic"};
  std::vector<std::vector<std::uint8_t>> seen;
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(run({"--palette", names[i], inputs_[1], path("named.bmp")}), 0) << err_;
    ASSERT_EQ(run({"--palette", std::to_string(i), inputs_[1], path("numbered.bmp")}), 0);
    const auto named = read_file(path("named.bmp"));
    EXPECT_EQ(named, read_file(path("numbered.bmp")));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), named), 0);
    seen.push_back(named);
  }
  for (const char* wrong : {"Fire", "fire.pal", ""}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(run({"--palette", wrong, inputs_[1], path("x.bmp")}), 2);
    EXPECT_NE(err_.find("or a name: blues, darkblue,"), std::string::npos) << err_;
  }
}

// Runs a batch with standard error on a terminal; returns what it showed.
std::string shown_on_terminal(const Args& args, int* status) {
  int terminal = -1, device = -1;
  if (openpty(&terminal, &device, nullptr, nullptr, nullptr) != 0) return "no terminal";
  fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(device, STDERR_FILENO);
  *status = run_render_uncaptured(args);
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(device);
  fcntl(terminal, F_SETFL, O_NONBLOCK);
  std::string shown;
  char buffer[512];
  ssize_t got;
  while ((got = read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, got);
  close(terminal);
  return shown;
}

// On a terminal the count of photos done is redrawn in place; a message
// wipes it first and it is drawn again after. --quiet leaves only the
// errors.
TEST_F(BatchCli, ShowsProgressOnATerminalUnlessQuiet) {
  const std::string missing = path("missing.jpg");
  const std::string failed = "embossa-render: " + missing +
                             ": can't open the file: No such file or directory\r\n";
  const std::string summary = "embossa-render: 1 of 4 photos failed\r\n";
  int status = 0;
  const std::string shown =
      shown_on_terminal(joined({"-o", path("out")}, joined(inputs_, {missing})), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(shown.find(failed), std::string::npos) << shown;
  const std::string last = "\r4/4 photos\r\n" + summary;
  ASSERT_GE(shown.size(), last.size());
  EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << shown;

  const std::string quiet =
      shown_on_terminal(joined({"--quiet", "-o", path("quiet")}, joined(inputs_, {missing})),
                        &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(quiet, failed + summary);
}

}  // namespace
