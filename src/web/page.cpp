// The page's front end: the viewer's one state, owned here as the window owns
// its own, the browser's events handed to ui, and each frame composed from
// the level shown (the relief while the button is held) into the canvas's
// RGBA rows, as the window draws it with GL.
#include "web/page.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "base/failure.h"
#include "base/picture.h"
#include "imageio/bmp.h"
#include "imageio/palette_file.h"
#include "imageio/png_io.h"
#include "render/pixel_boxes.h"
#include "render/relief_update.h"
#include "render/renderer.h"
#include "startup/prepare.h"
#include "startup/startup.h"
#include "ui/commands.h"
#include "ui/keys.h"
#include "ui/keys_panel.h"
#include "ui/menus.h"
#include "ui/pointer.h"
#include "ui/recording.h"
#include "ui/timers.h"
#include "ui/viewer_state.h"
#include "ui/zoom.h"
#include "web/json_text.h"
#include "web/toolkit_web.h"

// What the canvas's pixels were composed from: relief or picture, the
// view and the window, of the picture shown. Equal views show the same pixels but
// where the relief changed.
struct ComposedView {
  int relief = 0;
  int view_x = 0, view_y = 0, magnify = 0;
  int width = 0, height = 0;
  int serial = -1;
};

inline bool operator==(const ComposedView& a, const ComposedView& b) {
  return a.relief == b.relief && a.view_x == b.view_x &&
         a.view_y == b.view_y && a.magnify == b.magnify && a.width == b.width &&
         a.height == b.height && a.serial == b.serial;
}

// Everything the page holds between calls. The browser gives the exports no
// user pointer, so the page owns this one record, as the window owns its
// ViewerWindow; ui and the leaves take what they need from it as ever.
struct Page {
  std::unique_ptr<ViewerState> state;  // the viewer's, null until a picture opens
  OwnedBlock<std::uint8_t> rgba;        // the window's pixels, top row first
  std::size_t rgba_bytes = 0;
  Failure why;                          // the last failure, for page_failure_text
  char failure_text[kFailureReasons * (3 * kReasonMax + 64)] = "";
  char shown[48] = "";
  char mark[16] = "";
  std::string json;                     // the last JSON handed out
  int full_screen_width = 0;            // the window in full screen, device pixels
  int full_screen_height = 0;
  // The relief kept current from frame to frame, for the level it was
  // kept for.
  ReliefUpdates updates;
  ReliefChanges changes;
  int relief_serial = -1;
  ComposedView composed;                // what rgba holds
  std::array<int, 4> dirty{};           // the last frame's change: x, y, width, height
};

static Page page;

std::uint8_t* page_alloc(int size) {
  return size > 0 ? static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)))
                  : nullptr;
}

void page_free(std::uint8_t* block) { std::free(block); }

void page_set_screen(int width, int height) { web_set_screen(width, height); }

static int ask_screen(void*, int* width, int* height) {
  const Toolkit* toolkit = web_toolkit();
  *width = toolkit->screen_width();
  *height = toolkit->screen_height();
  return *width > 0 && *height > 0 ? 0 : -1;
}

// Canvas pixels (top row first) into the picture's rows (bottom row first),
// alpha laid over black as the PNG reader lays it.
static void take_pixels(const std::uint8_t* pixels, int components, Picture* picture) {
  const std::size_t row_bytes = static_cast<std::size_t>(picture->width) * components;
  for (int y = 0; y < picture->height; ++y) {
    const std::uint8_t* in = pixels + static_cast<std::size_t>(picture->height - 1 - y) * row_bytes;
    if (components == 4)
      composite_over_black(in, picture->width, picture->row(y));
    else
      std::memcpy(picture->row(y), in, row_bytes);
  }
}

// What a new picture keeps of the one before: the palette, the settings
// and the capture and recording choices; the picture, the view and the
// zoom start afresh.
static void keep_settings(const ViewerState& from, ViewerState* to) {
  to->picture.palette = from.picture.palette;
  to->palette_cursor = from.palette_cursor;
  to->light_size = from.light_size;
  to->persist_image = from.persist_image;
  to->transparency = from.transparency;
  to->damping = from.damping;
  to->light_map_on = from.light_map_on;
  to->glass_factor = from.glass_factor;
  to->normal_lit = from.normal_lit;
  to->light_height = from.light_height;
  to->white_light = from.white_light;
  to->jpeg_quality = from.jpeg_quality;
  to->capture_format = from.capture_format;
  to->fullscreen = from.fullscreen;
  to->record_format = from.record_format;
  to->record_fps = from.record_fps;
}

// The window at the picture's size, or the screen's in full screen.
static void size_window(ViewerState& s) {
  const int full = s.fullscreen && page.full_screen_width > 0 && page.full_screen_height > 0;
  s.window_width = full ? page.full_screen_width : picture_width(s);
  s.window_height = full ? page.full_screen_height : picture_height(s);
}

// A picture at full size made the page's: fitted and prepared as start-up
// prepares one, with the palette of the picture before or, for the first,
// the first palette of the cycle. The state before stays on failure.
static int open_full(Picture full, Failure* why) {
  PictureOptions options;
  options.ask_screen = ask_screen;
  options.normals = 1;  // normal-lit mode lights the normal map, as in the window
  auto source = std::make_shared<const Picture>(std::move(full));
  auto fresh = std::make_unique<ViewerState>();
  fresh->toolkit = web_toolkit();
  if (!prepare_decoded_picture(*source, options, &fresh->picture, why) ||
      !allocate_picture(picture_width(*fresh), picture_height(*fresh), 3, &fresh->relief, why,
                        true)) {
    page.why = *why;
    return 0;
  }
  if (page.state)
    keep_settings(*page.state, fresh.get());
  else
    load_palette_reporting("embossa", -1, &fresh->palette_cursor, &fresh->picture.palette);
  ViewerState& s = *fresh;
  size_window(s);
  start_zoom_decoded(s, std::move(source), options);
  keep_view_inside(s);
  page.state = std::move(fresh);
  // Another picture's relief and pixels: nothing kept of the last one's
  // frames counts, wherever the new one lies.
  forget_relief_updates(&page.updates);
  page.relief_serial = s.picture_serial;
  page.composed = ComposedView{};
  build_menus(s);
  s.toolkit->post_redisplay();
  return 1;
}

int page_open(const std::uint8_t* pixels, int width, int height, int components, const char*) {
  Failure why;
  Picture full;
  if (components != 3 && components != 4) {
    fail(&why, "pixels of %d bytes", components);
  } else if (picture_within_budget(width, height, kMaxMegapixelsRange.start, &why) &&
             allocate_picture(width, height, 3, &full, &why)) {
    take_pixels(pixels, components, &full);
    return open_full(std::move(full), &why);
  }
  page.why = why;
  return 0;
}

int page_open_bmp(const std::uint8_t* bytes, int size, const char*) {
  Failure why;
  Picture full;
  // A picture that isn't RGB is refused by start-up's steps, as on the
  // desktop.
  if (bytes && size > 0 &&
      read_bmp_memory(bytes, static_cast<std::size_t>(size), kMaxMegapixelsRange.start, &full,
                      &why))
    return open_full(std::move(full), &why);
  // No "BM" at the start: the reader gives no reason, as on the desktop.
  if (why.count == 0) fail_not_a_picture(&why);
  page.why = why;
  return 0;
}

void page_not_a_picture() {
  Failure why;
  fail_not_a_picture(&why);
  page.why = why;
}

const char* page_failure_text(const char* file) {
  format_failure(page.failure_text, sizeof page.failure_text, "embossa", file, page.why);
  const std::size_t length = std::strlen(page.failure_text);
  if (length > 0 && page.failure_text[length - 1] == '\n') page.failure_text[length - 1] = '\0';
  return page.failure_text;
}

const char* page_palette_names() {
  static char names[256];
  list_palette_names(names, sizeof names);
  return names;
}

int page_width() {
  const ViewerState* s = page.state.get();
  return s ? s->window_width : 0;
}

int page_height() {
  const ViewerState* s = page.state.get();
  return s ? s->window_height : 0;
}

// As the window's reshape: the view kept inside the picture.
void page_reshape(int width, int height) {
  if (!page.state) return;
  ViewerState& s = *page.state;
  s.window_width = width > 0 ? width : 1;
  s.window_height = height > 0 ? height : 1;
  keep_view_inside(s);
  s.toolkit->post_redisplay();
}

void page_full_screen_changed(int on, int width, int height) {
  if (!page.state) return;
  ViewerState& s = *page.state;
  // A change the browser made, or a request it refused: ui hears of it as
  // if F was pressed, and says so.
  if (on != s.fullscreen) command_toggle_full_screen(s);
  if (on) {
    page.full_screen_width = width;
    page.full_screen_height = height;
  }
  size_window(s);
  keep_view_inside(s);
  s.toolkit->post_redisplay();
}

void page_key(int key, int x, int y, int shift) {
  if (!page.state || key < 1 || key > 255) return;
  web_set_shift(shift);
  on_key(*page.state, static_cast<unsigned char>(key), x, y);
}

void page_special(int key, int x, int y, int shift) {
  if (!page.state) return;
  web_set_shift(shift);
  on_special_key(*page.state, key, x, y);
}

void page_button(int button, int down, int x, int y, int shift) {
  if (!page.state) return;
  web_set_shift(shift);
  on_button(*page.state, button, down, x, y);
}

void page_drag(int x, int y) {
  if (page.state) on_drag(*page.state, x, y);
}

void page_pan(int dx, int dy) {
  if (page.state) command_pan_pixels(*page.state, dx, -dy);
}

void page_zoom(int steps, int x, int y) {
  if (!page.state) return;
  ViewerState& s = *page.state;
  command_zoom(s, steps, x, s.window_height - 1 - y);
}

void page_timer(int timer, int value) {
  if (page.state) on_timer(*page.state, timer, value);
}

void page_menu(int menu, int value) {
  const int kind = web_menu_kind(menu);
  if (page.state && kind >= 0) on_menu(*page.state, kind, value);
}

// Window pixels x0..x1 of one canvas row, from the level's row ly: each
// level pixel view_magnify times, black outside the level, a whole RGBA
// pixel written at once.
static void compose_span(const ViewerState& s, const Picture& shown, int ly, int x0, int x1,
                         std::uint8_t* out) {
  const int m = s.view_magnify;
  const std::uint8_t* row = ly >= 0 && ly < shown.height ? shown.row(ly) : nullptr;
  int lx = level_x(s, x0);
  int k = x0 - (lx - s.view_x) * m;  // how far into its level pixel's block x0 is
  for (int x = x0; x <= x1; ++lx, k = 0) {
    std::uint8_t pixel[4] = {0, 0, 0, 255};
    if (row && lx >= 0 && lx < shown.width) std::memcpy(pixel, row + 3 * lx, 3);
    for (; k < m && x <= x1; ++k, ++x) std::memcpy(out + 4 * x, pixel, 4);
  }
}

// The canvas rows top..bottom (counted from the top), columns x0..x1.
static void compose(const ViewerState& s, const Picture& shown, const PixelBox& canvas) {
  const std::size_t row_bytes = static_cast<std::size_t>(s.window_width) * 4;
  for (int y = canvas.y0; y <= canvas.y1; ++y)
    compose_span(s, shown, level_y(s, s.window_height - 1 - y), canvas.x0, canvas.x1,
                 page.rgba.get() + row_bytes * y);
  page.dirty = {canvas.x0, canvas.y0, canvas.x1 - canvas.x0 + 1, canvas.y1 - canvas.y0 + 1};
}

static bool take_rgba(std::size_t bytes) {
  if (page.rgba_bytes == bytes) return true;
  page.rgba.reset(static_cast<std::uint8_t*>(std::malloc(bytes)));
  page.rgba_bytes = page.rgba ? bytes : 0;
  page.composed = ComposedView{};
  return page.rgba != nullptr;
}

// The canvas box of the relief's changes: their level boxes in the window,
// around each other, clipped to it, and turned to rows from the top.
static PixelBox changed_canvas_box(const ViewerState& s, const ReliefChanges& changes) {
  PixelBox box = kNoPixels;
  for (int i = 0; i < changes.count; ++i)
    box = box_around(box, level_box_in_window(s, changes.boxes[i]));
  box = box_overlap(box, {0, 0, s.window_width - 1, s.window_height - 1});
  if (box_empty(box)) return kNoPixels;
  return {box.x0, s.window_height - 1 - box.y1, box.x1, s.window_height - 1 - box.y0};
}

// While the button is held, the relief is brought up to date for the light
// and only what changed is composed again, as the window's copy path
// draws only the changed parts; anything else that changed what the
// canvas shows composes the whole.
const std::uint8_t* page_frame() {
  if (!page.state) return nullptr;
  ViewerState& s = *page.state;
  const int shows_relief = s.dragging || s.persist_image;
  if (page.relief_serial != s.picture_serial) {
    forget_relief_updates(&page.updates);
    page.relief_serial = s.picture_serial;
  }
  page.changes.count = 0;
  if (s.dragging) {
    const FrameInputs inputs = frame_inputs(s);
    update_relief(&page.updates, relief_scene(s.picture), inputs.shading, visible_level_box(s),
                  s.relief.pixels.get(), &page.changes);
    record_frame(s, inputs);
    std::snprintf(page.shown, sizeof page.shown, "relief %d,%d", inputs.shading.light_x,
                  inputs.shading.light_y);
  } else if (!shows_relief) {
    std::snprintf(page.shown, sizeof page.shown, "picture");
  }
  const std::size_t row_bytes = static_cast<std::size_t>(s.window_width) * 4;
  if (!take_rgba(row_bytes * s.window_height)) return nullptr;
  const ComposedView view = {shows_relief, s.view_x, s.view_y, s.view_magnify,
                             s.window_width, s.window_height, s.picture_serial};
  const Picture& shown = shows_relief ? s.relief : s.picture.source;
  if (view == page.composed && s.dragging) {
    const PixelBox changed = changed_canvas_box(s, page.changes);
    if (box_empty(changed))
      page.dirty = {0, 0, 0, 0};
    else
      compose(s, shown, changed);
  } else {
    compose(s, shown, {0, 0, s.window_width - 1, s.window_height - 1});
  }
  page.composed = view;
  return page.rgba.get();
}

const int* page_dirty() { return page.dirty.data(); }

const char* page_shown() { return page.shown; }

const char* page_message() {
  const ViewerState* s = page.state.get();
  return s && s->message_count != 0 ? s->message_text.data() : "";
}

const char* page_mark() {
  const ViewerState* s = page.state.get();
  page.mark[0] = '\0';
  if (s && s->recording) {
    const int seconds = s->recorded_ms / 1000;
    std::snprintf(page.mark, sizeof page.mark, "%d:%02d", seconds / 60, seconds % 60);
  }
  return page.mark;
}

const char* page_keys_panel() {
  const ViewerState* s = page.state.get();
  if (!s || !s->keys_panel) return "null";
  page.json = "{\"title\":";
  append_json_string(&page.json, keys_panel_title);
  page.json += ",\"lines\":[";
  bool first = true;
  for (const PanelLine& line : keys_panel_lines()) {
    if (!first) page.json += ',';
    first = false;
    page.json += '[';
    append_json_string(&page.json, line.name);
    page.json += ',';
    append_json_string(&page.json, line.does);
    page.json += ']';
  }
  page.json += "]}";
  return page.json.c_str();
}

const char* page_menu_json() {
  page.json = web_menu_json();
  return page.json.c_str();
}

int page_menu_serial() { return web_menu_serial(); }
