// Single-key commands on the recording toolkit, in a temporary working
// directory (captures and palettes are looked up there).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "ui/viewer_state.h"
#include "support/expected_texts.h"
#include "support/window_fixture.h"
#include "support/test_files.h"
#include "support/toolkit_recorder.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/pointer.h"
#include "ui/toolkit.h"

namespace {

class Keys : public WindowFixture {
 protected:
  // The labels come from whichever help menu the viewer holds at the moment of the call, so after
  // a key that rebuilds the menus they are the new ones. The tests index them: 0 is General Info,
  // 1 About Embossa, 2 Help.
  std::vector<std::string> help_labels() const { return menu_labels(viewer.help_menu); }
};

}  // namespace

// Transparency moves by 5 within 0 to 100 and damping by 32 within 0 to 512, and a step at the end
// of its range still shows the value. The text is the share of the full range: 288 of 512 is
// 0.5625, shown as 0.56. With the light map on, the damping keys change nothing and show the
// reason instead.
TEST_F(Keys, BoundedStepsShowTheirValue) {
  struct Case {
    int transparency, damping, light_map_on;
    char key;
    int expect_transparency, expect_damping;
    const char* message;
  };
  const Case cases[] = {
      {100, 256, 1, '+', 100, 256, "Tranceparency: 1.00"},
      {95, 256, 1, '+', 100, 256, "Tranceparency: 1.00"},
      {50, 256, 1, '+', 55, 256, "Tranceparency: 0.55"},
      {0, 256, 1, '-', 0, 256, "Tranceparency: 0.00"},
      {5, 256, 1, '-', 0, 256, "Tranceparency: 0.00"},
      {0, 512, 0, ']', 0, 512, "Damping Factor: 1.00"},
      {0, 480, 0, ']', 0, 512, "Damping Factor: 1.00"},
      {0, 256, 0, ']', 0, 288, "Damping Factor: 0.56"},
      {0, 0, 0, '[', 0, 0, "Damping Factor: 0.00"},
      {0, 32, 0, '[', 0, 0, "Damping Factor: 0.00"},
      {0, 256, 0, '[', 0, 224, "Damping Factor: 0.44"},
      {0, 256, 1, '[', 0, 256, "Damping Factor can be varied only when Light Map is off"},
      {0, 256, 1, ']', 0, 256, "Damping Factor can be varied only when Light Map is off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " from " + std::to_string(c.transparency) + "/" +
                 std::to_string(c.damping));
    // All three settings are written before every press, so a row doesn't depend on the rows above
    // it.
    viewer.transparency = c.transparency;
    viewer.damping = c.damping;
    viewer.light_map_on = c.light_map_on;
    press_keys(std::string(1, c.key));
    EXPECT_EQ(viewer.transparency, c.expect_transparency);
    EXPECT_EQ(viewer.damping, c.expect_damping);
    EXPECT_EQ(overlay_text(), c.message);
  }
}

// Twenty steps of 5 make exactly 100, with no rounding left over because the value is a whole
// number. The 21st press changes nothing but still counts as a message.
TEST_F(Keys, TwentyPlusesFromZeroReachOneHundredExactly) {
  press_keys(std::string(20, '+'));
  EXPECT_EQ(viewer.transparency, 100);
  press_keys("+");
  EXPECT_EQ(viewer.transparency, 100);
  EXPECT_EQ(overlay_text(), "Tranceparency: 1.00");
  EXPECT_EQ(viewer.message_count, 21);
}

TEST_F(Keys, DampingKeysWorkOnceTheLightMapIsOff) {
  press_keys("[");
  EXPECT_EQ(viewer.damping, 256);
  press_keys("l");
  EXPECT_EQ(overlay_text(), "Light map disabled");
  // The refused press above left damping at 256, so three steps of 32 give 160, and 160 of 512 is
  // 0.3125, shown as 0.31.
  press_keys("[[[");
  EXPECT_EQ(viewer.damping, 160);
  EXPECT_EQ(overlay_text(), "Damping Factor: 0.31");
}

TEST_F(Keys, SwitchesInEitherCaseAndTheirMessages) {
  struct Case {
    char key;
    const char* message;
    int ViewerState::*field;
    int value_after;
  };
  // The rows share one viewer and run in order, each pair switching a setting and then switching
  // it back. A row moved or taken out changes what the next one starts from: the second g gives
  // glass factor 1 only because the first gave 2.
  const Case cases[] = {
      {'g', "Glassy mode ON", &ViewerState::glass_factor, 2},
      {'G', "Glassy mode OFF", &ViewerState::glass_factor, 1},
      {'l', "Light map disabled", &ViewerState::light_map_on, 0},
      {'L', "Light map enabled", &ViewerState::light_map_on, 1},
      {'P', "Image persists", &ViewerState::persist_image, 1},
      {'p', "Image does not persist", &ViewerState::persist_image, 0},
      {'f', "Full Screen turned ON", &ViewerState::fullscreen, 1},
      {'F', "Full Screen turned OFF", &ViewerState::fullscreen, 0},
      {'n', "Normal-lit mode ON", &ViewerState::normal_lit, 1},
      {'N', "Normal-lit mode OFF", &ViewerState::normal_lit, 0},
      {'W', "White light", &ViewerState::white_light, 1},
      {'w', "Light through the palette", &ViewerState::white_light, 0},
      {')', "Light height 80", &ViewerState::light_height, 80},
      {'(', "Light height 64", &ViewerState::light_height, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    press_keys(std::string(1, c.key));
    EXPECT_EQ(overlay_text(), c.message);
    EXPECT_EQ(viewer.*c.field, c.value_after);
  }
}

TEST_F(Keys, FullScreenTwiceGivesThePictureSizeBack) {
  press_keys("f");
  EXPECT_EQ(recorded.full_screen_calls, 1);
  // Going to full screen asks for no window size. Only the way back does, and it asks for the 4 x
  // 3 of the fixture's picture.
  EXPECT_TRUE(recorded.reshapes.empty());
  press_keys("f");
  const std::vector<std::pair<int, int>> picture_size = {{4, 3}};
  EXPECT_EQ(recorded.reshapes, picture_size);  // not the 640 x 480 it had
}

TEST_F(Keys, KeysWithoutCommandShowNothingButEnterTheRingAndRebuild) {
  const std::string keys = {'q', 1, static_cast<char>(200), 'Z'};
  for (char key : keys) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(key)));
    const int menu_before = recorded.attached_menu;
    const int created_before = recorded.menus_created;
    press_keys(std::string(1, key));
    EXPECT_EQ(viewer.message_count, 0);
    // The counter has already moved past the key just stored, so its slot is one back. Adding 3
    // modulo 4 does that without going negative: after the first key the counter is 1 and the slot
    // is (1 + 3) % 4 = 0. The cast matters for key 200, which is negative where char is signed.
    EXPECT_EQ(viewer.recent_keys[(viewer.key_counter + 3) % 4], static_cast<unsigned char>(key));
    // Even a key without a command has the menus built anew, which creates 8 of them, and the
    // right button then gets a different one.
    EXPECT_EQ(recorded.menus_created, created_before + 8);
    EXPECT_NE(recorded.attached_menu, menu_before);
  }
  EXPECT_EQ(viewer.key_counter, 4);
}

TEST_F(Keys, KeyRingWrapsAfter256KeysWithoutASeam) {
  press_keys("abc");
  const std::array<std::uint8_t, 4> first = {'a', 'b', 'c', 0};
  EXPECT_EQ(viewer.recent_keys, first);
  EXPECT_EQ(viewer.key_counter, 3);
  press_keys(std::string(252, 'q'));  // 255 keys so far
  press_keys("wx");
  // 3 + 252 + 2 keys make 257, and the counter starts again from 0 after 256, which leaves 1. As
  // 256 is a multiple of the 4 slots, the key after the wrap lands in the slot that follows the
  // last one used.
  EXPECT_EQ(viewer.key_counter, 1);
  // The 256th key went into slot 3 and the 257th into slot 0.
  const std::array<std::uint8_t, 4> wrapped = {'x', 'q', 'q', 'w'};
  EXPECT_EQ(viewer.recent_keys, wrapped);
}

TEST_F(Keys, F1TogglesHelpWithoutRingOrRebuild) {
  const int created = recorded.menus_created;
  on_special_key(viewer, kUiKeyF1, 0, 0);
  EXPECT_EQ(viewer.ticker_mode, kTickerHelp);
  EXPECT_EQ(std::string(viewer.ticker_text.data()),
            "          Online Help not available. Sorry. Please read the documentation "
            "accompanying the source distribution. R starts and stops recording a drag.");
  EXPECT_EQ(viewer.key_counter, 0);
  EXPECT_EQ(recorded.menus_created, created);
  // F1 doesn't pass through the path that stores a key and rebuilds the menus, so the label still
  // offers to turn on the help that is already running.
  EXPECT_EQ(help_labels()[2], "Help On\tF1");  // stale until the next rebuild
  on_special_key(viewer, kUiKeyF1, 0, 0);
  EXPECT_EQ(viewer.ticker_mode, kTickerOff);
}

TEST_F(Keys, OtherSpecialKeysDoNothing) {
  // The window hands in kUiKeyNone for the toolkit's special keys that ui
  // does not know, and any code ui does not know is ignored alike.
  for (int key : {static_cast<int>(kUiKeyNone), kUiKeyDown + 1, -1, 112}) {
    SCOPED_TRACE(key);
    on_special_key(viewer, key, 0, 0);
    EXPECT_EQ(viewer.ticker_mode, kTickerOff);
    EXPECT_EQ(viewer.message_count, 0);
    EXPECT_EQ(viewer.key_counter, 0);
  }
  // Checked once after the loop, since neither the redraws nor the timers may grow for a single
  // one of these keys.
  EXPECT_EQ(recorded.redisplays, 0);
  EXPECT_TRUE(recorded.timers.empty());
}

TEST_F(Keys, InformationTickerShowsTheSizesOfThisMoment) {
  press_keys("i");
  EXPECT_EQ(viewer.ticker_mode, kTickerInfo);
  EXPECT_EQ(std::string(viewer.ticker_text.data()), kWindowFixtureInfo);
  // A label names what the next press will do, so it reads Off while the ticker runs.
  EXPECT_EQ(help_labels()[0], "General Info Off\tI");
  press_keys("I");
  EXPECT_EQ(viewer.ticker_mode, kTickerOff);
  EXPECT_EQ(overlay_text(), "");
  EXPECT_EQ(help_labels()[0], "General Info On\tI");
}

TEST_F(Keys, SpaceTogglesTheAboutBannerAndIReplacesIt) {
  press_keys(" ");
  EXPECT_EQ(viewer.ticker_mode, kTickerAbout);
  const std::string banner = viewer.ticker_text.data();
  EXPECT_EQ(banner.substr(0, 11), "          E");  // ten spaces, then the text
  EXPECT_NE(banner.find("Embossa"), std::string::npos);
  EXPECT_EQ(help_labels()[1], "About Embossa Off\t<space>");
  // There is one ticker mode, so starting the information text ends the banner without a second
  // press of space, and the banner's label goes back to On.
  press_keys("i");
  EXPECT_EQ(viewer.ticker_mode, kTickerInfo);
  EXPECT_EQ(help_labels()[1], "About Embossa On\t<space>");
}

TEST_F(Keys, DigitsLoadThePaletteOfTheirNumber) {
  // The digits look for palettes in the working directory, which is the test's own temporary one,
  // so the source tree's palettes have to be copied there first.
  std::filesystem::copy(EMBOSSA_SOURCE_DIR "/palette", "palette");
  struct Case {
    char key;
    const char* message;
  };
  const Case cases[] = {
      {'3', "Palette loaded 3"}, {'8', "Palette loaded 8"}, {'9', "Palette loaded 0"},
      {'0', "Palette loaded 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    press_keys(std::string(1, c.key));
    EXPECT_EQ(overlay_text(), c.message);
  }
}

TEST_F(Keys, DigitsWithoutPaletteFilesShowMinusOne) {
  // No palette directory here: every load falls back to the grey ramp.
  for (char key : std::string("0379")) {
    SCOPED_TRACE(std::string(1, key));
    press_keys(std::string(1, key));
    EXPECT_EQ(overlay_text(), "Palette loaded -1");
  }
}

TEST_F(Keys, DefaultsKeyResetsAllButQualityAndFullScreen) {
  change_every_setting();
  press_keys("D");
  EXPECT_EQ(overlay_text(), kDefaultsLoaded);
  expect_defaults_restored();
  // The labels offer the opposite of the present state. Window Mode in the first row therefore
  // means that full screen is still on after the reset, while the others show their settings back
  // at the defaults.
  const std::vector<std::string> toggles = {"Window Mode\tF", "Image Persistance On\tP",
                                            "Glass Mode On\tG", "Light Map Disable\tL",
                                            "Start Recording\tR", "Normal-Lit Mode On\tN",
                                            "White Light\tW"};
  EXPECT_EQ(menu_labels(viewer.toggles_menu), toggles);
}

// M writes the three maps of the level shown under the capture numbers,
// beside the captures, and takes the next number the second time.
TEST_F(Keys, MSavesTheMapsBesideTheCaptures) {
  press_keys("m");
  EXPECT_EQ(overlay_text(), "Maps saved as capture100_n.png, _h.png, _ao.png");
  press_keys("M");
  EXPECT_EQ(overlay_text(), "Maps saved as capture101_n.png, _h.png, _ao.png");
  for (const char* name : {"capture100_n.png", "capture100_h.png", "capture100_ao.png",
                           "capture101_ao.png"})
    EXPECT_TRUE(file_exists(name)) << name;
  // Map files don't use up numbers for captures: after maps 100 and 101 the first JPEG is still
  // number 100.
  press_keys("\r");
  EXPECT_EQ(overlay_text(), "Image Captured as capture100.jpeg");
}

TEST_F(Keys, EnterCapturesUnderTheNextFreeNumber) {
  press_keys("\r");
  EXPECT_EQ(overlay_text(), "Image Captured as capture100.jpeg");
  press_keys("\r");
  EXPECT_EQ(overlay_text(), "Image Captured as capture101.jpeg");
  EXPECT_TRUE(file_exists("capture100.jpeg"));
  EXPECT_TRUE(file_exists("capture101.jpeg"));
}

// A capture that can't be written says which file and why, and the viewer
// goes on.
TEST_F(Keys, EnterSaysWhyACaptureFailed) {
  // The temporary directory is the working directory and still empty, so rmdir succeeds, and no
  // file can be created there afterwards. A file written earlier in this test would make the rmdir
  // fail.
  ASSERT_EQ(rmdir(dir_.path.c_str()), 0);
  press_keys("\r");
  EXPECT_EQ(overlay_text(), kCaptureFailedNoFolder);
  press_keys("+");
  EXPECT_EQ(overlay_text(), "Tranceparency: 0.05");
}

TEST_F(Keys, EscapeEndsWithStatusZero) {
  // Escape ends the process, so the key is pressed in the child process that EXPECT_EXIT starts,
  // and the other tests can go on.
  EXPECT_EXIT(press_keys("\x1b"), ::testing::ExitedWithCode(0), "");
}

// Two states driven side by side keep apart: nothing of the interaction is
// kept outside the state it is given (the middle button's pan included).
TEST(ViewerStates, TwoStatesKeepApart) {
  ViewerState a, b;
  reset_recorder(a);
  // Both states call the same toolkit, so the differences checked below can come only from the
  // states themselves.
  b.toolkit = a.toolkit;
  for (ViewerState* s : {&a, &b}) {
    ASSERT_TRUE(allocate_picture(4, 3, 3, &s->picture.source, nullptr));
    s->window_width = 640;
    s->window_height = 480;
  }
  on_key(a, 'g', 0, 0);
  on_key(b, '+', 0, 0);
  // The press starts a pan in a, and the drag then goes to b. If panning were kept outside the
  // state, b's drag would pan and its light would stay where it was.
  on_button(a, kUiButtonMiddle, 1, 10, 10);
  on_drag(b, 30, 40);
  EXPECT_EQ(a.glass_factor, kGlassOn);
  EXPECT_EQ(b.glass_factor, kGlassOff);
  EXPECT_EQ(a.transparency, 0);
  EXPECT_EQ(b.transparency, 5);
  EXPECT_EQ(a.pointer.panning, 1);
  EXPECT_EQ(b.pointer.panning, 0);
  EXPECT_EQ(b.light_x, 30);  // b's drag moved its light, not a view
  // Pointer rows count down from the top and light_y up from the bottom, so row 40 of a 480 high
  // window is 440.
  EXPECT_EQ(b.light_y, 480 - 40);
  EXPECT_EQ(a.recent_keys[0], 'g');
  EXPECT_EQ(b.recent_keys[0], '+');
}
