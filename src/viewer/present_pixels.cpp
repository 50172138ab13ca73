// The draw-pixels path; it keeps nothing between frames.
#include "viewer/present_pixels.h"

#include <GL/freeglut.h>

#include "ui/viewer_state.h"
#include "viewer/overlay.h"
#include "viewer/panel_view.h"
#include "viewer/textures.h"

// A window larger than the picture is cleared first: the overlay or the keys
// panel may have reached past the picture in an earlier frame, and nothing
// else would erase it there.
void present_pixels(const Picture& shown) {
  if (viewer.window_width > shown.width || viewer.window_height > shown.height)
    glClear(GL_COLOR_BUFFER_BIT);
  glRasterPos2i(0, 0);
  glDrawPixels(shown.width, shown.height, GL_RGB, GL_UNSIGNED_BYTE, shown.pixels.get());
  draw_overlay(window_box());
  draw_mark(window_box());
  draw_keys_panel();
  glutSwapBuffers();
}
