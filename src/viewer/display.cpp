// How a frame reaches the window. The path is chosen once when the window
// opens: textures updated only where the relief changed, with the changed
// parts copied to the window where the driver offers
// GLX_MESA_copy_sub_buffer (present_copy) or the whole window swapped
// (present_swap); without textures, the whole picture drawn from memory
// (present_pixels). Drawing the whole picture from memory every frame makes
// the driver build and free a picture-sized texture each time, which costs
// far more than shading.
//
// A frame is two steps: advance brings the relief up to date for the
// state's light and settings and hands the frame's inputs to a running
// recording; present draws it.
#include "viewer/display.h"

#include "ui/recording.h"
#include "render/pixel_boxes.h"
#include "viewer/present_pixels.h"
#include "viewer/present_swap.h"

static const char* const kPathNames[] = {"automatic", "copy-sub-buffer", "swap",
                                         "draw-pixels"};

const char* display_path_name(int path) {
  return path >= kDisplayPathAuto && path <= kDisplayPathDrawPixels ? kPathNames[path] : "?";
}

void display_lost(DisplayMemory* d) { copy_path_lost(&d->copy); }

void display_uncovered(DisplayMemory* d) { copy_path_uncovered(&d->copy); }

static int choose_path(DisplayMemory* d, const ViewerState& s, const Picture* relief) {
  if (d->requested == kDisplayPathDrawPixels ||
      !make_textures(s.picture.source, relief, &d->textures))
    return kDisplayPathDrawPixels;
  if (d->requested != kDisplayPathSwap && start_copy_path(&d->copy))
    return kDisplayPathCopySubBuffer;
  return kDisplayPathSwap;
}

static void start_path(DisplayMemory* d, const ViewerState& s, const Picture* relief) {
  d->path = choose_path(d, s, relief);
  d->relief_waits = d->path != kDisplayPathDrawPixels && !relief;
  d->picture_serial = s.picture_serial;
  forget_relief_updates(&d->relief);
}

// The opening frame shows the picture, never the relief (it is black until
// the first drag): uploading the relief waits until that frame is on
// screen.
void start_display(DisplayMemory* d, const ViewerState& s) {
  start_path(d, s, nullptr);
  d->started = 1;
}

void complete_display(DisplayMemory* d, const ViewerState& s) {
  if (!d->relief_waits) return;
  d->relief_waits = 0;
  if (add_relief_textures(s.relief, &d->textures)) return;
  d->path = kDisplayPathDrawPixels;
  display_lost(d);
}

void advance_frame(DisplayMemory* d, ViewerState& s, ReliefChanges* changes) {
  changes->count = 0;
  if (!s.dragging) return;
  const FrameInputs inputs = frame_inputs(s);
  update_relief(&d->relief, relief_scene(s.picture), inputs.shading, visible_level_box(s),
                s.relief.pixels.get(), changes);
  record_frame(s, inputs);
}

// Another level took the picture's place: its textures are made anew. The
// view moved: the whole window is drawn again.
static void follow_zoom(DisplayMemory* d, const ViewerState& s) {
  if (d->picture_serial != s.picture_serial) {
    delete_textures(&d->textures);
    start_path(d, s, &s.relief);
    display_lost(d);
  }
  if (d->view_x != s.view_x || d->view_y != s.view_y || d->view_magnify != s.view_magnify) {
    d->view_x = s.view_x;
    d->view_y = s.view_y;
    d->view_magnify = s.view_magnify;
    display_lost(d);
  }
}

// The changed boxes of level pixels as boxes of window pixels.
static ReliefChanges in_window(const ViewerState& s, const ReliefChanges& changes) {
  ReliefChanges shown;
  shown.count = changes.count;
  for (int i = 0; i < changes.count; ++i)
    shown.boxes[i] = level_box_in_window(s, changes.boxes[i]);
  return shown;
}

void present_frame(DisplayMemory* d, const ViewerState& s, const ReliefChanges& changes) {
  follow_zoom(d, s);
  const int shows_relief = s.dragging || s.persist_image;
  if (shows_relief) complete_display(d, s);
  if (d->path == kDisplayPathDrawPixels) {
    present_pixels(s, shows_relief ? s.relief : s.picture.source);
    return;
  }
  // One upload of the box around every change: the unchanged bytes inside
  // it are the texture's already, and one call costs less than many.
  PixelBox changed = kNoPixels;
  for (int i = 0; i < changes.count; ++i) changed = box_around(changed, changes.boxes[i]);
  if (!box_empty(changed)) upload_box(d->textures.relief, s.relief, changed);
  if (d->path == kDisplayPathSwap)
    present_swap(s, d->textures, shows_relief);
  else
    present_copy(&d->copy, s, d->textures, in_window(s, changes), shows_relief);
}

void draw_frame(DisplayMemory* d, ViewerState& s) {
  ReliefChanges changes;
  advance_frame(d, s, &changes);
  present_frame(d, s, changes);
}
