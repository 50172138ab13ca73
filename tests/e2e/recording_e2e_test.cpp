// Recording a drag in the real window: R starts and stops it, and the files
// it writes hold, frame for frame, the relief at each recorded position, and
// the path that embossa-render --path replays to the same frames.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "e2e_harness.h"
#include "support/webp_frames.h"

using Recording = E2eTest;

namespace {

// The frames of an animated WebP as the screen would show them.
::testing::AssertionResult webp_pictures(const std::string& file, std::vector<ScreenPicture>* pictures) {
  DecodedAnimation decoded;
  if (!decode_webp_animation(file, &decoded))
    return ::testing::AssertionFailure() << file << " is no animated WebP";
  for (const DecodedFrame& frame : decoded.frames)
    pictures->push_back(picture_from_rgb_image(frame.rgb.data(), decoded.width, decoded.height));
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(Recording, FramesEqualTheReliefAtTheRecordedPositionsAndReplay) {
  // A small photo: the sample as a 200 x 150 screen would show it.
  ASSERT_TRUE(run_program({EMBOSSA_RENDER_BIN, "--fit", "200x198", "--source", "sample.jpg",
                           "small.bmp"},
                          dir_));
  ScreenPicture small;
  ASSERT_TRUE(read_bmp_picture(path("small.bmp"), &small));
  const int w = small.width, h = small.height;
  ASSERT_TRUE(open_viewer(dir_, {"small.bmp"}, "", "small.bmp - Embossa", w, h, &viewer_));
  ASSERT_TRUE(wait_for_picture(viewer_.window, small));

  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(wait_for_difference(viewer_.window, small, 0, h - 30, w, h));
  // The acknowledgement goes; frames are compared without it.
  ASSERT_TRUE(wait_for_picture(viewer_.window, small));

  struct Step {
    int x, y;  // window pixels from the top-left corner
  };
  const Step steps[] = {{60, 40}, {150, 100}, {20, 130}};
  std::vector<ScreenPicture> expected;
  std::string expected_path;
  for (const Step& step : steps) {
    SCOPED_TRACE("pointer at " + std::to_string(step.x) + ", " + std::to_string(step.y));
    const std::string light = std::to_string(step.x) + "," + std::to_string(h - step.y);
    ScreenPicture relief;
    ASSERT_TRUE(render({"--light", light}, &relief, "small.bmp"));
    ASSERT_FALSE(is_all_black(relief)) << "a black relief would prove nothing";
    if (&step == steps)
      ASSERT_TRUE(press_left(viewer_, step.x, step.y));
    else
      ASSERT_TRUE(move_pointer(viewer_, step.x, step.y));
    ASSERT_TRUE(wait_for_picture(viewer_.window, relief));
    expected.push_back(relief);
    expected_path += light + "\n";
  }
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(wait_for_file(path("capture100.path"), expected_path));

  std::vector<ScreenPicture> recorded;
  ASSERT_TRUE(webp_pictures(path("capture100.webp"), &recorded));
  ASSERT_EQ(recorded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_TRUE(pictures_equal(recorded[i], expected[i]));
  }

  ASSERT_TRUE(run_program({EMBOSSA_RENDER_BIN, "--path", "capture100.path", "small.bmp",
                           "replay.webp"},
                          dir_));
  std::vector<ScreenPicture> replayed;
  ASSERT_TRUE(webp_pictures(path("replay.webp"), &replayed));
  ASSERT_EQ(replayed.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("replayed frame " + std::to_string(i));
    EXPECT_TRUE(pictures_equal(replayed[i], expected[i]));
  }
}

// Escape while a recording runs: the recording is written before the viewer
// ends, under the next free number, and the console says so.
TEST_F(Recording, EscapeWritesTheRunningRecording) {
  ASSERT_TRUE(write_string(path("capture100.webp"), "keep"));
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(press_left(viewer_, 400, 100));
  ASSERT_TRUE(wait_for_difference(viewer_.window, sample_, 300, 50, 500, 150));
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(press_key(viewer_, "Escape"));
  ASSERT_TRUE(wait_for_exit(&viewer_.process, kWaitSeconds));
  EXPECT_TRUE(WIFEXITED(viewer_.process.status) && WEXITSTATUS(viewer_.process.status) == 0)
      << describe_status(viewer_.process.status);
  EXPECT_EQ(child_stdout(viewer_.process), "Recording saved as capture101.webp (1 frame)\n");
  EXPECT_EQ(read_string(path("capture100.webp")), "keep");
  EXPECT_EQ(read_string(path("capture101.path")),
            "400," + std::to_string(sample_.height - 100) + "\n");
  std::vector<ScreenPicture> recorded;
  EXPECT_TRUE(webp_pictures(path("capture101.webp"), &recorded));
  EXPECT_EQ(recorded.size(), 1u);
}
