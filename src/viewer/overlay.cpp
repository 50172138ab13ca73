// The overlay text in the 18-point bitmap font near the window's
// bottom-left corner, placed in projection units so that it keeps its place
// relative to the window's shorter side.
#include "viewer/overlay.h"

#include <cmath>

#include <GL/freeglut.h>

#include "ui/viewer_state.h"
#include "viewer/pixel_boxes.h"

static void* const kOverlayFont = GLUT_BITMAP_HELVETICA_18;
// The message's raster position, in the projection's units.
constexpr int kMessageX = 5;
constexpr int kMessageY = 10;
// How far glyphs may reach around the text's advance and the font's height.
constexpr int kOverlayMargin = 16;

void set_overlay_projection(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A minimised window reports width 0; any projection will do until the next
  // reshape, as long as it is not degenerate.
  const double w = width > 0 ? width : 1;
  const double h = height > 0 ? height : 1;
  if (w > h)
    glOrtho(0.0, kShortSideUnits * w / h, 0.0, kShortSideUnits, -1.0, 1.0);
  else
    glOrtho(0.0, kShortSideUnits, 0.0, kShortSideUnits * h / w, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

static bool message_live() { return viewer.message_count != 0; }

PixelBox overlay_box() {
  if (!message_live() || viewer.message_text[0] == '\0') return kNoPixels;
  const int width = viewer.window_width > 0 ? viewer.window_width : 1;
  const int shorter = width < viewer.window_height ? width : viewer.window_height;
  const int x = static_cast<int>(std::floor(kMessageX * shorter / kShortSideUnits));
  const int y = static_cast<int>(std::floor(kMessageY * shorter / kShortSideUnits));
  const int length = glutBitmapLength(
      kOverlayFont, reinterpret_cast<const unsigned char*>(viewer.message_text.data()));
  return {x - kOverlayMargin, y - kOverlayMargin, x + length + kOverlayMargin,
          y + glutBitmapHeight(kOverlayFont) + kOverlayMargin};
}

static void draw_message() {
  glPushMatrix();
  glRasterPos2i(kMessageX, kMessageY);
  for (const char* c = viewer.message_text.data(); *c != '\0'; ++c)
    glutBitmapCharacter(kOverlayFont, static_cast<unsigned char>(*c));
  glPopMatrix();
}

void draw_overlay(const PixelBox& box) {
  if (!message_live()) return;
  const PixelBox window = {0, 0, viewer.window_width - 1, viewer.window_height - 1};
  const PixelBox visible = box_overlap(box, window);
  if (box_empty(visible)) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(visible.x0, visible.y0, visible.x1 - visible.x0 + 1, visible.y1 - visible.y0 + 1);
  draw_message();
  glDisable(GL_SCISSOR_TEST);
}
