// The quick start from a folder of the user's own: tools/run.sh finds the
// picture from there, opens the viewer there, and a capture lands there.
#include <sys/stat.h>

#include <string>

#include "e2e_harness.h"

using QuickStart = E2eTest;

TEST_F(QuickStart, RunScriptOpensThePictureWhereItIsRunAndCapturesLandThere) {
  if (std::string(EMBOSSA_BUILD_DIR) != EMBOSSA_SOURCE_DIR "/build")
    GTEST_SKIP() << "tools/run.sh builds in build/, and these tests were built elsewhere";
  const std::string work = path("my pictures");
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  ASSERT_TRUE(write_string(work + "/photo.jpg", read_string(path("sample.jpg"))));
  viewer_.program = "bash";
  // The script checks the packages and the build before the viewer starts.
  viewer_.start_seconds = 100;
  ASSERT_TRUE(open_viewer(work, {EMBOSSA_SOURCE_DIR "/tools/run.sh", "photo.jpg"}, "",
                          "photo.jpg - Embossa", sample_.width, sample_.height, &viewer_));
  EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
  EXPECT_EQ(child_stderr(viewer_.process), "") << "the palettes were not found";

  ASSERT_TRUE(press_key(viewer_, "Return"));
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  while (!file_exists(work + "/capture100.jpeg") && Clock::now() < deadline) pause_ms(20);
  EXPECT_TRUE(file_exists(work + "/capture100.jpeg")) << "no capture in the user's folder";
}
