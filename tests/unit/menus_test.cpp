// The pop-up menu tree and its handlers on the recording toolkit: entries are
// chosen through the recorded tree, the way a user reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/viewer_state.h"
#include "support/expected_texts.h"
#include "support/window_fixture.h"
#include "support/test_files.h"
#include "support/toolkit_recorder.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/toolkit.h"

namespace {

using Labels = std::vector<std::string>;

// Adds nothing to WindowFixture; the name just groups the tests. They work on the shared viewer
// and recorded objects, and a menu tree is expected to stand once set-up is done, as TreeAtStart
// reads it without building one.
class MenuTree : public WindowFixture {};


// Starts from the attached menu, so it needs one to be attached and finds entries of the top level
// only. The entry must be the whole label, tab and key included. Deeper menus are reached through
// a handle in viewer instead.
Labels labels_under(const std::string& entry) {
  return menu_labels(submenu_of(recorded.attached_menu, entry));
}

// The path runs from a top-level label down to the entry chosen and can't be empty, as back()
// names the entry on failure. A failed ASSERT here leaves this helper only; the calling test goes
// on.
void choose(const std::vector<std::string>& path) {
  ASSERT_EQ(choose_menu_entry(path), 1) << path.back();
}

}  // namespace

// Labels are compared whole and in order, so a changed spelling, key hint or position in the menus
// has to be changed here as well.
TEST_F(MenuTree, TreeAtStart) {
  const Labels top = {"Embossa",
                      "----------",
                      "Back to defaults\tD",
                      "Capture Image\t<Enter>",
                      "Save Maps\tM",
                      "Cycle Palette\t<0-9>",
                      "Toggle Parameters",
                      "Tranceparency",
                      "Bump Damping Factor",
                      "Output Format",
                      "View",
                      "Help...",
                      "Quit"};
  EXPECT_EQ(menu_labels(recorded.attached_menu), top);
  EXPECT_EQ(recorded.attached_menu, viewer.main_menu);
  EXPECT_EQ(labels_under("Toggle Parameters"),
            (Labels{"Fullscreen Mode\tF", "Image Persistance On\tP", "Glass Mode On\tG",
                    "Light Map Disable\tL", "Start Recording\tR", "Normal-Lit Mode On\tN", "White Light\tW"}));
  EXPECT_EQ(labels_under("Tranceparency"), (Labels{"Increase\t+", "Decrease\t-"}));
  EXPECT_EQ(labels_under("Bump Damping Factor"), (Labels{"Increase\t]", "Decrease\t["}));
  EXPECT_EQ(labels_under("Output Format"), (Labels{"JPEG output quality", "Change to BMP",
                                                    "Change to PNG", "Record as WebP"}));
  // This menu lies two levels down, so it is looked up from viewer.format_menu rather than with
  // labels_under.
  EXPECT_EQ(menu_labels(submenu_of(viewer.format_menu, "JPEG output quality")),
            (Labels{"Increase by 10%", "Decrease by 10%"}));
  EXPECT_EQ(labels_under("Help..."),
            (Labels{"General Info On\tI", "About Embossa On\t<space>", "Help On\tF1",
                    "Keys and Mouse\tH"}));
  // The main menu, the five submenus read with labels_under and the JPEG quality menu make seven;
  // the eighth is counted without its entries being compared. Other tests rely on this total when
  // they expect a rebuild to add 8.
  EXPECT_EQ(recorded.menus.size(), 8u);
}

TEST_F(MenuTree, ToggleLabelsFollowTheState) {
  struct Case {
    // The values go straight into the viewer's fields. glass_factor is 1 with glass mode off and 2
    // with it on, unlike its neighbours, which are 0 or 1.
    int fullscreen, persist_image, glass_factor, light_map_on, recording;
    Labels labels;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 0,
       {"Fullscreen Mode\tF", "Image Persistance On\tP", "Glass Mode On\tG",
        "Light Map Disable\tL", "Start Recording\tR", "Normal-Lit Mode On\tN", "White Light\tW"}},
      {1, 1, 2, 0, 1,
       {"Window Mode\tF", "Image Persistance Off\tP", "Glass Mode Off\tG",
        "Light Map Enable\tL", "Stop Recording\tR", "Normal-Lit Mode On\tN", "White Light\tW"}},
      {1, 0, 2, 1, 0,
       {"Window Mode\tF", "Image Persistance On\tP", "Glass Mode Off\tG",
        "Light Map Disable\tL", "Start Recording\tR", "Normal-Lit Mode On\tN", "White Light\tW"}},
  };
  // A label names what choosing it would do, not the present state: with fullscreen at 1 the entry
  // reads "Window Mode". Labels are fixed when the tree is built, so the fields are set first and
  // build_menus called after them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels[0] + " " + c.labels[2]);
    viewer.fullscreen = c.fullscreen;
    viewer.persist_image = c.persist_image;
    viewer.glass_factor = c.glass_factor;
    viewer.light_map_on = c.light_map_on;
    viewer.recording = c.recording;
    build_menus(viewer);
    EXPECT_EQ(labels_under("Toggle Parameters"), c.labels);
  }
}

TEST_F(MenuTree, HelpLabelsFollowTheTickerMode) {
  // Indexed by ticker mode: row 0 has no ticker running, and rows 1 to 3 have the info, about and
  // help tickers. The mode is a single value, so no row has more than one "Off" label.
  const Labels cases[] = {
      {"General Info On\tI", "About Embossa On\t<space>", "Help On\tF1", "Keys and Mouse\tH"},
      {"General Info Off\tI", "About Embossa On\t<space>", "Help On\tF1", "Keys and Mouse\tH"},
      {"General Info On\tI", "About Embossa Off\t<space>", "Help On\tF1", "Keys and Mouse\tH"},
      {"General Info On\tI", "About Embossa On\t<space>", "Help Off\tF1", "Keys and Mouse\tH"},
  };
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    viewer.ticker_mode = mode;
    build_menus(viewer);
    EXPECT_EQ(labels_under("Help..."), cases[mode]);
  }
}

// freeglut ends the program when a menu changes while one is open, and keys
// typed over an open menu still arrive: their commands run, and the menus
// are rebuilt once it has closed, with the labels of that moment.
TEST_F(MenuTree, KeysTypedOverAnOpenMenuRebuildItOnceItCloses) {
  const int created = recorded.menus_created;
  // Makes the recorder report an open menu, which is what holds the rebuild back below.
  recorded.menu_open = 1;
  press_keys("gh");
  EXPECT_EQ(viewer.glass_factor, kGlassOn);
  EXPECT_EQ(viewer.keys_panel, 1);
  EXPECT_EQ(recorded.menus_created, created);
  // Two commands ran, but one flag stands for both: the tree is built from the state at closing
  // time, so how many changes came before doesn't matter.
  EXPECT_EQ(viewer.menus_stale, 1);
  build_stale_menus(viewer);  // still open: it waits
  EXPECT_EQ(recorded.menus_created, created);
  recorded.menu_open = 0;
  build_stale_menus(viewer);
  EXPECT_EQ(viewer.menus_stale, 0);
  // Eight more menus is one rebuild of the tree, not one for each key typed.
  EXPECT_EQ(recorded.menus_created, created + 8);
  // Read through the viewer's own handle because nothing is attached now, so labels_under would
  // have no tree to start from.
  EXPECT_EQ(menu_labels(viewer.toggles_menu).at(2), "Glass Mode Off\tG");
  EXPECT_EQ(recorded.attached_menu, 0);  // the keys panel is shown
}

TEST_F(MenuTree, RebuildReplacesTheWholeTreeTopLevelFirst) {
  const int old_main = viewer.main_menu;
  // Menus may have been destroyed before this point, so the new ones are counted from here and the
  // first of them is found at this index.
  const std::size_t destroyed_before = recorded.destroyed_menus.size();
  build_menus(viewer);
  ASSERT_EQ(recorded.destroyed_menus.size(), destroyed_before + 8);
  EXPECT_EQ(recorded.destroyed_menus[destroyed_before], old_main);
  // recorded.menus holds the live menus: still eight after eight were destroyed, so a rebuild
  // leaves none of the old tree behind.
  EXPECT_EQ(recorded.menus.size(), 8u);
  EXPECT_EQ(recorded.attached_menu, viewer.main_menu);
}

TEST_F(MenuTree, OutputFormatSwitchesItsEntries) {
  // The recording format's entry comes last, whatever the capture format.
  const Labels jpeg_entries = {"JPEG output quality", "Change to BMP", "Change to PNG",
                               "Record as WebP"};
  // The current format is left out of its own list, and the quality submenu is offered for JPEG
  // alone.
  const Labels bmp_entries = {"Change to JPEG", "Change to PNG", "Record as WebP"};
  const Labels png_entries = {"Change to JPEG", "Change to BMP", "Record as WebP"};
  struct Step {
    const char* label;
    const char* message;
    int format;
    const Labels* entries_after;
  };
  // The six steps make each possible switch between the three formats once. Their order matters: a
  // step's label must be in the menu left by the step before, so "Change to BMP" can't follow
  // itself.
  const Step steps[] = {
      {"Change to BMP", "Output format is BMP", kCaptureBmp, &bmp_entries},
      {"Change to PNG", "Output format is PNG", kCapturePng, &png_entries},
      {"Change to BMP", "Output format is BMP", kCaptureBmp, &bmp_entries},
      {"Change to JPEG", "Output format is JPEG", kCaptureJpeg, &jpeg_entries},
      {"Change to PNG", "Output format is PNG", kCapturePng, &png_entries},
      {"Change to JPEG", "Output format is JPEG", kCaptureJpeg, &jpeg_entries},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    choose({"Output Format", step.label});
    EXPECT_EQ(overlay_text(), step.message);
    EXPECT_EQ(viewer.capture_format, step.format);
    EXPECT_EQ(labels_under("Output Format"), *step.entries_after);
    // Built also while unreachable, so the handle always names a live menu.
    EXPECT_EQ(recorded.menus.count(viewer.quality_menu), 1u);
    // Switching formats leaves the quality at its starting 90, even after a stay in BMP or PNG.
    EXPECT_EQ(viewer.jpeg_quality, 90);
  }
}

// Numbers run separately for each extension: the PNG and BMP captures start at 100 although
// capture100.jpeg exists, and the second PNG becomes capture101.png.
TEST_F(MenuTree, CaptureAnnouncesTheFileOfEachFormat) {
  struct Case {
    const char* change;  // empty: the format at start
    const char* message;
    const char* file;
    // The first bytes the file must have, so that a file of the right name but in the wrong format
    // fails.
    std::string starts_with;
  };
  const Case cases[] = {
      {"", "Image Captured as capture100.jpeg", "capture100.jpeg", "\xFF\xD8"},
      {"Change to PNG", "Image Captured as capture100.png", "capture100.png", "\x89PNG"},
      {"Change to BMP", "Image Captured as capture100.bmp", "capture100.bmp", "BM"},
      {"Change to PNG", "Image Captured as capture101.png", "capture101.png", "\x89PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    if (*c.change) choose({"Output Format", c.change});
    choose({"Capture Image\t<Enter>"});
    EXPECT_EQ(overlay_text(), c.message);
    EXPECT_EQ(read_string(c.file).substr(0, c.starts_with.size()), c.starts_with);
  }
}

TEST_F(MenuTree, QualityStepsByTenWithinBounds) {
  const int created = recorded.menus_created;
  const std::vector<std::string> increase = {"Output Format", "JPEG output quality",
                                             "Increase by 10%"};
  const std::vector<std::string> decrease = {"Output Format", "JPEG output quality",
                                             "Decrease by 10%"};
  // From 90 one step reaches 100, and a second is held there. Ten steps down then give exactly 0,
  // and an eleventh stays at 0. The message is shown at the bounds too.
  choose(increase);
  EXPECT_EQ(overlay_text(), "JPEG Quality: 100");
  choose(increase);
  EXPECT_EQ(viewer.jpeg_quality, 100);
  EXPECT_EQ(overlay_text(), "JPEG Quality: 100");
  for (int i = 0; i < 10; ++i) choose(decrease);
  EXPECT_EQ(viewer.jpeg_quality, 0);
  choose(decrease);
  EXPECT_EQ(viewer.jpeg_quality, 0);
  EXPECT_EQ(overlay_text(), "JPEG Quality: 0");
  EXPECT_EQ(recorded.menus_created, created);  // these labels never change
}

// Neither entry has a command of its own, yet choosing one still replaces the eight menus, with no
// message and no redraw.
TEST_F(MenuTree, TitleAndSeparatorOnlyRebuild) {
  for (const char* label : {"Embossa", "----------"}) {
    SCOPED_TRACE(label);
    const int created = recorded.menus_created;
    choose({label});
    EXPECT_EQ(recorded.menus_created, created + 8);
    EXPECT_EQ(viewer.message_count, 0);
    EXPECT_EQ(recorded.redisplays, 0);
  }
}

TEST_F(MenuTree, ToggleChoicesSwapTheirLabels) {
  struct Case {
    const char* label;
    const char* message;
    const char* label_after;
  };
  // The cases share one viewer and come in pairs, on and back. The second label of a pair exists
  // only because the first choice rebuilt the menu, so the rows can't be reordered freely.
  const Case cases[] = {
      {"Glass Mode On\tG", "Glassy mode ON", "Glass Mode Off\tG"},
      {"Glass Mode Off\tG", "Glassy mode OFF", "Glass Mode On\tG"},
      {"Fullscreen Mode\tF", "Full Screen turned ON", "Window Mode\tF"},
      {"Window Mode\tF", "Full Screen turned OFF", "Fullscreen Mode\tF"},
      {"Image Persistance On\tP", "Image persistance on", "Image Persistance Off\tP"},
      {"Image Persistance Off\tP", "Image persistance off", "Image Persistance On\tP"},
      {"Light Map Disable\tL", "Light map disabled", "Light Map Enable\tL"},
      {"Light Map Enable\tL", "Light map enabled", "Light Map Disable\tL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    choose({"Toggle Parameters", c.label});
    EXPECT_EQ(overlay_text(), c.message);
    const Labels after = labels_under("Toggle Parameters");
    EXPECT_NE(std::find(after.begin(), after.end(), c.label_after), after.end());
  }
  // Two full-screen choices make one full-screen call: going back to a window is done by the
  // single reshape checked next.
  EXPECT_EQ(recorded.full_screen_calls, 1);
  EXPECT_EQ(recorded.reshapes, (std::vector<std::pair<int, int>>{{4, 3}}));
}

TEST_F(MenuTree, DampingEntriesRefuseWhileTheLightMapIsOn) {
  const int created = recorded.menus_created;
  for (const char* label : {"Increase\t]", "Decrease\t["}) {
    SCOPED_TRACE(label);
    choose({"Bump Damping Factor", label});
    EXPECT_EQ(overlay_text(), "Damping Factor can be varied only when Light Map is off");
    EXPECT_EQ(viewer.damping, 256);
  }
  on_menu(viewer, kMenuDamping, 7);  // the refusal answers any value
  // Two refused entries and the direct call make three messages.
  EXPECT_EQ(viewer.message_count, 3);
  // Set directly rather than through the toggle entry, which would rebuild the tree and upset the
  // count of created menus at the end.
  viewer.light_map_on = 0;
  choose({"Bump Damping Factor", "Increase\t]"});
  EXPECT_EQ(overlay_text(), "Damping Factor: 0.56");
  for (int i = 0; i < 10; ++i) choose({"Bump Damping Factor", "Decrease\t["});
  EXPECT_EQ(viewer.damping, 0);
  EXPECT_EQ(overlay_text(), "Damping Factor: 0.00");
  EXPECT_EQ(recorded.menus_created, created);
}

TEST_F(MenuTree, TransparencyEntriesStepByFive) {
  const int created = recorded.menus_created;
  // From 0 up to 0.05, back to 0, then once more, where the value is held at 0 instead of going
  // negative.
  choose({"Tranceparency", "Increase\t+"});
  EXPECT_EQ(overlay_text(), "Tranceparency: 0.05");
  choose({"Tranceparency", "Decrease\t-"});
  choose({"Tranceparency", "Decrease\t-"});
  EXPECT_EQ(viewer.transparency, 0);
  EXPECT_EQ(overlay_text(), "Tranceparency: 0.00");
  EXPECT_EQ(recorded.menus_created, created);
}

TEST_F(MenuTree, BackToDefaultsKeepsFullScreenAndShowsResetLabels) {
  change_every_setting();
  // Brings the labels into line with the changed settings first, so the reset labels below must
  // come from the reset itself.
  build_menus(viewer);
  choose({"Back to defaults\tD"});
  EXPECT_EQ(overlay_text(), kDefaultsLoaded);
  expect_defaults_restored();
  // "Window Mode" shows that full screen is still on, while the other toggles are back at their
  // starting labels.
  EXPECT_EQ(labels_under("Toggle Parameters"),
            (Labels{"Window Mode\tF", "Image Persistance On\tP", "Glass Mode On\tG",
                    "Light Map Disable\tL", "Start Recording\tR", "Normal-Lit Mode On\tN", "White Light\tW"}));
  EXPECT_EQ(labels_under("Output Format"), (Labels{"JPEG output quality", "Change to BMP",
                                                    "Change to PNG", "Record as WebP"}));
}

TEST_F(MenuTree, CaptureAndCyclePaletteEntries) {
  choose({"Capture Image\t<Enter>"});
  EXPECT_EQ(overlay_text(), "Image Captured as capture100.jpeg");
  EXPECT_TRUE(file_exists("capture100.jpeg"));
  choose({"Cycle Palette\t<0-9>"});  // no palette directory here
  EXPECT_EQ(overlay_text(), "Palette loaded -1");
}

TEST_F(MenuTree, CyclePaletteStepsOnFromTheLastLoad) {
  // Copied into the working directory, under the relative name the viewer loads from; without it
  // the load reports -1, as in the test above.
  std::filesystem::copy(EMBOSSA_SOURCE_DIR "/palette", "palette");
  // The key sets where the cycle goes on from: 7 is followed by 8, and 8 wraps round to 0.
  press_keys("7");
  choose({"Cycle Palette\t<0-9>"});
  EXPECT_EQ(overlay_text(), "Palette loaded 8");
  choose({"Cycle Palette\t<0-9>"});
  EXPECT_EQ(overlay_text(), "Palette loaded 0");
  choose({"Back to defaults\tD"});  // loads palette 0 again
  choose({"Cycle Palette\t<0-9>"});
  EXPECT_EQ(overlay_text(), "Palette loaded 1");
}

TEST_F(MenuTree, HiddenMessageAfterItsKeys) {
  // The keys have to come before the entry is chosen, as the choice is when they are looked at.
  press_keys("embo");
  choose({"Help...", "General Info On\tI"});
  EXPECT_EQ(viewer.ticker_mode, kTickerInfo);
  const std::string text = viewer.ticker_text.data();
  EXPECT_EQ(text.size(), 77u);
  EXPECT_EQ(text.substr(0, 10), std::string(10, ' '));
  EXPECT_NE(text.find("Embossa"), std::string::npos);
  // isprint is undefined for negative values, which a plain char can hold, hence the cast.
  for (char c : text) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(c))) << c;
  EXPECT_EQ(labels_under("Help...")[0], "General Info Off\tI");
  // The trigger still matches, but the entry stops the running ticker.
  choose({"Help...", "General Info Off\tI"});
  EXPECT_EQ(viewer.ticker_mode, kTickerOff);
}

TEST_F(MenuTree, TriggerLooksAtTheFourMostRecentKeysOnly) {
  const std::string info = kWindowFixtureInfo;
  struct Case {
    const char* keys;
    bool hidden;
  };
  // The cases share one key history. After "emb", the "o" of "obme" completes the trigger for a
  // moment, but "bme" pushes it out before the entry is chosen. "emboq" ends in "mboq", and
  // "qqembo" shows that earlier keys don't spoil a match.
  const Case cases[] = {
      {"", false}, {"emb", false}, {"obme", false}, {"emboq", false}, {"qqembo", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    press_keys(c.keys);
    choose({"Help...", "General Info On\tI"});
    const std::string text = viewer.ticker_text.data();
    if (c.hidden)
      EXPECT_EQ(text.size(), 77u);
    else
      EXPECT_EQ(text, info);
    // The entry is a toggle, so the ticker is stopped here for the next case to find "General Info
    // On" again.
    choose({"Help...", "General Info Off\tI"});
    EXPECT_EQ(viewer.ticker_mode, kTickerOff);
  }
}

TEST_F(MenuTree, HelpEntryStaysStaleAfterF1AndStopsTheTicker) {
  on_special_key(viewer, kUiKeyF1, 0, 0);
  EXPECT_EQ(viewer.ticker_mode, kTickerHelp);
  EXPECT_EQ(labels_under("Help...")[2], "Help On\tF1");
  // F1 started the ticker without a rebuild, so the label still says "On". The handler goes by the
  // running mode, not the label, and so stops the ticker. The label read at the end is fresh
  // because a menu choice does rebuild.
  choose({"Help...", "Help On\tF1"});
  EXPECT_EQ(viewer.ticker_mode, kTickerOff);
  EXPECT_EQ(overlay_text(), "");
  choose({"Help...", "About Embossa On\t<space>"});
  EXPECT_EQ(viewer.ticker_mode, kTickerAbout);
  EXPECT_EQ(labels_under("Help...")[1], "About Embossa Off\t<space>");
}

TEST_F(MenuTree, TimersNeverTouchTheMenus) {
  // freeglut ends the program when a menu changes while one is open, which a
  // timer can't know: messages and tickers must leave the tree alone.
  const int created = recorded.menus_created;
  press_keys("i");
  choose({"Help...", "About Embossa On\t<space>"});
  choose({"Toggle Parameters", "Glass Mode On\tG"});
  const int after_commands = recorded.menus_created;
  // Shows that these commands do rebuild the menus, so the unchanged count after the clock has run
  // means something.
  EXPECT_GT(after_commands, created);
  // Lets the timers left by the tickers and messages above come due.
  advance_clock(10000);
  EXPECT_EQ(recorded.menus_created, after_commands);
  EXPECT_EQ(recorded.menu_faults, 0);
}

TEST_F(MenuTree, QuitEndsWithStatusZero) {
  // The entry ends the process, so the death test runs it in a child process and checks the exit
  // status there.
  EXPECT_EXIT(choose_menu_entry({"Quit"}), ::testing::ExitedWithCode(0), "");
}
