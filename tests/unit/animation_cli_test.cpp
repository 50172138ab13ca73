// embossa-render's animations: every frame of a numbered sequence or an
// animated WebP is the relief a single run renders with the light at that
// frame's position; refusals and failures leave no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "base/rgb_image.h"
#include "imageio/bmp.h"
#include "support/render_run.h"
#include "support/test_files.h"
#include "support/webp_frames.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Args = std::vector<std::string>;
using Positions = std::vector<std::pair<int, int>>;

// The literals in the tests below follow from this size: 23,17 is the far corner, 12 x 9 the
// picture at 1/2, and 24 x 18 is already even on both sides, so the MP4 test expects it unpadded.
// A change here has to be carried into them.
constexpr int kWidth = 24;
constexpr int kHeight = 18;

// Sorted, because directory_iterator promises no order and the tests compare whole listings with
// ==. The iterator reports a dangling link as an entry too, which the test of existing outputs
// relies on.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Takes a by value, so the caller's list stays as it was. Order matters to the callers: options go
// in front, the picture and the output come last.
Args joined(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Makes a failing case readable as the command line that was run.
std::string trace_of(const Args& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

// Gives each test a scratch folder that starts with in.jpg alone. Tests compare the folder's full
// listing, so a helper that writes a file there has to remove it again or the test has to expect
// its name.
class AnimationCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    picture_ = dir_ + "/in.jpg";
    // A textured picture, so that slopes and the light both shape the relief.
    Bytes pixels(kWidth * kHeight * 3);
    // Each byte is 138 more than the last, modulo 251 (7919 = 31 * 251 + 138): 0, 138, 25, 163, 50
    // and so on. 251 is prime, so the pattern repeats only after 251 bytes and does not line up
    // with the 72-byte rows or the three channels.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>((i * 7919) % 251);
    ASSERT_TRUE(write_test_jpeg(picture_, pixels, kWidth, kHeight, 3, 95));
  }
  void TearDown() override { remove_tree(dir_); }

  // The file a single run writes with the light at (x, y).
  Bytes single(int x, int y, const Args& settings, const std::string& name = "single.bmp") {
    // The extension of name picks the format, so a caller comparing JPEG frames passes a name that
    // ends like theirs.
    const std::string out = dir_ + "/" + name;
    const RenderRun run = run_render(
        joined(settings, {"--light", std::to_string(x) + "," + std::to_string(y), picture_, out}));
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(run.status, 0) << run.err;
    Bytes bytes = read_file(out);
    // Removed at once, so that the single run never shows up in a later listing of the folder.
    std::filesystem::remove(out);
    return bytes;
  }

  // The RgbImage a single run renders with the light at (x, y).
  Bytes single_pixels(int x, int y, const Args& settings) {
    const std::string out = dir_ + "/single.bmp";
    // single() has already deleted its own file when it returns, so the bytes are written again
    // under the same name for read_bmp, which reads from a path.
    write_file(out, single(x, y, settings));
    Picture picture;
    EXPECT_TRUE(read_bmp(out.c_str(), kMaxMegapixelsRange.start, &picture, nullptr));
    std::filesystem::remove(out);
    // A picture that could not be read is reported by the EXPECT above; returning no bytes here
    // avoids copying from a picture without pixels and makes the caller's comparison fail as well.
    if (picture.empty()) return {};
    // Copies the whole buffer, row padding included, in the layout that DecodedFrame::rgb uses, so
    // the two compare with ==.
    return Bytes(picture.pixels.get(), picture.pixels.get() + picture.size_bytes());
  }

  // The name is fixed: a second call in one test replaces the first path, and tests that call this
  // expect light.path in their listings.
  std::string path_file(const std::string& text) {
    const std::string file = dir_ + "/light.path";
    write_file(file, Bytes(text.begin(), text.end()));
    return file;
  }

  std::string dir_, picture_;
};

TEST_F(AnimationCli, EachNumberedFrameEqualsASingleRenderAtItsPosition) {
  const struct {
    const char* name;
    Args path;      // the light path options
    Args settings;  // given to the animation and to each single run alike
    const char* output;
    // Worked out by hand from the options. The line from -30,-20 to 50,40 in 4 frames has 3 steps
    // of 26.67 and 20, so x runs -30, -3.33, 23.33, 50 and rounds to -30, -3, 23, 50. The circle
    // takes quarter turns from its rightmost point, 12 + 30 = 42, and does not repeat that point
    // at the end.
    Positions positions;
    // Numbers start at 0, and %% in the pattern stands for one %: one%%%d.bmp becomes one%0.bmp.
    Args files;
  } cases[] = {
      {"a line, from end to end", {"--line", "-30,-20:50,40", "--frames", "4"}, {}, "f%03d.bmp",
       {{-30, -20}, {-3, 0}, {23, 20}, {50, 40}},
       {"f000.bmp", "f001.bmp", "f002.bmp", "f003.bmp"}},
      {"a circle, with every setting",
       {"--circle", "12,9,30", "--frames", "4"},
       {"--glass", "--transparency", "30", "--palette", "3", "--window-height", "10"},
       "c%d.bmp", {{42, 9}, {12, 39}, {-18, 9}, {12, -21}},
       {"c0.bmp", "c1.bmp", "c2.bmp", "c3.bmp"}},
      {"a path file, outside the picture", {"--path", ""}, {}, "p%02d.bmp",
       {{0, 0}, {-100, 5}, {23, 17}, {500, -400}}, {"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp"}},
      {"JPEG frames at a quality", {"--line", "0,0:23,17", "--frames", "2"},
       {"--quality", "55"}, "j%d.JPG", {{0, 0}, {23, 17}}, {"j0.JPG", "j1.JPG"}},
      {"damping mode", {"--line", "0,0:23,17", "--frames", "2"}, {"--damping", "320"},
       "d%d.jpeg", {{0, 0}, {23, 17}}, {"d0.jpeg", "d1.jpeg"}},
      {"no path: one frame where --light puts it", {}, {"--light", "5,6"}, "one%%%d.bmp",
       {{5, 6}}, {"one%0.bmp"}},
  };
  // Written once and left in place for the whole loop, which is why light.path is expected in each
  // case's listing, used or not.
  const std::string path = path_file("0,0\n-100,5\n23,17\n500,-400\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Args args = joined(c.settings, c.path);
    // The table can't name the scratch folder, so the path case holds an empty file name. The path
    // options are joined last, which makes that placeholder the last argument at this point.
    if (!c.path.empty() && c.path[0] == "--path") args.back() = path;
    const RenderRun run = run_render(joined(args, {picture_, dir_ + "/" + c.output}));
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing on a standard error that is not a terminal.
    EXPECT_EQ(run.err, "");
    // Comparing the full listing catches a frame too many or a leftover temporary file as well as
    // a missing frame. Sorted again because in.jpg and light.path may fall before or after the
    // frame names.
    Args expected_names = joined(c.files, {"in.jpg", "light.path"});
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(names_in(dir_), expected_names);
    Args single_settings = c.settings;
    // single() adds a --light of its own, so the one in the case without a path is dropped rather
    // than given twice. The name is tested too because other settings, such as --quality 55, also
    // have two entries.
    if (single_settings.size() == 2 && single_settings[0] == "--light") single_settings.clear();
    const std::string extension = std::filesystem::path(c.output).extension().string();
    for (size_t i = 0; i < c.positions.size(); ++i) {
      SCOPED_TRACE(c.files[i]);
      const Bytes frame = read_file(dir_ + "/" + c.files[i]);
      EXPECT_EQ(frame, single(c.positions[i].first, c.positions[i].second, single_settings,
                              "single" + extension));
      // Clears the frame away so that the next case's listing starts from in.jpg and light.path
      // again.
      std::filesystem::remove(dir_ + "/" + c.files[i]);
    }
  }
}

TEST_F(AnimationCli, WebpFramesEqualSingleRenders) {
  // Five steps of 72 degrees, rounded to the nearest whole number: the second is 12 + 30 cos 72 =
  // 21.27 and 9 + 30 sin 72 = 37.53, giving 21,38; the fourth has y = 9 - 17.63 = -8.63, giving
  // -9.
  const Positions positions = {{42, 9}, {21, 38}, {-12, 27}, {-12, -9}, {21, -20}};
  const Args settings = {"--transparency", "20"};
  const std::string out = dir_ + "/light.webp";
  const RenderRun run = run_render(joined(
      settings, {"--circle", "12,9,30", "--frames", "5", "--fps", "12.5", picture_, out}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation(out, &decoded));
  EXPECT_EQ(decoded.width, kWidth);
  EXPECT_EQ(decoded.height, kHeight);
  // ASSERT, since the loop below indexes the decoded frames by position.
  ASSERT_EQ(decoded.frames.size(), positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    // At 12.5 frames a second a frame lasts 80 ms, and end times add up: 80, 160, 240, 320, 400.
    EXPECT_EQ(decoded.frames[i].end_ms, 80 * static_cast<int>(i + 1));
    // Exact equality holds only if the animation is stored without loss, which is what is expected
    // when no --quality is given.
    EXPECT_EQ(decoded.frames[i].rgb,
              single_pixels(positions[i].first, positions[i].second, settings));
  }
}

// A path recorded on the picture shown at 1/2 replays as it was shown: the
// picture shrunk as the viewer shrank it, the positions halved, the window's
// height the one recorded; --full-size replays it at full size instead.
TEST_F(AnimationCli, RecordedPathsReplayAtTheirScale) {
  const std::string path = path_file("# shown at 1/2, window height 7\n20,14\n6,2\n");
  ASSERT_EQ(run_render({"--path", path, picture_, dir_ + "/shown%d.bmp"}).status, 0);
  ASSERT_EQ(run_render({"--full-size", "--path", path, picture_, dir_ + "/full%d.bmp"}).status, 0);
  // As the viewer shows it on a screen that fits it only at 1/2.
  const Args shown = {"--fit", "12x57", "--window-height", "7"};
  // The recorded positions 20,14 and 6,2 halved.
  const std::pair<int, int> lights[] = {{10, 7}, {3, 1}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string light =
        std::to_string(lights[i].first) + "," + std::to_string(lights[i].second);
    // fit.bmp still exists on the second pass, so this also needs a single run to replace its
    // output without --overwrite.
    ASSERT_EQ(run_render(joined(shown, {"--light", light, picture_, dir_ + "/fit.bmp"})).status, 0);
    EXPECT_EQ(read_file(dir_ + "/shown" + std::to_string(i) + ".bmp"), read_file(dir_ + "/fit.bmp"));
  }
  // At full size the second position is used as recorded, 6,2, and the recorded window height has
  // no effect: the single run it must equal is given no --window-height.
  EXPECT_EQ(read_file(dir_ + "/full1.bmp"), single(6, 2, {}));
}

// What ffprobe says of a video's one stream, "key=value" a line.
std::string probe(const std::string& file) {
  // Lines come back in ffprobe's own order, not the order asked for here, so the expected texts
  // start with codec_name. Errors are merged into the output to show up in a failed comparison.
  // The file name is only wrapped in single quotes and so must not contain one.
  const std::string command = "ffprobe -v error -show_entries stream=width,height,pix_fmt,"
                              "r_frame_rate,nb_frames,codec_name -of default=nw=1 '" +
                              file + "' 2>&1";
  std::string said;
  // If the command can't be started the result stays empty, and the caller's comparison fails.
  if (std::FILE* in = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, in)) said += buffer;
    pclose(in);
  }
  return said;
}

// An MP4 holds every frame at the rate asked for, as H.264 in 4:2:0 that
// plays anywhere; odd sides are padded to even ones, never cut.
TEST_F(AnimationCli, Mp4HoldsEveryFrameAtTheRate) {
  const std::string out = dir_ + "/light.mp4";
  const RenderRun run =
      run_render({"--circle", "12,9,30", "--frames", "7", "--fps", "12", picture_, out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(probe(out),
            "codec_name=h264\nwidth=24\nheight=18\npix_fmt=yuv420p\nr_frame_rate=12/1\n"
            "nb_frames=7\n");
  const std::string odd = dir_ + "/odd.jpg";
  // 23 x 17 has both sides odd, so the video should come out one pixel larger each way, 24 x 18.
  // No --fps is given, which also checks the default rate of 30.
  Bytes pixels(23 * 17 * 3, 90);
  ASSERT_TRUE(write_test_jpeg(odd, pixels, 23, 17, 3, 95));
  ASSERT_EQ(run_render({"--line", "0,0:9,9", "--frames", "3", odd, dir_ + "/odd.mp4"}).status, 0);
  EXPECT_EQ(probe(dir_ + "/odd.mp4"),
            "codec_name=h264\nwidth=24\nheight=18\npix_fmt=yuv420p\nr_frame_rate=30/1\n"
            "nb_frames=3\n");
}

// With --quality the frames are lossy: close to the relief, not equal.
TEST_F(AnimationCli, WebpWithAQualityIsLossy) {
  const std::string out = dir_ + "/lossy.webp";
  const RenderRun run =
      run_render({"--quality", "90", "--line", "0,0:23,17", "--frames", "3", picture_, out});
  ASSERT_EQ(run.status, 0) << run.err;
  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation(out, &decoded));
  ASSERT_EQ(decoded.frames.size(), 3u);
  // The default rate: 30 frames a second.
  EXPECT_EQ(decoded.frames[2].end_ms, 100);
  // The line starts at 0,0, so this is the exact relief that frame 0 approximates.
  const Bytes relief = single_pixels(0, 0, {});
  const int stride = rgb_row_stride(kWidth);
  double difference = 0;
  // Sums over the 72 colour bytes of each row and steps by the stride, leaving any padding out.
  // The bytes are promoted to int before the subtraction, so a negative difference does not wrap.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < 3 * kWidth; ++x)
      difference += std::abs(relief[y * stride + x] - decoded.frames[0].rgb[y * stride + x]);
  // The mean difference per colour byte, on a scale of 0 to 255. Above 0 shows that the frame was
  // really stored with loss; below 16 shows that it is still the same picture.
  difference /= 3.0 * kWidth * kHeight;
  EXPECT_GT(difference, 0.0);
  EXPECT_LT(difference, 16.0);
}

TEST_F(AnimationCli, RefusesBadCommandLinesWritingNothing) {
  // A valid path file, so the cases that name it are refused for their combination of options and
  // not for its contents.
  const std::string path = path_file("1,1\n");
  const std::string f = dir_ + "/f%d.bmp";
  const std::string circle = "12,9,30";
  // The last argument of each case is the OUTPUT; the loop puts the picture in front of it. The
  // circles at 999999 with radius 2 are refused for their reach and not their centre: 999999 + 2 =
  // 1000001, the coordinate that the --line case is refused for.
  const struct {
    Args args;
    std::string message;  // after "embossa-render: "; empty: only the form is checked
  } cases[] = {
      {{"--circle", circle, dir_ + "/a%d%d.bmp"},
       "OUTPUT may hold one number field (%d, %04d) and no other % but %%: " + dir_ +
           "/a%d%d.bmp (see --help)"},
      {{"--circle", circle, dir_ + "/a%d%s.bmp"}, ""},
      {{"--circle", circle, dir_ + "/100%-%d.bmp"}, ""},
      {{"--circle", circle, dir_ + "/a%d.webp"},
       "a .webp or .mp4 OUTPUT holds the whole animation and takes no number field: " + dir_ +
           "/a%d.webp (see --help)"},
      {{"--circle", circle, dir_ + "/a%d.gif"},
       "numbered OUTPUT must end in .bmp, .jpg, .jpeg or .png: " + dir_ +
           "/a%d.gif (see --help)"},
      {{"--circle", circle, dir_ + "/a.bmp"},
       "a light path needs OUTPUT with a number field (out%04d.bmp), .webp or .mp4: " + dir_ +
           "/a.bmp (see --help)"},
      {{"--circle", circle, dir_ + "/a%100d.bmp"}, ""},
      {{"--circle", circle, "--line", "0,0:1,1", f},
       "give one light path: --path, --line or --circle (see --help)"},
      {{"--path", path, "--path", path, f}, ""},
      {{"--light", "1,1", "--circle", circle, f},
       "--light and a light path exclude each other (see --help)"},
      {{"--source", f}, "--source writes one picture, not an animation (see --help)"},
      {{"--source", dir_ + "/a.webp"}, ""},
      {{"--frames", "5", f}, "--frames goes with --line or --circle (see --help)"},
      {{"--frames", "5", "--path", path, f}, ""},
      {{"--fps", "10", "--circle", circle, f}, "--fps goes with a .webp or .mp4 OUTPUT (see --help)"},
      {{"--line", "1,2:3", f},
       "--line takes two positions X1,Y1:X2,Y2 (whole numbers), not '1,2:3' (see --help)"},
      {{"--line", "1,2,3,4", f}, ""},
      {{"--line", "1,2:3,4x", f}, ""},
      {{"--line", "1000001,0:0,0", f}, ""},
      {{"--line", "+1,2:3,4", f}, ""},
      {{"--circle", "1,2", f},
       "--circle takes CX,CY,R: a centre and a radius, 0 or more (whole numbers), not '1,2' "
       "(see --help)"},
      {{"--circle", "1,2,-3", f}, ""},
      {{"--circle", "999999,0,2", f}, ""},
      {{"--circle", "0,-999999,2", f}, ""},
      {{"--circle", "1,+2,3", f}, ""},
      {{"--frames", "0", "--circle", circle, f},
       "--frames takes a whole number from 1 to 1000000, not '0' (see --help)"},
      {{"--frames", "1000001", "--circle", circle, f}, ""},
      {{"--fps", "0.5", dir_ + "/a.webp"},
       "--fps takes a number from 1 to 1000, not '0.5' (see --help)"},
      {{"--fps", "1000.5", dir_ + "/a.webp"}, ""},
      {{"--fps", "nan", dir_ + "/a.webp"}, ""},
      {{"--fps", "30fps", dir_ + "/a.webp"}, ""},
      {{"--fps", "0x1E", dir_ + "/a.webp"}, ""},
      {{"--fps", "+30", dir_ + "/a.webp"}, ""},
      {{"--fps", "1e1", dir_ + "/a.webp"}, ""},
      {{"--fps", "3.0.0", dir_ + "/a.webp"}, ""},
      {{"--fps", "", dir_ + "/a.webp"}, ""},
      {{"--path", "", f}, "--path takes a file name, not '' (see --help)"},
  };
  for (const auto& c : cases) {
    // For example, --frames 5 f%d.bmp is run as --frames 5 in.jpg f%d.bmp.
    const Args args = joined({c.args.begin(), c.args.end() - 1}, {picture_, c.args.back()});
    SCOPED_TRACE(trace_of(args));
    const RenderRun run = run_render(args);
    EXPECT_EQ(run.status, 2);
    // rfind from position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind("embossa-render: ", 0), 0u) << run.err;
    // The first newline is the last character, so the message is exactly one line. An empty text
    // would pass here, as npos equals 0 - 1 in size_t, and is caught by the prefix check above.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    if (!c.message.empty()) {
      EXPECT_EQ(run.err, "embossa-render: " + c.message + "\n");
    }
    EXPECT_EQ(names_in(dir_), (Args{"in.jpg", "light.path"}));
  }
}

// Help that was asked for is a success, and its text goes to standard output.
TEST_F(AnimationCli, HelpNamesTheAnimationOptions) {
  const RenderRun run = run_render({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--path FILE", "--line X1,Y1:X2,Y2", "--circle CX,CY,R",
                             "--frames N", "--fps F", "--overwrite", "out%04d.bmp", ".webp"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(run.out.find(option), std::string::npos);
  }
}

TEST_F(AnimationCli, LightPathFilesAreRefusedWithTheirFault) {
  const std::string missing = dir_ + "/missing.path";
  const std::string bad = path_file("1,2\n3;4\n");
  // Status 1 goes with a file that can't be read, status 2 with one that is read but malformed.
  // Line numbers in the message count from 1.
  const struct {
    std::string file;
    int status;
    std::string message;
  } cases[] = {
      {missing, 1, missing + ": can't read the light path: No such file or directory"},
      {dir_, 1, dir_ + ": can't read the light path: Is a directory"},
      {bad, 2, bad + ": line 2 is not two whole numbers X,Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Numbered files and a single animation file are both tried, to show that the path is read
    // before either kind of output is created.
    for (const std::string& out : {dir_ + "/f%d.bmp", dir_ + "/a.webp"}) {
      SCOPED_TRACE(out);
      const RenderRun run = run_render({"--path", c.file, picture_, out});
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(run.err, "embossa-render: " + c.message + "\n");
      EXPECT_EQ(names_in(dir_), (Args{"in.jpg", "light.path"}));
    }
  }
}

// An output file that exists (a dangling link counts) stops the run before
// any frame is written, unless --overwrite is given.
TEST_F(AnimationCli, KeepsExistingFilesUnlessOverwriteIsGiven) {
  const Bytes kept = {'k', 'e', 'p', 't'};
  const struct {
    const char* output;
    // f002.bmp is the last of the three frames: frames 0 and 1 are free, and the listing shows
    // that even they were not written, so the names are checked before rendering starts.
    const char* taken;
    bool link;
  } cases[] = {
      {"f%03d.bmp", "f002.bmp", false},
      {"f%03d.bmp", "f000.bmp", true},
      {"light.webp", "light.webp", false},
      {"light.webp", "light.webp", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.taken) + (c.link ? " (link)" : ""));
    const std::string taken = dir_ + "/" + c.taken;
    // The link points to a name that doesn't exist, so a check that follows links would take the
    // output for free.
    if (c.link)
      ASSERT_EQ(symlink((dir_ + "/nowhere").c_str(), taken.c_str()), 0);
    else
      write_file(taken, kept);
    const Args args = {"--line", "0,0:23,17", "--frames", "3", picture_, dir_ + "/" + c.output};
    RenderRun run = run_render(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "embossa-render: " + taken + " exists; --overwrite replaces it\n");
    Args expected = {"in.jpg", c.taken};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir_), expected);
    // A dangling link has no contents to compare; the listing above already shows that it is still
    // there.
    if (!c.link) {
      EXPECT_EQ(read_file(taken), kept);
    }

    run = run_render(joined({"--overwrite"}, args));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(read_file(taken), kept);
    // Leaves only in.jpg for the next case, including whatever a link may have led to. names_in
    // returns a finished list, so deleting while looping over it does not disturb the iteration.
    for (const std::string& name : names_in(dir_))
      if (name != "in.jpg") std::filesystem::remove(dir_ + "/" + name);
  }
}

// Frame 10's name is one character longer than the system allows: the run
// stops there and removes the ten frames it wrote before.
TEST_F(AnimationCli, AFailedFrameTakesBackTheFramesBeforeIt) {
  // With a limit of 255 characters, 250 + "9.bmp" is 255 and just fits, while 250 + "10.bmp" is
  // 256. Eleven frames, 0 to 10, make the last one fail.
  const std::string prefix(250, 'f');
  const std::string output = dir_ + "/" + prefix + "%d.bmp";
  const RenderRun run =
      run_render({"--line", "0,0:23,17", "--frames", "11", picture_, output});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "embossa-render: " + dir_ + "/" + prefix +
                         "10.bmp: can't create the file: File name too long\n");
  EXPECT_EQ(names_in(dir_), Args{"in.jpg"});
}

// The error names the first file that would be written, with its number filled in for a numbered
// output, and the listing shows that the missing folder was not created.
TEST_F(AnimationCli, OutputsInAMissingFolderAreReported) {
  const std::string none = dir_ + "/none";
  const struct {
    std::string output;
    std::string err;
  } cases[] = {
      {none + "/f%d.bmp", "embossa-render: " + none +
                              "/f0.bmp: can't create the file: No such file or directory\n"},
      {none + "/a.webp", "embossa-render: " + none +
                             "/a.webp: can't create the file: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const RenderRun run = run_render({"--line", "0,0:23,17", "--frames", "2", picture_, c.output});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(names_in(dir_), Args{"in.jpg"});
  }
}

// On a terminal the frame count is redrawn in place on one line, which ends
// with the run.
TEST_F(AnimationCli, ShowsProgressOnATerminal) {
  int terminal = -1, device = -1;
  ASSERT_EQ(openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
  const std::string out = dir_ + "/f%d.bmp";
  // Flushed before each switch of the descriptor, so that buffered text ends up on the side it was
  // written for.
  fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(device, STDERR_FILENO);
  // Nothing between the two dup2 calls may leave the test early, or standard error would stay on
  // the pseudo-terminal; the status is therefore only checked after it is restored. Nobody reads
  // the terminal during the run, so the output must fit in its buffer, which three frames keep
  // small.
  const int status = run_render_uncaptured({"--line", "0,0:23,17", "--frames", "3", picture_, out});
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(device);
  EXPECT_EQ(status, 0);
  // Without this the last read could wait for more output instead of ending the loop.
  fcntl(terminal, F_SETFL, O_NONBLOCK);
  std::string shown;
  char buffer[512];
  ssize_t got;
  while ((got = read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, got);
  close(terminal);
  EXPECT_EQ(shown.rfind("\r" + out + ": frame 1 of 3", 0), 0u) << shown;
  // The program ends the line with \n; the terminal's output processing turns that into \r\n. The
  // count is shown with the output pattern itself, %d included, not the name of the current frame.
  const std::string last = "\r" + out + ": frame 3 of 3\r\n";
  // ASSERT, because with a shorter text the unsigned subtraction below would wrap and substr would
  // throw.
  ASSERT_GE(shown.size(), last.size());
  EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << shown;
}

}  // namespace
