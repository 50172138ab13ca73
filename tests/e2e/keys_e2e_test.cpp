// Single-key commands typed into the real window: each changes what the next
// drag shows exactly as the matching embossa-render options do.
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_harness.h"

using Keys = E2eTest;

TEST_F(Keys, ChangeWhatADragShows) {
  struct Case {
    std::vector<std::string> keys;  // xdotool key names
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {{"l"}, {"--damping", "256"}},
      {{"l", "bracketright", "bracketright", "bracketleft"}, {"--damping", "288"}},
      // With the light map on the damping keys change nothing.
      {{"bracketleft", "bracketleft"}, {}},
      {{"g"}, {"--glass"}},
      {{"plus", "plus", "plus", "minus"}, {"--transparency", "10"}},
      {{"minus"}, {}},
      {{"4"}, {"--palette", "4"}},
      // Shifted letters are the same commands; 9 wraps round to palette 0.
      {{"L", "G", "plus", "7", "9"},
       {"--damping", "256", "--glass", "--transparency", "5", "--palette", "0"}},
      {{"l", "g", "plus", "5", "d"}, {}},
  };
  for (const Case& c : cases) {
    std::string trace = "keys:";
    for (const std::string& key : c.keys) trace += " " + key;
    SCOPED_TRACE(trace);
    ASSERT_TRUE(open_sample());
    for (const std::string& key : c.keys) ASSERT_TRUE(press_key(viewer_, key));
    ScreenPicture relief;
    // The acknowledgement covers the relief for its 2 s, then the relief
    // alone is drawn again.
    EXPECT_TRUE(press_and_expect(300, 200, c.options, &relief));
    ASSERT_TRUE(release_left(viewer_));
    close_viewer(&viewer_);
  }
}

TEST_F(Keys, PersistenceKeepsTheLastRelief) {
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(press_key(viewer_, "p"));
  // Nothing has been rendered yet: the relief is black.
  ScreenPicture black = sample_;
  black.rgb.assign(black.rgb.size(), 0);
  EXPECT_TRUE(wait_for_picture(viewer_.window, black));
  ScreenPicture relief;
  ASSERT_TRUE(press_and_expect(250, 350, {}, &relief));
  ASSERT_TRUE(release_left(viewer_));
  ScreenPicture after;
  ASSERT_TRUE(stable_screenshot(viewer_.window, &after));
  EXPECT_TRUE(pictures_equal(after, relief));
  ASSERT_TRUE(press_key(viewer_, "p"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
}

TEST_F(Keys, FullScreenShowsThePictureInTheBottomLeftCorner) {
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(press_key(viewer_, "f"));
  ASSERT_TRUE(wait_for_size(viewer_.window, 1600, 1200));
  // The light counts up from the bottom of the whole screen, which the
  // picture's top row doesn't reach.
  ScreenPicture relief;
  ASSERT_TRUE(render({"--window-height", "1200", "--light", "700,300"}, &relief));
  ScreenPicture expected;
  expected.width = 1600;
  expected.height = 1200;
  expected.rgb.assign(static_cast<size_t>(3) * 1600 * 1200, 0);
  for (int row = 0; row < relief.height; ++row)
    std::copy_n(&relief.rgb[static_cast<size_t>(3) * relief.width * row], 3 * relief.width,
                &expected.rgb[static_cast<size_t>(3) * 1600 * (1200 - relief.height + row)]);
  ASSERT_TRUE(press_left(viewer_, 700, 900));
  EXPECT_TRUE(wait_for_picture(viewer_.window, expected));
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(press_key(viewer_, "f"));
  EXPECT_TRUE(wait_for_size(viewer_.window, sample_.width, sample_.height));
}

TEST_F(Keys, EscapeEndsTheViewerWithStatusZero) {
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(press_key(viewer_, "Escape"));
  ASSERT_TRUE(wait_for_exit(&viewer_.process, kWaitSeconds)) << "still running after Escape";
  EXPECT_TRUE(WIFEXITED(viewer_.process.status) && WEXITSTATUS(viewer_.process.status) == 0)
      << describe_status(viewer_.process.status);
}
