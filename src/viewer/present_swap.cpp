// The swap path; it keeps nothing between frames.
#include "viewer/present_swap.h"

#include <GL/freeglut.h>

#include "viewer/overlay.h"
#include "viewer/panel_view.h"

// Paints the relief or source texture first, so the message, mark and keys panel land on top.
void present_swap(const ViewerState& s, const PictureTextures& textures, int shows_relief) {
  Redraw redraw;
  // A swap leaves the back buffer's contents undefined, so no smaller box would do.
  add_redraw(s, &redraw, window_box(s));
  draw_redraw(s, shows_relief ? textures.relief : textures.source, redraw);
  draw_overlay(s, overlay_box(s));
  draw_mark(s, mark_box(s));
  draw_keys_panel(s);
  glutSwapBuffers();
}
