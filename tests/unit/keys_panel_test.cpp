// The keys panel on the recording toolkit: H, ? and the Help menu show it,
// any key or click only takes it down, and it lists every row of the key,
// special key and mouse tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "support/toolkit_recorder.h"
#include "support/window_fixture.h"
#include "ui/keys.h"
#include "ui/keys_panel.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/pointer.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"

namespace {

class KeysPanel : public WindowFixture {};

// What a key or click could change besides the panel.
struct Observed {
  int glass_factor, light_map_on, transparency, ticker_mode, message_count, dragging;
  int light_x, light_y, key_counter, fullscreen, persist_image;

  bool operator==(const Observed& o) const {
    return glass_factor == o.glass_factor && light_map_on == o.light_map_on &&
           transparency == o.transparency && ticker_mode == o.ticker_mode &&
           message_count == o.message_count && dragging == o.dragging && light_x == o.light_x &&
           light_y == o.light_y && key_counter == o.key_counter && fullscreen == o.fullscreen &&
           persist_image == o.persist_image;
  }
};

Observed observe(const ViewerState& viewer) {
  return {viewer.glass_factor, viewer.light_map_on, viewer.transparency, viewer.ticker_mode,
          viewer.message_count, viewer.dragging,    viewer.light_x,      viewer.light_y,
          viewer.key_counter,   viewer.fullscreen,  viewer.persist_image};
}

void open_with_key(ViewerState& viewer, unsigned char key) { on_key(viewer, key, 0, 0); }

}  // namespace

TEST_F(KeysPanel, HQuestionMarkAndTheHelpMenuShowIt) {
  struct Case {
    const char* what;
    void (*open)(ViewerState& viewer);
  };
  const Case cases[] = {
      {"h", [](ViewerState& viewer) { open_with_key(viewer, 'h'); }},
      {"H", [](ViewerState& viewer) { open_with_key(viewer, 'H'); }},
      {"?", [](ViewerState& viewer) { open_with_key(viewer, '?'); }},
      {"the Help menu", [](ViewerState&) { ASSERT_EQ(choose_menu_entry({"Help...", "Keys and Mouse\tH"}), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int redisplays = recorded.redisplays;
    c.open(viewer);
    EXPECT_EQ(viewer.keys_panel, 1);
    EXPECT_GT(recorded.redisplays, redisplays);
    // The right button takes the panel down instead of opening the menu.
    EXPECT_EQ(recorded.attached_menu, 0);
    EXPECT_EQ(viewer.message_count, 0);
    ASSERT_TRUE(dismiss_keys_panel(viewer));
    EXPECT_NE(recorded.attached_menu, 0);
    EXPECT_EQ(recorded.attached_menu, viewer.main_menu);
  }
}

TEST_F(KeysPanel, AnyKeyOrClickOnlyTakesItDown) {
  struct Case {
    const char* what;
    void (*press)(ViewerState& viewer);
  };
  const Case cases[] = {
      {"g, a key with a command", [](ViewerState& viewer) { on_key(viewer, 'g', 0, 0); }},
      {"h again", [](ViewerState& viewer) { on_key(viewer, 'h', 0, 0); }},
      {"Escape", [](ViewerState& viewer) { on_key(viewer, 27, 0, 0); }},
      {"Enter", [](ViewerState& viewer) { on_key(viewer, 13, 0, 0); }},
      {"q, a key without a command", [](ViewerState& viewer) { on_key(viewer, 'q', 0, 0); }},
      {"F1", [](ViewerState& viewer) { on_special_key(viewer, kUiKeyF1, 0, 0); }},
      {"another special key", [](ViewerState& viewer) { on_special_key(viewer, kUiKeyOther, 0, 0); }},
      {"the left button", [](ViewerState& viewer) { on_button(viewer, kUiButtonLeft, 1, 100, 100); }},
      {"the middle button", [](ViewerState& viewer) { on_button(viewer, kUiButtonMiddle, 1, 100, 100); }},
      {"the right button", [](ViewerState& viewer) { on_button(viewer, kUiButtonRight, 1, 100, 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    on_key(viewer, '?', 0, 0);
    ASSERT_EQ(viewer.keys_panel, 1);
    const Observed before = observe(viewer);
    const int redisplays = recorded.redisplays;
    c.press(viewer);
    EXPECT_EQ(viewer.keys_panel, 0);
    EXPECT_TRUE(observe(viewer) == before) << "the key or click did more than take the panel down";
    EXPECT_GT(recorded.redisplays, redisplays) << "the picture under the panel is not redrawn";
    EXPECT_EQ(recorded.attached_menu, viewer.main_menu);
    EXPECT_FALSE(file_exists("capture100.jpeg"));
  }
  // The release of the click that took the panel down ends no drag.
  on_button(viewer, kUiButtonLeft, 0, 100, 100);
  EXPECT_EQ(viewer.dragging, 0);
  // With the panel down, keys and clicks work again.
  on_key(viewer, 'g', 0, 0);
  EXPECT_EQ(viewer.glass_factor, kGlassOn);
  on_button(viewer, kUiButtonLeft, 1, 100, 100);
  EXPECT_EQ(viewer.dragging, 1);
}

TEST_F(KeysPanel, ReleasesAndModifierKeysLeaveItUp) {
  on_key(viewer, 'h', 0, 0);
  on_button(viewer, kUiButtonLeft, 0, 10, 10);   // the release of a press made before
  on_button(viewer, kUiButtonRight, 0, 10, 10);  // after a menu choice, a release alone
  on_special_key(viewer, kUiKeyNone, 0, 0);      // the window hands modifiers in as none
  on_drag(viewer, 20, 20);
  EXPECT_EQ(viewer.keys_panel, 1);
  EXPECT_EQ(recorded.attached_menu, 0);
}

TEST_F(KeysPanel, AMenuRebuildWhileItIsUpKeepsTheRightButtonFree) {
  on_key(viewer, 'h', 0, 0);
  build_menus(viewer);
  EXPECT_EQ(recorded.attached_menu, 0);
  on_key(viewer, 'x', 0, 0);
  build_menus(viewer);
  EXPECT_NE(recorded.attached_menu, 0);
}

TEST_F(KeysPanel, ListsEveryRowWithWhatItDoes) {
  const std::vector<PanelLine> lines = keys_panel_lines();
  std::vector<std::string> names;
  std::set<std::string> unique;
  for (const PanelLine& line : lines) {
    SCOPED_TRACE(line.name ? line.name : "(no name)");
    ASSERT_NE(line.name, nullptr);
    ASSERT_NE(line.does, nullptr);
    EXPECT_STRNE(line.name, "");
    EXPECT_STRNE(line.does, "");
    EXPECT_TRUE(unique.insert(line.name).second) << "listed twice";
    names.push_back(line.name);
  }
  // The keys in the table's order, then the special keys, then the mouse.
  const std::vector<std::string> expected = {
      "Enter", "0 \u2013 9", "+", "-", "L", "[", "]", "G", "P", "N", "W", "( / )", "M", "F", "R", "D", "I", "Space",
      "H", "?", "< / >", "Escape", "F1", "PageUp / PageDown", "End", "Home", "Arrow keys",
      "Left button drag", "Middle button drag", "Wheel", "Right button"};
  EXPECT_EQ(names, expected);
}
