// The draw-pixels path; it keeps nothing between frames.
#include "viewer/present_pixels.h"

#include <GL/freeglut.h>

#include "viewer/overlay.h"
#include "viewer/panel_view.h"
#include "render/pixel_boxes.h"
#include "viewer/textures.h"

// A window larger than the picture is cleared first: the overlay or the keys
// panel may have reached past the picture in an earlier frame, and nothing
// else would erase it there. The view's part of the picture is drawn,
// magnified; the unpack row length makes GL step over whole picture rows.
void present_pixels(const ViewerState& s, const Picture& shown) {
  const PixelBox part = visible_level_box(s);
  const PixelBox at = level_box_in_window(s, part);
  if (s.window_width > at.x1 + 1 || s.window_height > at.y1 + 1)
    glClear(GL_COLOR_BUFFER_BIT);
  if (box_empty(part)) return;
  glRasterPos2i(0, 0);
  glPixelZoom(static_cast<float>(s.view_magnify), static_cast<float>(s.view_magnify));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, shown.width);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, part.x0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, part.y0);
  glDrawPixels(part.x1 - part.x0 + 1, part.y1 - part.y0 + 1, GL_RGB, GL_UNSIGNED_BYTE,
               shown.pixels.get());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelZoom(1.0f, 1.0f);
  draw_overlay(s, window_box(s));
  draw_mark(s, window_box(s));
  draw_keys_panel(s);
  glutSwapBuffers();
}
