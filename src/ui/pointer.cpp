// The light follows the pointer while the left button is held; positions are
// kept from the window's bottom-left corner, as the renderer counts them.
// What each button does is a row of the mouse table, which the keys panel
// lists too.
#include "ui/pointer.h"

#include <array>

#include "ui/keys_panel.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"
#include "ui/zoom.h"

static void move_light(int x, int y) {
  viewer.light_x = x;
  viewer.light_y = viewer.window_height - y;
}

// The middle button's drag pans: where the pointer was last.
static int panning = 0;
static int pan_x = 0, pan_y = 0;

static void hold_middle(int down, int x, int y) {
  panning = down;
  pan_x = x;
  pan_y = y;
}

// A turn of the wheel zooms around the pointer, or with Shift changes the
// light's size.
static void turn_wheel(int steps, int x, int y) {
  if (tk_shift_held())
    command_step_light_size(steps);
  else
    command_zoom(steps, x, viewer.window_height - 1 - y);
}

static void wheel_up(int down, int x, int y) {
  if (down) turn_wheel(1, x, y);
}

static void wheel_down(int down, int x, int y) {
  if (down) turn_wheel(-1, x, y);
}

static void hold_left(int down, int x, int y) {
  move_light(x, y);
  viewer.dragging = down ? 1 : 0;
  tk_post_redisplay();
}

struct MouseAction {
  int button;        // UiButton
  const char* name;  // the action as the keys panel shows it; null: listed with the row before
  const char* does;
  // Runs on the button's press (down = 1) and release; null where the
  // toolkit acts itself (the menu attached to the right button).
  void (*run)(int down, int x, int y);
};

static constexpr std::array<MouseAction, 5> kMouseActions = {{
    {kUiButtonLeft, "Left button drag", "move the light", hold_left},
    {kUiButtonMiddle, "Middle button drag", "move the view", hold_middle},
    {kUiButtonWheelUp, "Wheel", "zoom around the pointer; with Shift, the light's size",
     wheel_up},
    {kUiButtonWheelDown, nullptr, nullptr, wheel_down},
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
  if (panning && !viewer.dragging) {
    command_pan_pixels(x - pan_x, pan_y - y);
    pan_x = x;
    pan_y = y;
    return;
  }
  move_light(x, y);
  tk_post_redisplay();
}

void list_mouse_actions(std::vector<PanelLine>* lines) {
  for (const MouseAction& action : kMouseActions)
    if (action.name) lines->push_back({action.name, action.does});
}
