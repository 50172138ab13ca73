// Recording a drag in the real window: R starts and stops it, and the files
// it saves in the background hold, frame for frame of their steady
// timeline, the relief at each recorded position: within H.264's error for
// MP4 (read back with ffmpeg, which the tests alone use), exactly for
// lossless WebP, which embossa-render --path replays to the same frames.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "e2e_menus.h"
#include "support/webp_frames.h"

using Recording = E2eTest;

namespace {

// The recording's frame rate by default.
constexpr int kFps = 30;
constexpr int kOutputFormatEntry = 9;  // in the main menu

// The frames of an animated WebP as the screen shows them during each of
// count steady frames: libwebp's encoder merges equal frames that follow each
// other into one that lasts longer.
::testing::AssertionResult webp_pictures(const std::string& file, int count,
                                         std::vector<ScreenPicture>* pictures) {
  DecodedAnimation decoded;
  if (!decode_webp_animation(file, &decoded))
    return ::testing::AssertionFailure() << file << " is no animated WebP";
  size_t shown = 0;
  for (int i = 0; i < count; ++i) {
    // The middle of frame i, clear of the whole milliseconds frames start at.
    const long long at_ms = (2000LL * i + 1000) / (2 * kFps);
    while (shown + 1 < decoded.frames.size() && decoded.frames[shown].end_ms <= at_ms) ++shown;
    pictures->push_back(picture_from_rgb_image(decoded.frames[shown].rgb.data(), decoded.width,
                                               decoded.height));
  }
  return ::testing::AssertionSuccess();
}

// The raw frames ffmpeg gives for file in 4:2:0 YUV, the video's own
// form: H.264's error is measured there, since 4:2:0 keeps a colour per
// four pixels and the relief's sharp colour edges would otherwise count.
// A picture file comes out as the viewer's encoder takes it in: padded to
// even sides with black, in the same limited-range BT.601 colours.
::testing::AssertionResult yuv_frames(const std::string& file,
                                      std::vector<std::vector<std::uint8_t>>* frames,
                                      int width, int height) {
  const int padded_width = width + width % 2, padded_height = height + height % 2;
  const std::string command = "ffmpeg -v error -i '" + file +
                              "' -vf pad=" + std::to_string(padded_width) + ":" +
                              std::to_string(padded_height) +
                              " -f rawvideo -pix_fmt yuv420p - 2>/dev/null";
  std::FILE* in = popen(command.c_str(), "r");
  if (!in) return ::testing::AssertionFailure() << "ffmpeg can't be run";
  std::vector<std::uint8_t> frame(static_cast<size_t>(padded_width) * padded_height * 3 / 2);
  while (std::fread(frame.data(), 1, frame.size(), in) == frame.size()) frames->push_back(frame);
  if (pclose(in) != 0) return ::testing::AssertionFailure() << "ffmpeg can't decode " << file;
  return ::testing::AssertionSuccess();
}

// H.264 at the recordings' quality keeps these sharp-edged frames at 39.7
// to 42 dB of the relief, depending on where a frame falls in the drag's
// sequence; the relief with the light a few pixels away is at 42 to 46 dB
// of it, and with the light at another of the drag's places at 15 dB. The
// bound sits below the encoder's spread and far above a wrong frame.
constexpr double kMp4LeastPsnr = 38.0;

// Peak signal-to-noise ratio of a against b, in decibels.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    squares += d * d;
  }
  if (squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * a.size() / squares);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

class RecordedDrag : public Recording {
 protected:
  // Opens the sample as a 200 x 150 screen shows it, records a drag
  // through three places and returns the path file's lines.
  void record_drag(bool webp, std::vector<std::string>* path) {
    ASSERT_TRUE(run_program({EMBOSSA_RENDER_BIN, "--fit", "200x198", "--source", "sample.jpg",
                             "small.bmp"},
                            dir_));
    ASSERT_TRUE(read_bmp_picture(this->path("small.bmp"), &small_));
    const int w = small_.width, h = small_.height;
    ASSERT_TRUE(open_viewer(dir_, {"small.bmp"}, "", "small.bmp - Embossa", w, h, &viewer_));
    ASSERT_TRUE(wait_for_picture(viewer_.window, small_));
    // Output Format, then its last entry: Record as WebP.
    if (webp) {
      ASSERT_TRUE(choose_from_menu(viewer_.window, {kOutputFormatEntry, 3}));
    }
    ASSERT_TRUE(press_key(viewer_, "r"));
    const int points[][2] = {{60, 40}, {150, 100}, {20, 130}};
    for (const auto& p : points) {
      if (&p == &points[0]) {
        ASSERT_TRUE(press_left(viewer_, p[0], p[1]));
      } else {
        ASSERT_TRUE(move_pointer(viewer_, p[0], p[1]));
      }
      pause_ms(300);
    }
    ASSERT_TRUE(release_left(viewer_));
    ASSERT_TRUE(press_key(viewer_, "r"));
    ASSERT_TRUE(wait_for_saved_recording(this->path("capture100.path")));
    *path = lines_of(read_string(this->path("capture100.path")));
    // Three places held about 0.3 s each, at 30 frames a second.
    EXPECT_GE(path->size(), 20u);
    EXPECT_LE(path->size(), 60u);
  }

  // The relief embossa-render writes with the light at each place, once a
  // place.
  void expected_frames(const std::vector<std::string>& path, std::vector<ScreenPicture>* frames) {
    std::map<std::string, ScreenPicture> rendered;
    for (const std::string& light : path) {
      if (!rendered.count(light)) {
        ASSERT_TRUE(render({"--light", light}, &rendered[light], "small.bmp"));
      }
      frames->push_back(rendered[light]);
    }
  }

  // The same in 4:2:0 YUV, from files embossa-render writes.
  void expected_yuv(const std::vector<std::string>& path,
                    std::vector<std::vector<std::uint8_t>>* frames) {
    std::map<std::string, std::vector<std::uint8_t>> converted;
    for (const std::string& light : path) {
      if (!converted.count(light)) {
        const std::string file = "lit" + std::to_string(converted.size()) + ".bmp";
        ASSERT_TRUE(run_program({EMBOSSA_RENDER_BIN, "--light", light, "small.bmp", file}, dir_));
        std::vector<std::vector<std::uint8_t>> one;
        ASSERT_TRUE(yuv_frames(this->path(file), &one, small_.width, small_.height));
        ASSERT_EQ(one.size(), 1u);
        converted[light] = one[0];
      }
      frames->push_back(converted[light]);
    }
  }

  ScreenPicture small_;
};

TEST_F(RecordedDrag, Mp4FramesAreTheReliefAtEveryRecordedPosition) {
  std::vector<std::string> path;
  ASSERT_NO_FATAL_FAILURE(record_drag(false, &path));
  std::vector<std::vector<std::uint8_t>> expected;
  ASSERT_NO_FATAL_FAILURE(expected_yuv(path, &expected));
  std::vector<std::vector<std::uint8_t>> recorded;
  ASSERT_TRUE(yuv_frames(this->path("capture100.mp4"), &recorded, small_.width, small_.height));
  ASSERT_EQ(recorded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i) + " lit at " + path[i]);
    EXPECT_GE(psnr(recorded[i], expected[i]), kMp4LeastPsnr);
  }
}

TEST_F(RecordedDrag, LosslessWebpFramesAreExactAndReplay) {
  std::vector<std::string> path;
  ASSERT_NO_FATAL_FAILURE(record_drag(true, &path));
  std::vector<ScreenPicture> expected;
  ASSERT_NO_FATAL_FAILURE(expected_frames(path, &expected));
  std::vector<ScreenPicture> recorded;
  ASSERT_TRUE(webp_pictures(this->path("capture100.webp"), static_cast<int>(path.size()), &recorded));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_TRUE(pictures_equal(recorded[i], expected[i]));
  }
  ASSERT_TRUE(run_program({EMBOSSA_RENDER_BIN, "--path", "capture100.path", "small.bmp",
                           "replay.webp"},
                          dir_));
  std::vector<ScreenPicture> replayed;
  ASSERT_TRUE(webp_pictures(this->path("replay.webp"), static_cast<int>(path.size()), &replayed));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("replayed frame " + std::to_string(i));
    EXPECT_TRUE(pictures_equal(replayed[i], expected[i]));
  }
}

// Escape while a recording runs: the recording is saved before the viewer
// ends, under the next free number, and the console says so.
TEST_F(Recording, EscapeSavesTheRunningRecording) {
  ASSERT_TRUE(write_string(path("capture100.mp4"), "keep"));
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(press_left(viewer_, 400, 100));
  ASSERT_TRUE(wait_for_difference(viewer_.window, sample_, 300, 50, 500, 150));
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(press_key(viewer_, "Escape"));
  ASSERT_TRUE(wait_for_exit(&viewer_.process, kWaitSeconds));
  EXPECT_TRUE(WIFEXITED(viewer_.process.status) && WEXITSTATUS(viewer_.process.status) == 0)
      << describe_status(viewer_.process.status);
  const std::string said = child_stdout(viewer_.process);
  EXPECT_EQ(said.rfind("Recording saved as capture101.mp4 (", 0), 0u) << said;
  EXPECT_EQ(read_string(path("capture100.mp4")), "keep");
  const std::vector<std::string> lines = lines_of(read_string(path("capture101.path")));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "400," + std::to_string(sample_.height - 100));
  std::vector<std::vector<std::uint8_t>> recorded;
  EXPECT_TRUE(yuv_frames(path("capture101.mp4"), &recorded, sample_.width, sample_.height));
  EXPECT_EQ(recorded.size(), lines.size());
}

// While a recording runs, a red dot and the time recorded stay in the
// window's top-left corner, long after "Recording started" has gone; when
// it stops, the picture is whole again.
TEST_F(Recording, TheMarkStaysUntilTheRecordingStops) {
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(wait_for_difference(viewer_.window, sample_, 0, 0, 80, 32));
  pause_ms(2600);
  ScreenPicture shown;
  ASSERT_TRUE(take_screenshot(viewer_.window, &shown));
  int red = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const std::uint8_t* p = &shown.rgb[(static_cast<size_t>(y) * shown.width + x) * 3];
      red += p[0] > 200 && p[1] < 80 && p[2] < 80;
    }
  EXPECT_GT(red, 20) << "no red dot in the corner";
  EXPECT_GT(count_differences(shown, sample_, 0, 0, 80, 32), 0);
  ASSERT_TRUE(press_key(viewer_, "r"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
}
