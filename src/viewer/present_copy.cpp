// The copy path and what it remembers of the back buffer between frames.
#include "viewer/present_copy.h"

#include <GL/glx.h>

#include "viewer/overlay.h"
#include "viewer/panel_view.h"
#include "render/pixel_boxes.h"

static CopySubBuffer find_copy_sub_buffer() {
  Display* x_display = glXGetCurrentDisplay();
  if (!x_display) return nullptr;
  const char* extensions = glXQueryExtensionsString(x_display, DefaultScreen(x_display));
  if (!extensions || !lists_extension(extensions, "GLX_MESA_copy_sub_buffer")) return nullptr;
  return reinterpret_cast<CopySubBuffer>(
      glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

bool start_copy_path(CopyPath* copy_path) {
  *copy_path = CopyPath{};
  copy_path->copy_sub_buffer = find_copy_sub_buffer();
  return copy_path->copy_sub_buffer != nullptr;
}

void copy_path_lost(CopyPath* copy_path) { copy_path->back_whole = 0; }

void copy_path_uncovered(CopyPath* copy_path) { copy_path->uncovered = 1; }

static void copy_to_window(const CopyPath& copy_path, const PixelBox& box) {
  if (box_empty(box)) return;
  copy_path.copy_sub_buffer(glXGetCurrentDisplay(), glXGetCurrentDrawable(), box.x0, box.y0,
                            box.x1 - box.x0 + 1, box.y1 - box.y0 + 1);
}

// What this frame redraws: the whole window when the back buffer does not
// hold the last frame of the same picture, or when the keys panel is shown
// or was (it is drawn over everything, and is rarely up), else the changes
// and the old and new places of the message and of the mark.
static Redraw parts_to_redraw(const ViewerState& s, const CopyPath& copy_path,
                              const ReliefChanges& changes, int shows_relief,
                              const PixelBox& text, const PixelBox& mark) {
  Redraw redraw;
  if (!copy_path.back_whole || copy_path.back_shows_relief != shows_relief || s.keys_panel ||
      copy_path.back_panel) {
    add_redraw(s, &redraw, window_box(s));
    return redraw;
  }
  for (int i = 0; shows_relief && i < changes.count; ++i)
    add_redraw(s, &redraw, changes.boxes[i]);
  add_redraw(s, &redraw, box_around(copy_path.back_text, text));
  // The mark in its corner is redrawn when its time changes, once a
  // second: the box around it and the light's spot would span most of the
  // window, and copying that every frame would cost a drag a fifth of its
  // frames.
  if (!box_same(mark, copy_path.back_mark) ||
      s.recorded_ms / 1000 != copy_path.back_mark_ms / 1000)
    add_redraw(s, &redraw, box_around(copy_path.back_mark, mark));
  return redraw;
}

static long long box_area(const PixelBox& b) {
  return box_empty(b) ? 0 : static_cast<long long>(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
}

// The redrawn boxes gathered into few copies: a box joins a copy near it,
// so the light's bands go as one, but the message or the recording's mark
// far from the light goes on its own. A copy costs a round trip, but the
// box around a corner's mark and the light's spot would span most of the
// window, every frame.
static Redraw boxes_to_copy(const Redraw& redraw) {
  Redraw copies;
  for (int i = 0; i < redraw.count; ++i) {
    const PixelBox& box = redraw.boxes[i];
    int joined = 0;
    for (int j = 0; j < copies.count && !joined; ++j) {
      const PixelBox around = box_around(copies.boxes[j], box);
      if (box_area(around) > 2 * (box_area(copies.boxes[j]) + box_area(box))) continue;
      copies.boxes[j] = around;
      joined = 1;
    }
    if (!joined) copies.boxes[copies.count++] = box;
  }
  return copies;
}

// A drag frame copies only the parts it redrew; any other frame, and a drag
// frame that found nothing changed (the window may have been uncovered),
// copies the whole window from the back buffer, which holds all of it.
void present_copy(CopyPath* copy_path, const ViewerState& s, const PictureTextures& textures,
                  const ReliefChanges& changes, int shows_relief) {
  const PixelBox text = overlay_box(s);
  const PixelBox mark = mark_box(s);
  const Redraw redraw = parts_to_redraw(s, *copy_path, changes, shows_relief, text, mark);
  draw_redraw(s, shows_relief ? textures.relief : textures.source, redraw);
  draw_overlay(s, text);
  draw_mark(s, mark);
  draw_keys_panel(s);
  const int whole = !s.dragging || copy_path->uncovered || redraw.count == 0;
  const Redraw copies = boxes_to_copy(redraw);
  if (whole) copy_to_window(*copy_path, window_box(s));
  for (int i = 0; !whole && i < copies.count; ++i) copy_to_window(*copy_path, copies.boxes[i]);
  copy_path->back_whole = 1;
  copy_path->back_shows_relief = shows_relief;
  copy_path->back_text = text;
  copy_path->back_mark = mark;
  copy_path->back_mark_ms = s.recorded_ms;
  copy_path->back_panel = s.keys_panel;
  copy_path->uncovered = 0;
}
