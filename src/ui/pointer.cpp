// The light follows the pointer while the left button is held; positions are
// kept from the window's bottom-left corner, as the renderer counts them.
#include "ui/pointer.h"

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

// A turn of the wheel zooms around the pointer, or with Shift changes the
// light's size.
static void on_wheel(int steps, int x, int y) {
  if (tk_shift_held())
    command_step_light_size(steps);
  else
    command_zoom(steps, x, viewer.window_height - 1 - y);
}

void on_button(int button, int down, int x, int y) {
  if (button == kUiButtonWheelUp || button == kUiButtonWheelDown) {
    if (down) on_wheel(button == kUiButtonWheelUp ? 1 : -1, x, y);
    return;
  }
  if (button == kUiButtonMiddle) {
    panning = down;
    pan_x = x;
    pan_y = y;
    return;
  }
  if (button != kUiButtonLeft) return;
  move_light(x, y);
  viewer.dragging = down ? 1 : 0;
  tk_post_redisplay();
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
