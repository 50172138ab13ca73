// embossa-render's command line: what it accepts, what it refuses and with
// which status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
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

// Each test gets its own scratch directory with a 6 x 5 JPEG in it, so no test sees another's
// files. Tests go through run, which returns the status and leaves the printed text in out_ and
// err_.
class RenderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    picture_ = dir_ + "/in.jpg";
    // A fatal failure here makes GoogleTest skip the test body but still call TearDown, so the
    // directory is removed either way.
    ASSERT_TRUE(write_test_jpeg(picture_, std::vector<std::uint8_t>(6 * 5 * 3, 100), 6, 5, 3, 90));
  }
  void TearDown() override { remove_tree(dir_); }

  // Runs the program's entry point with the given arguments; keeps stderr.
  int run(std::vector<std::string> args) {
    const RenderRun result = run_render(std::move(args));
    // Both strings are replaced on each run, so a test that compares two runs has to copy the
    // first one's text before starting the second.
    out_ = result.out;
    err_ = result.err;
    return result.status;
  }

  std::string dir_, picture_, out_, err_;
};

// Whatever is wrong with the line, the outcome has the same shape: status 2, one line on stderr
// that starts with the program's name, and no output file.
TEST_F(RenderCli, RefusesBadCommandLinesWithOneUsageLine) {
  const std::string out = dir_ + "/out.bmp";
  // The cases cover too few and too many arguments, values out of range or malformed, options
  // without their value and an unknown option. Some numbers sit right at an edge: 717 megapixels
  // is one more than the 716 that the budget test's message gives as the limit.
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
      {"--max-megapixels", "0", picture_, out},
      {"--max-megapixels", "717", picture_, out},
      {"--max-megapixels", "many", picture_, out},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(run(args), 2);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(err_.rfind("embossa-render: ", 0), 0u) << err_;
    // The first newline must also be the last character, which means exactly one line. Empty text
    // would pass this check, as both sides become npos, but the prefix check above rules it out.
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
    EXPECT_FALSE(file_exists(out));
  }
}

// Every option shows in the help, with its value and short name, and is one
// the command line knows by each name; the synopsis of the single form
// brackets each but --help, --version and the -o form's own, the light
// paths as one choice, and the -o form's synopsis has those. The extensions
// are the writers'.
TEST_F(RenderCli, HelpListsEveryOptionAndTheWritersExtensions) {
  ASSERT_EQ(run({"-h"}), 0);
  const std::string short_help = out_;
  ASSERT_EQ(run({"--help"}), 0);
  EXPECT_EQ(out_, short_help);
  EXPECT_EQ(out_.rfind("usage: embossa-render ", 0), 0u);
  // The three light paths exclude one another, so they share one bracketed item, and their three
  // rows below look for the same text.
  const std::string choice = "[--path FILE | --line X1,Y1:X2,Y2 | --circle CX,CY,R]";
  enum Form { kNeither, kSingle, kBatch };
  // One row for each option line in the help. The line count below is compared with this table, so
  // a new option in the help needs a row here too.
  const struct {
    std::string option;    // as the help line starts
    std::string synopsis;  // its item in the synopsis of form
    Form form;
  } options[] = {
      {"--light X,Y", "[--light X,Y]", kSingle},
      {"--damping N", "[--damping N]", kSingle},
      {"--glass", "[--glass]", kSingle},
      {"--transparency T", "[--transparency T]", kSingle},
      {"--palette N|NAME", "[--palette N|NAME]", kSingle},
      {"--window-height H", "[--window-height H]", kSingle},
      {"--quality Q", "[--quality Q]", kSingle},
      {"--source", "[--source]", kSingle},
      {"--fit WxH", "[--fit WxH]", kSingle},
      {"--keep-orientation", "[--keep-orientation]", kSingle},
      {"--scale 1/K", "[--scale 1/K]", kSingle},
      {"--light-size S", "[--light-size S]", kSingle},
      {"--normal-lit", "[--normal-lit]", kSingle},
      {"--light-height H", "[--light-height H]", kSingle},
      {"--white-light", "[--white-light]", kSingle},
      {"--max-megapixels N", "[--max-megapixels N]", kSingle},
      {"--full-size", "[--full-size]", kSingle},
      {"--overwrite", "[--overwrite]", kSingle},
      {"--quiet", "[--quiet]", kSingle},
      {"-h, --help", "", kNeither},
      {"--version", "", kNeither},
      {"--path FILE", choice, kSingle},
      {"--line X1,Y1:X2,Y2", choice, kSingle},
      {"--circle CX,CY,R", choice, kSingle},
      {"--frames N", "[--frames N]", kSingle},
      {"--fps F", "[--fps F]", kSingle},
      {"-o, --output-dir DIR", " -o DIR ", kBatch},
      {"--format FORMAT", "[--format FORMAT]", kBatch},
      {"-j, --jobs N", "[-j N]", kBatch},
      {"--map KIND", "[--map KIND]", kSingle},
      {"--normal-strength S", "[--normal-strength S]", kSingle},
      {"--normal-blur R", "[--normal-blur R]", kSingle},
      {"--normal-y up|down", "[--normal-y up|down]", kSingle},
      {"--tileable", "[--tileable]", kSingle},
      {"--invert-height", "[--invert-height]", kSingle},
      {"--ao-radius R", "[--ao-radius R]", kSingle},
      {"--map-suffixes N,H,AO", "[--map-suffixes N,H,AO]", kSingle},
  };
  const std::string help = out_;
  const std::string synopsis = help.substr(0, help.find("\nRenders "));
  // The second form starts on a line of its own, indented by the width of "usage: ". The first
  // form follows that word directly and has no newline before it, so this search can't stop there.
  const size_t batch_form = synopsis.find("\n       embossa-render ");
  ASSERT_NE(batch_form, std::string::npos) << synopsis;
  const std::string single = synopsis.substr(0, batch_form), batch = synopsis.substr(batch_form);
  EXPECT_EQ(batch.substr(batch.size() - 9), " INPUT...");
  size_t help_lines = 0;
  // An option line starts with two spaces and a dash; continuation lines without that dash are not
  // counted.
  for (size_t at = help.find("\n  -"); at != std::string::npos; at = help.find("\n  -", at + 1))
    ++help_lines;
  EXPECT_EQ(help_lines, sizeof options / sizeof options[0]);
  for (const auto& o : options) {
    SCOPED_TRACE(o.option);
    const size_t line = help.find("\n  " + o.option);
    // This has to stop the test, as the next check uses the position as an index into the help.
    ASSERT_NE(line, std::string::npos);
    // What it does follows on its line, or on the next for a long option.
    EXPECT_NE(std::string(" \n").find(help[line + 3 + o.option.size()]), std::string::npos);
    // Takes the long name without short name or value: "-o, --output-dir DIR" becomes
    // "--output-dir DIR" and then "--output-dir". For "--glass" there is no space to find, and the
    // whole name stays.
    std::string long_name = o.option.substr(o.option.rfind("--"));
    long_name = long_name.substr(0, long_name.find(' '));
    if (o.form == kNeither) {
      EXPECT_EQ(synopsis.find(long_name), std::string::npos);
    } else {
      // Comparing two truth values checks both directions: the item must be in its own form's
      // synopsis and must be absent from the other's.
      EXPECT_EQ(single.find(o.synopsis) != std::string::npos, o.form == kSingle);
      EXPECT_EQ(batch.find(o.synopsis) != std::string::npos, o.form == kBatch);
    }
    // Known to the command line by each name: it prints, or asks for its
    // value or INPUT.
    std::vector<std::string> names = {long_name};
    // A second character other than a dash means that a short name comes first, as in "-j, --jobs
    // N", whose first two characters are "-j".
    if (o.option[1] != '-') names.push_back(o.option.substr(0, 2));
    for (const std::string& each : names) {
      // The status is ignored because it differs: --help and --version succeed alone, while other
      // options lack a value or the file names. Only the complaint about an unknown option counts.
      run({each});
      EXPECT_EQ(err_.find("unknown option"), std::string::npos) << each << ": " << err_;
    }
  }

  // The list comes from the writers and is expected word for word in both the help and the error
  // for a refused extension, so neither text can drift from it.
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
  // The height of a --fit box that leaves five rows for the picture once the title bar's room is
  // taken off.
  const std::string high = "x" + std::to_string(5 + kTitleBarRoom);
  struct Case {
    std::vector<std::string> options;
    int width, height;
    std::string note;
  };
  // Upright, the picture is 5 x 6 and one row too high for the box, so it is halved, with sizes
  // rounded up: 5 / 2 gives 3 and 6 / 2 gives 3. Kept as stored, 6 x 5 fits a box 6 wide exactly
  // and prints no note, while a box 1 wide needs 1/6, where 5 / 6 still rounds up to 1.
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
    EXPECT_EQ(err_, c.note);
    EXPECT_EQ(out_, "");
    Picture written;
    // The size is read back from the written file, so the note on stderr and the actual pixels
    // have to agree.
    ASSERT_TRUE(read_bmp(out.c_str(), kMaxMegapixelsRange.start, &written, nullptr));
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

// A picture that can't be opened is not a usage error: the status is -1 instead of 2, and the
// message lacks the program's name in front.
TEST_F(RenderCli, StartUpFailureEndsLikeTheViewer) {
  const std::string missing = dir_ + "/missing.jpg";
  EXPECT_EQ(run({missing, dir_ + "/out.bmp"}), -1);
  EXPECT_EQ(err_, "can't open " + missing + "\n");
}

// The picture budget from --max-megapixels, else EMBOSSA_MAX_MEGAPIXELS,
// else 256, on a 54-byte BMP file claiming 1001 x 1000 pixels: one pixel
// row past a megapixel. A bad value of the variable is a usage error unless
// the option is given.
TEST_F(RenderCli, BudgetComesFromTheOptionThenTheEnvironment) {
  std::vector<std::uint8_t> header(54, 0);
  // Numbers are stored low byte first: 0xE9, 0x03 is 1001 and 0xE8, 0x03 is 1000. The remaining
  // header bytes stay zero. No pixel rows follow, yet the cases within the budget expect success,
  // so the reader has to accept a file that ends early.
  const std::uint8_t fields[] = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                 0xE9, 0x03, 0, 0, 0xE8, 0x03, 0, 0, 1, 0, 24};
  std::copy(std::begin(fields), std::end(fields), header.begin());
  const std::string over = dir_ + "/over.bmp", out = dir_ + "/out.bmp";
  ASSERT_TRUE(write_file(over, header));
  // 1001 x 1000 is 1,001,000 pixels, which the message rounds up to 2 megapixels; rounded down, it
  // would seem to fit the budget of 1.
  const std::string refused =
      "embossa-render: " + over +
      ": picture too large (1001 x 1000 pixels, 2 megapixels; the budget is 1 megapixel: "
      "--max-megapixels N or EMBOSSA_MAX_MEGAPIXELS=N raises it)\n";
  const std::string bad_variable =
      "embossa-render: EMBOSSA_MAX_MEGAPIXELS takes a whole number of megapixels from 1 to "
      "716, not 'x'\n";
  struct Case {
    const char* variable;  // null: unset
    std::vector<std::string> options;
    int status;
    std::string err_starts;
  };
  const Case cases[] = {
      {nullptr, {}, 0, ""},
      {nullptr, {"--max-megapixels", "1"}, -1, refused},
      {nullptr, {"--max-megapixels", "2"}, 0, ""},
      {"1", {}, -1, refused},
      {"2", {}, 0, ""},
      {"2", {"--max-megapixels", "1"}, -1, refused},
      {"1", {"--max-megapixels", "2"}, 0, ""},
      {"x", {}, 2, bad_variable},
      {"x", {"--max-megapixels", "2"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.variable ? c.variable : "unset") << ", "
                                      << (c.options.empty() ? "no option" : c.options[1]));
    // The environment belongs to the whole process, so each case sets or clears the variable
    // itself, and it is cleared after the loop for the tests that follow.
    if (c.variable)
      setenv("EMBOSSA_MAX_MEGAPIXELS", c.variable, 1);
    else
      unsetenv("EMBOSSA_MAX_MEGAPIXELS");
    // Without this, a file left by an earlier successful case would make a refused one look as if
    // it had written output.
    std::remove(out.c_str());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--source", "--quiet", over, out});
    EXPECT_EQ(run(args), c.status);
    // Only the start is compared, so an empty err_starts accepts any text. The usage error is then
    // compared in full.
    EXPECT_EQ(err_.substr(0, c.err_starts.size()), c.err_starts);
    if (c.status == 2) {
      EXPECT_EQ(err_, c.err_starts);
    }
    EXPECT_EQ(file_exists(out), c.status == 0) << err_;
  }
  unsetenv("EMBOSSA_MAX_MEGAPIXELS");
}

TEST_F(RenderCli, FailedWriteIsStatusOneWithAMessage) {
  // The input is readable and only the output's directory is missing, so the failure comes from
  // the writer: status 1, apart from 2 for usage and -1 for start-up. Each format must report it
  // in the same words.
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
  // The mixed-case names show that the extension's case doesn't matter. The expected strings are
  // the leading bytes by which each format is recognised.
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
  // With --source the PNG's pixels are written out unshaded, so both BMP files come from the same
  // writer and can be compared as whole files.
  ASSERT_EQ(run({"--source", png, dir_ + "/again.bmp"}), 0) << err_;
  EXPECT_EQ(read_file(dir_ + "/again.bmp"), read_file(bmp));
}

}  // namespace
