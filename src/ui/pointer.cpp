// The light follows the pointer while the left button is held; positions are
// kept from the window's bottom-left corner, as the renderer counts them.
#include "ui/pointer.h"

#include "ui/toolkit.h"
#include "ui/viewer_state.h"

static void move_light(int x, int y) {
  viewer.light_x = x;
  viewer.light_y = viewer.window_height - y;
}

void on_button(int button, int down, int x, int y) {
  if (button != kUiButtonLeft) return;
  move_light(x, y);
  viewer.dragging = down ? 1 : 0;
  tk_post_redisplay();
}

void on_drag(int x, int y) {
  move_light(x, y);
  tk_post_redisplay();
}
