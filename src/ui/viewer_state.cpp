// The viewer's single state record; its start-up values are the member
// initialisers in viewer_state.h.
#include "ui/viewer_state.h"

ViewerState viewer;

bool operator==(const FrameInputs& a, const FrameInputs& b) {
  return a.shading == b.shading && a.palette == b.palette;
}

FrameInputs frame_inputs(const ViewerState& state) {
  FrameInputs in;
  in.shading.light_x = state.light_x;
  in.shading.light_y = state.light_y;
  in.shading.window_height = state.window_height;
  in.shading.light_map = state.light_map_on;
  in.shading.glass = state.glass_factor;
  in.shading.damping = state.damping;
  in.shading.transparency = state.transparency;
  in.palette = state.picture.palette;
  return in;
}
