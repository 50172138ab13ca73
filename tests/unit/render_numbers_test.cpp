// embossa-render's numbers: every option and every light path file writes a
// whole number the same way, each option takes its range to the limit and
// no further, and a refusal says what the option takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/render_run.h"
#include "support/test_files.h"

namespace {

using Args = std::vector<std::string>;

std::string trace_of(const Args& args) {
  std::string text;
  for (const std::string& a : args) text += "'" + a + "' ";
  return text;
}

class RenderNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    picture_ = dir_ + "/in.jpg";
    // Textured, so that every light position and setting shows in the relief.
    std::vector<std::uint8_t> pixels(24 * 18 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>((i * 7919) % 251);
    ASSERT_TRUE(write_test_jpeg(picture_, pixels, 24, 18, 3, 95));
  }
  void TearDown() override { remove_tree(dir_); }

  // Runs with args, picture_ and output in folder (made under dir_), and
  // returns what that folder holds, file by file.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> written(
      const std::string& folder, const Args& args, const std::string& output) {
    const std::string into = dir_ + "/" + folder;
    std::filesystem::create_directory(into);
    Args all = args;
    all.insert(all.end(), {picture_, into + "/" + output});
    const RenderRun run = run_render(all);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const auto& entry : std::filesystem::directory_iterator(into))
      files.push_back({entry.path().filename().string(), read_file(entry.path().string())});
    std::sort(files.begin(), files.end());
    return files;
  }

  std::string path_file(const std::string& name, const std::string& text) {
    const std::string file = dir_ + "/" + name;
    write_string(file, text);
    return file;
  }

  std::string dir_, picture_;
};

// A plus sign, a blank inside, a point or a hexadecimal prefix make no whole
// number, for every option alike.
TEST_F(RenderNumbers, RefusesEveryOtherFormAlike) {
  const struct {
    Args args;
    std::string message;  // after "embossa-render: ", before " (see --help)"
  } cases[] = {
      {{"--frames", "+5"}, "--frames takes a whole number from 1 to 1000000, not '+5'"},
      {{"--damping", "+256"}, "--damping takes a whole number from 0 to 512, not '+256'"},
      {{"--damping", "2 56"}, "--damping takes a whole number from 0 to 512, not '2 56'"},
      {{"--damping", "256."}, "--damping takes a whole number from 0 to 512, not '256.'"},
      {{"--damping", "- 5"}, "--damping takes a whole number from 0 to 512, not '- 5'"},
      {{"--damping", " "}, "--damping takes a whole number from 0 to 512, not ' '"},
      {{"--transparency", "0x10"},
       "--transparency takes a whole number from 0 to 100, not '0x10'"},
      {{"--quality", "+90"}, "--quality takes a whole number from 0 to 100, not '+90'"},
      {{"--frames", "5e0"}, "--frames takes a whole number from 1 to 1000000, not '5e0'"},
      {{"--palette", "+1"},
       "--palette takes a whole number, 0 or more, or a name: blues, darkblue, fire, grass, "
       "menthol, rose, slate, sunshine, thermic, not '+1'"},
      {{"--window-height", "+1"}, "--window-height takes a whole number, 1 or more, not '+1'"},
      {{"--light", "+5,6"}, "--light takes two whole numbers X,Y, not '+5,6'"},
      {{"--fit", "+4x4"}, "--fit takes a screen size WxH, such as 1920x1080, not '+4x4'"},
      {{"--line", "0,0:+1,1"},
       "--line takes two positions X1,Y1:X2,Y2 (whole numbers), not '0,0:+1,1'"},
      {{"--circle", "1,2,+3"},
       "--circle takes CX,CY,R: a centre and a radius, 0 or more (whole numbers), not '1,2,+3'"},
      {{"--fps", " +30 "}, "--fps takes a number from 1 to 1000, not ' +30 '"},
  };
  for (const auto& c : cases) {
    Args args = c.args;
    args.insert(args.end(), {picture_, dir_ + "/out.bmp"});
    SCOPED_TRACE(trace_of(args));
    const RenderRun run = run_render(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "embossa-render: " + c.message + " (see --help)\n");
    EXPECT_EQ(run.out, "");
  }
}

// Each value written with blanks around its numbers gives the very files the
// plain value gives.
TEST_F(RenderNumbers, BlanksAroundNumbersReadAsThePlainValue) {
  const std::string plain_path = path_file("plain.path", "0,0\n23,17\n-5,40\n");
  const std::string blank_path = path_file("blank.path", " 0 ,\t0\r\n\t23,17 \r\n-5 , 40\n");
  const struct {
    Args blank, plain;
    std::string output;
  } cases[] = {
      {{"--light", "5, 6"}, {"--light", "5,6"}, "one.bmp"},
      {{"--light", " -5 ,\t6\t"}, {"--light", "-5,6"}, "one.bmp"},
      {{"--damping", " 256"}, {"--damping", "256"}, "one.bmp"},
      {{"--transparency", "30 ", "--palette", "\t3"}, {"--transparency", "30", "--palette", "3"},
       "one.bmp"},
      {{"--fit", "12 x 9", "--source"}, {"--fit", "12x9", "--source"}, "one.bmp"},
      {{"--line", "0, 0:23,17", "--frames", " 3 "}, {"--line", "0,0:23,17", "--frames", "3"},
       "f%d.bmp"},
      {{"--circle", " 12, 9 ,30 ", "--frames", "\t4"}, {"--circle", "12,9,30", "--frames", "4"},
       "f%d.bmp"},
      {{"--path", blank_path}, {"--path", plain_path}, "f%d.bmp"},
      {{"--line", "0,0:23,17", "--frames", "2", "--fps", " 12.5\t"},
       {"--line", "0,0:23,17", "--frames", "2", "--fps", "12.5"}, "a.webp"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(trace_of(c.blank));
    const std::string number = std::to_string(run++);
    const auto blank = written("blank" + number, c.blank, c.output);
    const auto plain = written("plain" + number, c.plain, c.output);
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(blank, plain);
  }
}

// The limits of a few ranges and one past each. A value taken shows by the
// run going on to the next check, which a wrong OUTPUT or a lone --frames
// stops.
TEST_F(RenderNumbers, TakesEachRangeToItsLimitAndNoFurther) {
  const std::string gif = dir_ + "/out.gif";
  const std::string bad_output =
      "OUTPUT must end in .bmp, .jpg, .jpeg or .png: " + gif + " (see --help)";
  const std::string frames_alone = "--frames goes with --line or --circle (see --help)";
  const struct {
    Args args;
    std::string output;
    std::string message;  // after "embossa-render: "
  } cases[] = {
      {{"--damping", "0"}, gif, bad_output},
      {{"--damping", "-1"}, gif,
       "--damping takes a whole number from 0 to 512, not '-1' (see --help)"},
      {{"--damping", "512"}, gif, bad_output},
      {{"--damping", "513"}, gif,
       "--damping takes a whole number from 0 to 512, not '513' (see --help)"},
      {{"--damping", "99999999999999999999"}, gif,
       "--damping takes a whole number from 0 to 512, not '99999999999999999999' (see --help)"},
      {{"--frames", "1"}, dir_ + "/f%d.bmp", frames_alone},
      {{"--frames", "0"}, dir_ + "/f%d.bmp",
       "--frames takes a whole number from 1 to 1000000, not '0' (see --help)"},
      {{"--frames", "1000000"}, dir_ + "/f%d.bmp", frames_alone},
      {{"--frames", "1000001"}, dir_ + "/f%d.bmp",
       "--frames takes a whole number from 1 to 1000000, not '1000001' (see --help)"},
      {{"--light", "-1000000,1000000"}, gif, bad_output},
      {{"--light", "-1000001,0"}, gif,
       "--light takes two whole numbers X,Y, not '-1000001,0' (see --help)"},
      {{"--light", "0,1000001"}, gif,
       "--light takes two whole numbers X,Y, not '0,1000001' (see --help)"},
  };
  for (const auto& c : cases) {
    Args args = c.args;
    args.insert(args.end(), {picture_, c.output});
    SCOPED_TRACE(trace_of(args));
    const RenderRun run = run_render(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "embossa-render: " + c.message + "\n");
  }
}

}  // namespace
