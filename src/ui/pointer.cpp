// The light follows the pointer while the left button is held; positions are
// kept from the window's bottom-left corner, as the renderer counts them.
// What each button does is a row of the mouse table, which the keys panel
// lists too.
#include "ui/pointer.h"

#include <array>

#include "ui/keys_panel.h"
#include "ui/menus.h"
#include "ui/zoom.h"

static void move_light(ViewerState& s, int x, int y) {
  s.light_x = x;
  s.light_y = s.window_height - y;
}

// The middle button's drag pans from where the pointer was last.
static void hold_middle(ViewerState& s, int down, int x, int y) {
  s.pointer.panning = down;
  s.pointer.pan_x = x;
  s.pointer.pan_y = y;
}

// A turn of the wheel zooms around the pointer, or with Shift changes the
// light's size.
static void turn_wheel(ViewerState& s, int steps, int x, int y) {
  if (s.toolkit->shift_held())
    command_step_light_size(s, steps);
  else
    command_zoom(s, steps, x, s.window_height - 1 - y);
}

static void wheel_up(ViewerState& s, int down, int x, int y) {
  if (down) turn_wheel(s, 1, x, y);
}

static void wheel_down(ViewerState& s, int down, int x, int y) {
  if (down) turn_wheel(s, -1, x, y);
}

static void hold_left(ViewerState& s, int down, int x, int y) {
  move_light(s, x, y);
  s.dragging = down ? 1 : 0;
  s.toolkit->post_redisplay();
}

struct MouseAction {
  int button;        // UiButton
  const char* name;  // the action as the keys panel shows it; null: listed with the row before
  const char* does;
  // Runs on the button's press (down = 1) and release; null where the
  // toolkit acts itself (the menu attached to the right button).
  void (*run)(ViewerState& s, int down, int x, int y);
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
void on_button(ViewerState& s, int button, int down, int x, int y) {
  if (down && dismiss_keys_panel(s)) return;
  for (const MouseAction& action : kMouseActions) {
    if (action.button != button || !action.run) continue;
    action.run(s, down, x, y);
    return;
  }
}

void on_drag(ViewerState& s, int x, int y) {
  PointerState& p = s.pointer;
  if (p.panning && !s.dragging) {
    command_pan_pixels(s, x - p.pan_x, p.pan_y - y);
    p.pan_x = x;
    p.pan_y = y;
    return;
  }
  move_light(s, x, y);
  s.toolkit->post_redisplay();
}

void list_mouse_actions(std::vector<PanelLine>* lines) {
  for (const MouseAction& action : kMouseActions)
    if (action.name) lines->push_back({action.name, action.does});
}
