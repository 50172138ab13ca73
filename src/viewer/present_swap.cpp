// The swap path; it keeps nothing between frames.
#include "viewer/present_swap.h"

#include <GL/freeglut.h>

#include "viewer/overlay.h"
#include "viewer/panel_view.h"

void present_swap(const PictureTextures& textures, int shows_relief) {
  Redraw redraw;
  add_redraw(&redraw, window_box());
  draw_redraw(shows_relief ? textures.relief : textures.source, redraw);
  draw_overlay(overlay_box());
  draw_mark(mark_box());
  draw_keys_panel();
  glutSwapBuffers();
}
