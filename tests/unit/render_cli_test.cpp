// embossa-render's command line: what it accepts, what it refuses and with
// which status.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/build_info.h"
#include "cli/render_cli.h"
#include "imageio/bmp.h"
#include "imageio/writers.h"
#include "startup/fit.h"
#include "support/exif_jpeg.h"
#include "support/render_run.h"
#include "support/test_files.h"

namespace {

class RenderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    picture_ = dir_ + "/in.jpg";
    ASSERT_TRUE(write_test_jpeg(picture_, std::vector<std::uint8_t>(6 * 5 * 3, 100), 6, 5, 3, 90));
  }
  void TearDown() override { remove_tree(dir_); }

  // Runs the program's entry point with the given arguments; keeps stderr.
  int run(std::vector<std::string> args) {
    const RenderRun result = run_render(std::move(args));
    out_ = result.out;
    err_ = result.err;
    return result.status;
  }

  std::string dir_, picture_, out_, err_;
};

TEST_F(RenderCli, RefusesBadCommandLinesWithOneUsageLine) {
  const std::string out = dir_ + "/out.bmp";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {picture_},
      {picture_, dir_ + "/out.gif"},
      {picture_, out, "extra"},
      {"--damping", "513", picture_, out},
      {"--damping", "-1", picture_, out},
      {"--damping", "12x", picture_, out},
      {"--transparency", "101", picture_, out},
      {"--quality", "-5", picture_, out},
      {"--palette", "-1", picture_, out},
      {"--window-height", "0", picture_, out},
      {"--light", "10", picture_, out},
      {"--light", "10,", picture_, out},
      {"--light", ",4", picture_, out},
      {picture_, out, "--quality"},
      {"--shiny", picture_, out},
      {"--fit", "1920", picture_, out},
      {"--fit", "0x1080", picture_, out},
      {"--fit", "1920x", picture_, out},
      {"--fit", "x1080", picture_, out},
      {"--fit", "1920x1080x2", picture_, out},
      {picture_, out, "--fit"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(err_.rfind("embossa-render: ", 0), 0u) << err_;
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
    EXPECT_FALSE(file_exists(out));
  }
}

// Every option shows in the help, with its value, and is one the command
// line knows; the synopsis brackets each but --help and --version, the light
// paths as one choice. The extensions are the writers'.
TEST_F(RenderCli, HelpListsEveryOptionAndTheWritersExtensions) {
  ASSERT_EQ(run({"--help"}), 0);
  EXPECT_EQ(out_.rfind("usage: embossa-render ", 0), 0u);
  const std::string choice = "[--path FILE | --line X1,Y1:X2,Y2 | --circle CX,CY,R]";
  const struct {
    std::string option;   // as the help line starts
    std::string synopsis;  // its item there; empty: not there
  } options[] = {
      {"--light X,Y", "[--light X,Y]"},
      {"--damping N", "[--damping N]"},
      {"--glass", "[--glass]"},
      {"--transparency T", "[--transparency T]"},
      {"--palette N", "[--palette N]"},
      {"--window-height H", "[--window-height H]"},
      {"--quality Q", "[--quality Q]"},
      {"--source", "[--source]"},
      {"--fit WxH", "[--fit WxH]"},
      {"--keep-orientation", "[--keep-orientation]"},
      {"--full-size", "[--full-size]"},
      {"--help", ""},
      {"--version", ""},
      {"--path FILE", choice},
      {"--line X1,Y1:X2,Y2", choice},
      {"--circle CX,CY,R", choice},
      {"--frames N", "[--frames N]"},
      {"--fps F", "[--fps F]"},
      {"--overwrite", "[--overwrite]"},
  };
  const std::string help = out_;
  const std::string synopsis = help.substr(0, help.find("\nRenders "));
  size_t help_lines = 0;
  for (size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1))
    ++help_lines;
  EXPECT_EQ(help_lines, sizeof options / sizeof options[0]);
  for (const auto& o : options) {
    SCOPED_TRACE(o.option);
    EXPECT_NE(help.find("\n  " + o.option + " "), std::string::npos);
    const std::string name = o.option.substr(0, o.option.find(' '));
    if (o.synopsis.empty()) {
      EXPECT_EQ(synopsis.find(name), std::string::npos);
    } else {
      EXPECT_NE(synopsis.find(o.synopsis), std::string::npos);
    }
    // Known to the command line: it prints, or asks for its value or INPUT.
    run({name});
    EXPECT_EQ(err_.find("unknown option"), std::string::npos) << err_;
  }

  char extensions[64];
  list_extensions("or", extensions, sizeof extensions);
  EXPECT_NE(help.find(std::string("OUTPUT (") + extensions + ")"), std::string::npos);
  const std::string gif = dir_ + "/out.gif";
  EXPECT_EQ(run({picture_, gif}), 2);
  EXPECT_EQ(err_, std::string("embossa-render: OUTPUT must end in ") + extensions + ": " + gif +
                      " (see --help)\n");
}

TEST_F(RenderCli, FitAndOrientationOptionsShapeTheSource) {
  // Stored 6 x 5 with a quarter turn: 5 x 6 upright.
  const std::string portrait = dir_ + "/portrait.jpg";
  ASSERT_TRUE(write_exif_jpeg(portrait, std::vector<std::uint8_t>(6 * 5 * 3, 100), 6, 5, 6));
  const std::string out = dir_ + "/out.bmp";
  const std::string high = "x" + std::to_string(5 + kTitleBarRoom);
  struct Case {
    std::vector<std::string> options;
    int width, height;
    std::string note;
  };
  const Case cases[] = {
      {{}, 5, 6, ""},
      {{"--keep-orientation"}, 6, 5, ""},
      {{"--fit", "5" + high}, 3, 3, portrait + ": 5 x 6 shown at 1/2, 3 x 3\n"},
      {{"--fit", "6" + high, "--keep-orientation"}, 6, 5, ""},
      {{"--fit", "1" + high, "--keep-orientation"}, 1, 1,
       portrait + ": 6 x 5 shown at 1/6, 1 x 1\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    SCOPED_TRACE(::testing::PrintToString(args));
    args.insert(args.end(), {"--source", portrait, out});
    ASSERT_EQ(run(args), 0) << err_;
    EXPECT_EQ(out_, c.note);
    Picture written;
    ASSERT_TRUE(read_bmp(out.c_str(), &written, nullptr));
    EXPECT_EQ(written.width, c.width);
    EXPECT_EQ(written.height, c.height);
  }
}

TEST_F(RenderCli, VersionPrintsTheProjectVersion) {
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out_, std::string("embossa-render ") + kEmbossaVersion + "\n");
  EXPECT_EQ(err_, "");
  // It stops there: the rest of the command line is not looked at.
  EXPECT_EQ(run({"--version", "--shiny"}), 0);
  EXPECT_EQ(err_, "");
}

TEST_F(RenderCli, StartUpFailureEndsLikeTheViewer) {
  const std::string missing = dir_ + "/missing.jpg";
  EXPECT_EQ(run({missing, dir_ + "/out.bmp"}), -1);
  EXPECT_EQ(err_, "can't open " + missing + "\n");
}

TEST_F(RenderCli, FailedWriteIsStatusOneWithAMessage) {
  for (const char* name : {"out.jpeg", "out.png", "out.bmp"}) {
    SCOPED_TRACE(name);
    const std::string out = dir_ + "/no-such-dir/" + name;
    EXPECT_EQ(run({"--source", picture_, out}), 1);
    EXPECT_EQ(err_, "embossa-render: " + out +
                        ": can't create the file: No such file or directory\n");
    EXPECT_EQ(out_, "");
  }
}

TEST_F(RenderCli, WritesTheSourceInEachFormatByExtension) {
  struct Case {
    std::string name, starts_with;
  };
  const Case cases[] = {
      {"a.bmp", "BM"},        {"b.JPG", "\xFF\xD8"},    {"c.Jpeg", "\xFF\xD8"},
      {"d.png", "\x89PNG"},   {"e.PNG", "\x89PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir_ + "/" + c.name;
    ASSERT_EQ(run({"--source", picture_, out}), 0) << err_;
    EXPECT_EQ(read_string(out).substr(0, c.starts_with.size()), c.starts_with);
  }
}

// A relief written as PNG holds exactly the pixels written as BMP.
TEST_F(RenderCli, PngOutputHoldsTheReliefExactly) {
  const std::string bmp = dir_ + "/relief.bmp", png = dir_ + "/relief.png";
  ASSERT_EQ(run({"--light", "2,3", picture_, bmp}), 0) << err_;
  ASSERT_EQ(run({"--light", "2,3", picture_, png}), 0) << err_;
  ASSERT_EQ(run({"--source", png, dir_ + "/again.bmp"}), 0) << err_;
  EXPECT_EQ(read_file(dir_ + "/again.bmp"), read_file(bmp));
}

}  // namespace
