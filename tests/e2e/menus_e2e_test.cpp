// The right-button pop-up menu, clicked through as a user does: its entries
// change what the next drag shows exactly as the matching embossa-render
// options do, and Quit ends the viewer.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "e2e_harness.h"

using Menu = E2eTest;

// Entries counted from 0 in the main menu and its submenus.
constexpr int kDefaultsEntry = 2;
constexpr int kCyclePaletteEntry = 5;
constexpr int kTogglesEntry = 6;
constexpr int kTransparencyEntry = 7;
constexpr int kDampingEntry = 8;
constexpr int kQuitEntry = 12;
constexpr int kPersistenceToggle = 1;
constexpr int kGlassToggle = 2;
constexpr int kLightMapToggle = 3;
constexpr int kNormalLitToggle = 5;
constexpr int kWhiteLightToggle = 6;
constexpr int kIncrease = 0;
constexpr int kDecrease = 1;

TEST_F(Menu, EntriesChangeWhatADragShows) {
  using Path = std::vector<int>;
  struct Case {
    const char* name;
    std::vector<Path> choices;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"glass", {{kTogglesEntry, kGlassToggle}}, {"--glass"}},
      {"damping",
       {{kTogglesEntry, kLightMapToggle}, {kDampingEntry, kIncrease},
        {kDampingEntry, kIncrease}, {kDampingEntry, kDecrease}},
       {"--damping", "288"}},
      {"damping refused with the light map on", {{kDampingEntry, kDecrease}}, {}},
      {"normal-lit", {{kTogglesEntry, kNormalLitToggle}}, {"--normal-lit"}},
      {"normal-lit under a white light, half transparent",
       {{kTogglesEntry, kNormalLitToggle}, {kTogglesEntry, kWhiteLightToggle},
        {kTransparencyEntry, kIncrease}},
       {"--normal-lit", "--white-light", "--transparency", "5"}},
      {"transparency",
       {{kTransparencyEntry, kIncrease}, {kTransparencyEntry, kIncrease}},
       {"--transparency", "10"}},
      // Start-up loaded palette 0, so the cycle goes on with 1, then 2.
      {"cycle palette", {{kCyclePaletteEntry}, {kCyclePaletteEntry}}, {"--palette", "2"}},
      {"back to defaults",
       {{kTogglesEntry, kGlassToggle}, {kTransparencyEntry, kIncrease}, {kCyclePaletteEntry},
        {kDefaultsEntry}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(open_sample());
    for (const Path& choice : c.choices) ASSERT_TRUE(choose_from_menu(viewer_.window, choice));
    ScreenPicture relief;
    EXPECT_TRUE(press_and_expect(500, 250, c.options, &relief));
    ASSERT_TRUE(release_left(viewer_));
    close_viewer(&viewer_);
  }
}

TEST_F(Menu, PersistenceToggleKeepsTheReliefAfterTheDrag) {
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(choose_from_menu(viewer_.window, {kTogglesEntry, kPersistenceToggle}));
  ScreenPicture relief;
  ASSERT_TRUE(press_and_expect(500, 250, {}, &relief));
  ASSERT_TRUE(release_left(viewer_));
  ScreenPicture after;
  ASSERT_TRUE(stable_screenshot(viewer_.window, &after));
  EXPECT_TRUE(pictures_equal(after, relief));
  // The entry's label has turned: the same entry now turns persistence off.
  ASSERT_TRUE(choose_from_menu(viewer_.window, {kTogglesEntry, kPersistenceToggle}));
  EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
}

TEST_F(Menu, QuitEndsTheViewerWithStatusZero) {
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(choose_from_menu(viewer_.window, {kQuitEntry}));
  ASSERT_TRUE(wait_for_exit(&viewer_.process, kWaitSeconds)) << "still running after Quit";
  EXPECT_TRUE(WIFEXITED(viewer_.process.status) && WEXITSTATUS(viewer_.process.status) == 0)
      << describe_status(viewer_.process.status);
}
