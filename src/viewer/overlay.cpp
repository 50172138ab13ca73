// The overlay text in the 18-point bitmap font near the window's
// bottom-left corner, placed in projection units so that it keeps its place
// relative to the window's shorter side.
#include "viewer/overlay.h"

#include <cmath>
#include <cstdio>

#include <GL/freeglut.h>

#include "ui/viewer_state.h"
#include "render/pixel_boxes.h"
#include "viewer/textures.h"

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

static bool message_live(const ViewerState& s) { return s.message_count != 0; }

PixelBox overlay_box(const ViewerState& s) {
  if (!message_live(s) || s.message_text[0] == '\0') return kNoPixels;
  const int width = s.window_width > 0 ? s.window_width : 1;
  const int shorter = width < s.window_height ? width : s.window_height;
  const int x = static_cast<int>(std::floor(kMessageX * shorter / kShortSideUnits));
  const int y = static_cast<int>(std::floor(kMessageY * shorter / kShortSideUnits));
  const int length = glutBitmapLength(
      kOverlayFont, reinterpret_cast<const unsigned char*>(s.message_text.data()));
  return {x - kOverlayMargin, y - kOverlayMargin, x + length + kOverlayMargin,
          y + glutBitmapHeight(kOverlayFont) + kOverlayMargin};
}

static void draw_message(const ViewerState& s) {
  glPushMatrix();
  glRasterPos2i(kMessageX, kMessageY);
  for (const char* c = s.message_text.data(); *c != '\0'; ++c)
    glutBitmapCharacter(kOverlayFont, static_cast<unsigned char>(*c));
  glPopMatrix();
}

// Runs draw with drawing clipped to box, within the window.
static void clipped_to(const ViewerState& s, const PixelBox& box,
                       void (*draw)(const ViewerState& s)) {
  const PixelBox window = {0, 0, s.window_width - 1, s.window_height - 1};
  const PixelBox visible = box_overlap(box, window);
  if (box_empty(visible)) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(visible.x0, visible.y0, visible.x1 - visible.x0 + 1, visible.y1 - visible.y0 + 1);
  draw(s);
  glDisable(GL_SCISSOR_TEST);
}

void draw_overlay(const ViewerState& s, const PixelBox& box) {
  if (message_live(s)) clipped_to(s, box, draw_message);
}

// The mark's place in window pixels: the dot's centre and the text's start.
constexpr int kMarkInset = 16;    // from the window's left and top edges to the dot's centre
constexpr int kMarkRadius = 7;
constexpr int kMarkGap = 8;       // between the dot and the time
static void* const kMarkFont = GLUT_BITMAP_HELVETICA_18;

// "m:ss" of the time recorded.
static void mark_text(const ViewerState& s, char* text, std::size_t size) {
  const int seconds = s.recorded_ms / 1000;
  std::snprintf(text, size, "%d:%02d", seconds / 60, seconds % 60);
}

PixelBox mark_box(const ViewerState& s) {
  if (!s.recording) return kNoPixels;
  char text[16];
  mark_text(s, text, sizeof text);
  const int length =
      glutBitmapLength(kMarkFont, reinterpret_cast<const unsigned char*>(text));
  const int y = s.window_height - kMarkInset;
  return {kMarkInset - kMarkRadius - kOverlayMargin, y - kOverlayMargin,
          kMarkInset + kMarkRadius + kMarkGap + length + kOverlayMargin,
          y + kMarkRadius + kOverlayMargin};
}

// In window pixels, the overlay's projection put back afterwards.
static void draw_mark_pixels(const ViewerState& s) {
  push_pixel_projection(s);
  const double x = kMarkInset, y = s.window_height - kMarkInset;
  glColor3ub(230, 30, 30);
  glBegin(GL_TRIANGLE_FAN);
  glVertex2d(x, y);
  for (int i = 0; i <= 24; ++i) {
    const double angle = i * 2 * M_PI / 24;
    glVertex2d(x + kMarkRadius * std::cos(angle), y + kMarkRadius * std::sin(angle));
  }
  glEnd();
  glColor3ub(255, 255, 255);
  char text[16];
  mark_text(s, text, sizeof text);
  glRasterPos2i(kMarkInset + kMarkRadius + kMarkGap, s.window_height - kMarkInset - 6);
  for (const char* c = text; *c != '\0'; ++c)
    glutBitmapCharacter(kMarkFont, static_cast<unsigned char>(*c));
  pop_pixel_projection();
}

void draw_mark(const ViewerState& s, const PixelBox& box) {
  if (s.recording) clipped_to(s, box, draw_mark_pixels);
}
