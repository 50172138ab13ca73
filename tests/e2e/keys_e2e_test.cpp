// Single-key commands typed into the real window: each changes what the next
// drag shows exactly as the matching embossa-render options do.
#include <sys/wait.h>

#include <algorithm>
#include <cstddef>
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

// Pixels of the picture with exactly this colour.
static int count_colour(const ScreenPicture& picture, int r, int g, int b) {
  int count = 0;
  for (std::size_t at = 0; at + 2 < picture.rgb.size(); at += 3)
    count += picture.rgb[at] == r && picture.rgb[at + 1] == g && picture.rgb[at + 2] == b;
  return count;
}

// The keys panel over most of the window: its dark ground, and the keys'
// names and their descriptions in their own colours, which the sample
// picture does not hold.
static ::testing::AssertionResult shows_keys_panel(const ViewerWindow& viewer) {
  ScreenPicture shown;
  if (!stable_screenshot(viewer.window, &shown))
    return ::testing::AssertionFailure() << "no steady picture";
  const int ground = count_colour(shown, 24, 24, 28);
  const int names = count_colour(shown, 255, 210, 90);
  const int descriptions = count_colour(shown, 235, 235, 235);
  if (ground > shown.width * shown.height / 4 && names > 200 && descriptions > 1000)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ground " << ground << ", name " << names
                                       << " and description pixels " << descriptions;
}

// Main menu entry of the Help submenu, and its Keys and Mouse entry.
constexpr int kHelpEntry = 11;
constexpr int kKeysAndMouseEntry = 3;

// H, ? and the Help menu show the panel; a key, a left click or a right
// click takes it down and does nothing else: the picture is exactly as
// before, no menu opens and no setting changed.
TEST_F(Keys, KeysPanelShowsUntilAKeyOrClickTakesItDown) {
  ASSERT_TRUE(open_sample());
  const int w = sample_.width, h = sample_.height;
  struct Case {
    const char* what;
    std::string key;      // xdotool key name that shows it, or "" for the menu
    std::string dismiss;  // xdotool key name, or "click 1" / "click 3"
  };
  const Case cases[] = {
      {"h, then g", "h", "g"},
      {"?, then Escape", "question", "Escape"},
      // Shift reaches the window before the plus: neither changes anything.
      {"h, then plus", "h", "plus"},
      {"the menu, then a left click", "", "click 1"},
      {"H, then a right click", "H", "click 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.key.empty())
      ASSERT_TRUE(choose_from_menu(viewer_.window, {kHelpEntry, kKeysAndMouseEntry}));
    else
      ASSERT_TRUE(press_key(viewer_, c.key));
    ASSERT_TRUE(wait_for_difference(viewer_.window, sample_, w / 3, h / 3, 2 * w / 3, 2 * h / 3));
    EXPECT_TRUE(shows_keys_panel(viewer_));
    if (c.dismiss.rfind("click ", 0) == 0)
      ASSERT_TRUE(pointer_then(viewer_.window, w / 2 + 7, h / 2 + 5, {"click", c.dismiss.substr(6)}));
    else
      ASSERT_TRUE(press_key(viewer_, c.dismiss));
    EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
    EXPECT_TRUE(visible_windows("freeglut menu").empty()) << "the click opened the menu";
    ASSERT_TRUE(has_ended(viewer_.process) == false) << "the key did more than take the panel down";
  }
  // No setting changed on the way: a drag shows the default relief.
  ScreenPicture relief;
  EXPECT_TRUE(press_and_expect(300, 200, {}, &relief));
  ASSERT_TRUE(release_left(viewer_));
}

TEST_F(Keys, EscapeEndsTheViewerWithStatusZero) {
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(press_key(viewer_, "Escape"));
  ASSERT_TRUE(wait_for_exit(&viewer_.process, kWaitSeconds)) << "still running after Escape";
  EXPECT_TRUE(WIFEXITED(viewer_.process.status) && WEXITSTATUS(viewer_.process.status) == 0)
      << describe_status(viewer_.process.status);
}
