// What the view shows of the record's picture, and a frame's inputs; the
// record's start-up values are the member initialisers in viewer_state.h.
#include "ui/viewer_state.h"

// Division rounding down, for window pixels left of or below the picture.
static int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int level_x(const ViewerState& state, int window_x) {
  return state.view_x + floor_div(window_x, state.view_magnify);
}

int level_y(const ViewerState& state, int window_y) {
  return state.view_y + floor_div(window_y, state.view_magnify);
}

PixelBox level_box_in_window(const ViewerState& state, const PixelBox& b) {
  const int m = state.view_magnify;
  return {(b.x0 - state.view_x) * m, (b.y0 - state.view_y) * m, (b.x1 + 1 - state.view_x) * m - 1,
          (b.y1 + 1 - state.view_y) * m - 1};
}

PixelBox visible_level_box(const ViewerState& state) {
  PixelBox b = {state.view_x, state.view_y, level_x(state, state.window_width - 1),
                level_y(state, state.window_height - 1)};
  if (b.x1 > picture_width(state) - 1) b.x1 = picture_width(state) - 1;
  if (b.y1 > picture_height(state) - 1) b.y1 = picture_height(state) - 1;
  return b;
}

// The light at the level's pixel under the pointer. Rows above the window's
// top are never shaded, as in a window as high as the rows it shows: at the
// opening view that is the window's own height.
FrameInputs frame_inputs(const ViewerState& state) {
  FrameInputs in;
  in.shading.light_x = level_x(state, state.light_x);
  in.shading.light_y = level_y(state, state.light_y);
  in.shading.window_height = level_y(state, state.window_height - 1) + 1;
  in.shading.light_size = state.light_size;
  in.shading.light_map = state.light_map_on;
  in.shading.glass = state.glass_factor;
  in.shading.damping = state.damping;
  in.shading.transparency = state.transparency;
  in.shading.normal_lit = state.normal_lit;
  in.shading.light_height = state.light_height;
  in.shading.white_light = state.white_light;
  in.palette = state.picture.palette;
  return in;
}
