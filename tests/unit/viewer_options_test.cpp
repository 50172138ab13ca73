// The viewer's command line: which arguments are options, which is the
// picture, what each option sets, and what help, version and usage errors
// print with which status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/build_info.h"
#include "viewer/viewer_options.h"
#include "support/expected_texts.h"

namespace {

struct Parsed {
  int status = 0;
  std::string picture;  // "(none)" when there is no picture argument
  int full_size = 0;
  int keep_orientation = 0;
  int record_fps = 0;
  int desktop = 0;
  int max_megapixels = 0;
  std::string out, err;
};

Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "embossa");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  // Left over from an earlier parse: every field must be filled anew.
  ViewerOptions options{"stale.jpg", 1, 1, 7, 1, 9};
  Parsed parsed;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  parsed.status = parse_viewer_options(static_cast<int>(args.size()), argv.data(), &options);
  parsed.out = ::testing::internal::GetCapturedStdout();
  parsed.err = ::testing::internal::GetCapturedStderr();
  parsed.picture = options.picture ? options.picture : "(none)";
  parsed.full_size = options.full_size;
  parsed.keep_orientation = options.keep_orientation;
  parsed.record_fps = options.record_fps;
  parsed.desktop = options.desktop;
  parsed.max_megapixels = options.max_megapixels;
  return parsed;
}

}  // namespace

TEST(ViewerOptions, PicksThePictureAndFillsTheOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string picture;
    int full_size, keep_orientation;
    int desktop = 0;
  };
  const Case cases[] = {
      {{}, "(none)", 0, 0},
      // As the desktop entry starts it, with a picture or without one.
      {{"--desktop", "--", "photo.jpg"}, "photo.jpg", 0, 0, 1},
      {{"--desktop", "--"}, "(none)", 0, 0, 1},
      {{"photo.jpg"}, "photo.jpg", 0, 0},
      {{"--full-size", "photo.jpg"}, "photo.jpg", 1, 0},
      {{"photo.jpg", "--keep-orientation"}, "photo.jpg", 0, 1},
      {{"--keep-orientation", "--full-size"}, "(none)", 1, 1},
      // Further pictures are ignored, as they always were.
      {{"a.jpg", "b.jpg"}, "a.jpg", 0, 0},
      // After "--" nothing is an option; "-" alone is a name.
      {{"--", "-odd.jpg"}, "-odd.jpg", 0, 0},
      {{"--", "--full-size"}, "--full-size", 0, 0},
      {{"--full-size", "--", "--"}, "--", 1, 0},
      {{"./-odd.jpg"}, "./-odd.jpg", 0, 0},
      {{"-"}, "-", 0, 0},
      {{""}, "", 0, 0},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const Parsed parsed = parse(c.args);
    EXPECT_EQ(parsed.status, 0);
    EXPECT_EQ(parsed.picture, c.picture);
    EXPECT_EQ(parsed.full_size, c.full_size);
    EXPECT_EQ(parsed.keep_orientation, c.keep_orientation);
    EXPECT_EQ(parsed.desktop, c.desktop);
    EXPECT_EQ(parsed.out + parsed.err, "");
  }
}

TEST(ViewerOptions, UnknownOptionIsAUsageErrorNamingIt) {
  struct Case {
    std::vector<std::string> args;
    std::string unknown;
  };
  const Case cases[] = {
      {{"-x"}, "-x"},
      {{"--fullsize"}, "--fullsize"},
      {{"photo.jpg", "--full-size=1"}, "--full-size=1"},
      {{"-h", "photo.jpg"}, "-h"},
      {{"---"}, "---"},
      // The first unknown option is the one reported, before a later --help.
      {{"--bogus", "--help"}, "--bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unknown);
    const Parsed parsed = parse(c.args);
    EXPECT_EQ(parsed.status, 2);
    EXPECT_EQ(parsed.out, "");
    EXPECT_EQ(parsed.err, "embossa: unknown option " + c.unknown + " (see --help)\n");
  }
}

// --record-fps takes a whole number in its range, by the grammar every
// option's numbers follow; without it recordings run at 30 a second.
TEST(ViewerOptions, RecordFpsTakesAWholeNumberInItsRange) {
  struct Case {
    std::vector<std::string> args;
    int status;
    int fps;
    std::string err;
  };
  const std::string range = "takes a whole number from 1 to 120, not ";
  const Case cases[] = {
      {{"photo.jpg"}, 0, 30, ""},
      {{"--record-fps", "24", "photo.jpg"}, 0, 24, ""},
      {{"--record-fps", " 1 "}, 0, 1, ""},
      {{"--record-fps", "120"}, 0, 120, ""},
      {{"--record-fps", "121"}, 2, 0, "embossa: --record-fps " + range + "'121' (see --help)\n"},
      {{"--record-fps", "0"}, 2, 0, "embossa: --record-fps " + range + "'0' (see --help)\n"},
      {{"--record-fps", "+5"}, 2, 0, "embossa: --record-fps " + range + "'+5' (see --help)\n"},
      {{"--record-fps"}, 2, 0, "embossa: --record-fps needs a value (see --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Parsed parsed = parse(c.args);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_EQ(parsed.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(parsed.record_fps, c.fps);
    }
  }
}

// --max-megapixels takes a whole number from 1 to what the 2 GiB limit
// allows; without it the budget is left to the environment and the default
// (0: not given).
TEST(ViewerOptions, MaxMegapixelsTakesAWholeNumberInItsRange) {
  struct Case {
    std::vector<std::string> args;
    int status;
    int megapixels;
    std::string err;
  };
  const std::string range = "takes a whole number from 1 to 716, not ";
  const Case cases[] = {
      {{"photo.jpg"}, 0, 0, ""},
      {{"--max-megapixels", "400", "huge.bmp"}, 0, 400, ""},
      {{"--max-megapixels", "1"}, 0, 1, ""},
      {{"--max-megapixels", "716"}, 0, 716, ""},
      {{"--max-megapixels", "717"}, 2, 0,
       "embossa: --max-megapixels " + range + "'717' (see --help)\n"},
      {{"--max-megapixels", "0"}, 2, 0,
       "embossa: --max-megapixels " + range + "'0' (see --help)\n"},
      {{"--max-megapixels", "1e3"}, 2, 0,
       "embossa: --max-megapixels " + range + "'1e3' (see --help)\n"},
      {{"--max-megapixels"}, 2, 0, "embossa: --max-megapixels needs a value (see --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Parsed parsed = parse(c.args);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_EQ(parsed.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(parsed.max_megapixels, c.megapixels);
    }
  }
}

TEST(ViewerOptions, HelpAndVersionPrintAndStop) {
  const Parsed version = parse({"--version", "--bogus"});
  EXPECT_EQ(version.status, 1);
  EXPECT_EQ(version.out, std::string("embossa ") + kEmbossaVersion + "\n");
  EXPECT_EQ(version.err, "");

  const Parsed help = parse({"photo.jpg", "--help"});
  EXPECT_EQ(help.status, 1);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind(kViewerUsageLine, 0), 0u);
  for (const char* option :
       {"--full-size", "--keep-orientation", "--record-fps N", "--desktop",
        "--max-megapixels N", "--help", "--version", "--  "})
    EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;
  // Options that only print set nothing.
  EXPECT_EQ(help.full_size + help.keep_orientation, 0);
}
