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
// record's light and settings and hands the frame's inputs to a running
// recording; present draws it.
#include "viewer/display.h"

#include "ui/recording.h"
#include "ui/viewer_state.h"
#include "viewer/pixel_boxes.h"
#include "viewer/present_copy.h"
#include "viewer/present_pixels.h"
#include "viewer/present_swap.h"
#include "viewer/relief_update.h"
#include "viewer/textures.h"

struct DisplayState {
  int requested = kDisplayPathAuto;   // request_display_path
  int path = kDisplayPathDrawPixels;  // chosen by start_display
  PictureTextures textures;
  int started = 0;                    // 1 once start_display has run
  int picture_serial = 0;             // the picture the textures hold
  int relief_waits = 0;               // 1: the relief's textures are still to be made
  int view_x = 0, view_y = 0, view_magnify = 1;  // the view the window shows
};

static DisplayState display;

static const char* const kPathNames[] = {"automatic", "copy-sub-buffer", "swap",
                                         "draw-pixels"};

const char* display_path_name(int path) {
  return path >= kDisplayPathAuto && path <= kDisplayPathDrawPixels ? kPathNames[path] : "?";
}

void request_display_path(int path) { display.requested = path; }

int display_path_in_use() { return display.path; }

void display_lost() { copy_path_lost(); }

void display_uncovered() { copy_path_uncovered(); }

static int choose_path(const Picture* relief) {
  if (display.requested == kDisplayPathDrawPixels ||
      !make_textures(viewer.picture.source, relief, &display.textures))
    return kDisplayPathDrawPixels;
  if (display.requested != kDisplayPathSwap && start_copy_path()) return kDisplayPathCopySubBuffer;
  return kDisplayPathSwap;
}

static void start_path(const Picture* relief) {
  display.path = choose_path(relief);
  display.relief_waits = display.path != kDisplayPathDrawPixels && !relief;
  display.picture_serial = viewer.picture_serial;
  forget_relief_updates();
}

// The opening frame shows the picture, never the relief (it is black until
// the first drag): uploading the relief waits until that frame is on
// screen.
void start_display() {
  start_path(nullptr);
  display.started = 1;
}

int display_started() { return display.started; }

void complete_display() {
  if (!display.relief_waits) return;
  display.relief_waits = 0;
  if (add_relief_textures(viewer.relief, &display.textures)) return;
  display.path = kDisplayPathDrawPixels;
  display_lost();
}

void advance_frame(ReliefChanges* changes) {
  changes->count = 0;
  if (!viewer.dragging) return;
  const FrameInputs inputs = frame_inputs(viewer);
  update_relief(relief_scene(viewer.picture), inputs.shading, visible_level_box(viewer),
                viewer.relief.pixels.get(), changes);
  record_frame(inputs);
}

// Another level took the picture's place: its textures are made anew. The
// view moved: the whole window is drawn again.
static void follow_zoom() {
  if (display.picture_serial != viewer.picture_serial) {
    delete_textures(&display.textures);
    start_path(&viewer.relief);
    display_lost();
  }
  if (display.view_x != viewer.view_x || display.view_y != viewer.view_y ||
      display.view_magnify != viewer.view_magnify) {
    display.view_x = viewer.view_x;
    display.view_y = viewer.view_y;
    display.view_magnify = viewer.view_magnify;
    display_lost();
  }
}

// The changed boxes of level pixels as boxes of window pixels.
static ReliefChanges in_window(const ReliefChanges& changes) {
  ReliefChanges shown;
  shown.count = changes.count;
  for (int i = 0; i < changes.count; ++i)
    shown.boxes[i] = level_box_in_window(viewer, changes.boxes[i]);
  return shown;
}

void present_frame(const ReliefChanges& changes) {
  follow_zoom();
  const int shows_relief = viewer.dragging || viewer.persist_image;
  if (shows_relief) complete_display();
  if (display.path == kDisplayPathDrawPixels) {
    present_pixels(shows_relief ? viewer.relief : viewer.picture.source);
    return;
  }
  // One upload of the box around every change: the unchanged bytes inside
  // it are the texture's already, and one call costs less than many.
  PixelBox changed = kNoPixels;
  for (int i = 0; i < changes.count; ++i) changed = box_around(changed, changes.boxes[i]);
  if (!box_empty(changed)) upload_box(display.textures.relief, viewer.relief, changed);
  if (display.path == kDisplayPathSwap)
    present_swap(display.textures, shows_relief);
  else
    present_copy(display.textures, in_window(changes), shows_relief);
}

void draw_frame() {
  ReliefChanges changes;
  advance_frame(&changes);
  present_frame(changes);
}
