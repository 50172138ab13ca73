// The light follows the pointer while the left button is held; positions are
// kept from the window's bottom-left corner, as the renderer counts them.
// What each button does is a row of the mouse table, which the keys panel
// lists too.
#include "ui/pointer.h"

#include <array>

#include "ui/keys_panel.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"

static void move_light(int x, int y) {
  viewer.light_x = x;
  viewer.light_y = viewer.window_height - y;
}

static void hold_left(int down, int x, int y) {
  move_light(x, y);
  viewer.dragging = down ? 1 : 0;
  tk_post_redisplay();
}

struct MouseAction {
  int button;        // UiButton
  const char* name;  // the action as the keys panel shows it
  const char* does;
  // Runs on the button's press (down = 1) and release; null where the
  // toolkit acts itself (the menu attached to the right button).
  void (*run)(int down, int x, int y);
};

static constexpr std::array<MouseAction, 2> kMouseActions = {{
    {kUiButtonLeft, "Left button drag", "move the light", hold_left},
    {kUiButtonRight, "Right button", "open the menu", nullptr},
}};

// A press while the keys panel is shown only takes it down; the release of
// that click finds no drag to end.
void on_button(int button, int down, int x, int y) {
  if (down && dismiss_keys_panel()) return;
  for (const MouseAction& action : kMouseActions) {
    if (action.button != button || !action.run) continue;
    action.run(down, x, y);
    return;
  }
}

void on_drag(int x, int y) {
  move_light(x, y);
  tk_post_redisplay();
}

void list_mouse_actions(std::vector<PanelLine>* lines) {
  for (const MouseAction& action : kMouseActions) lines->push_back({action.name, action.does});
}
