// The display path: the source picture and the relief each kept in
// textures (tiles no larger than the driver allows), the relief's textures
// updated only where its bytes changed, and frames drawn from them one
// picture pixel per window pixel from the bottom-left corner.
//
// Drawing the whole picture from memory every frame makes the driver build
// and free a picture-sized texture each time, which costs far more than
// shading. With GLX_MESA_copy_sub_buffer the back buffer is never swapped:
// it keeps the whole current frame, so a frame redraws only what changed
// (the relief's changed boxes, the overlay's old and new place) and copies
// those parts to the window. Without the extension every frame draws the
// whole window from the textures and swaps, as GLX does not promise what the
// back buffer holds after a swap.
#include "viewer/display.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <GL/freeglut.h>
#include <GL/glx.h>

#include "base/viewer_state.h"
#include "viewer/pixel_boxes.h"
#include "viewer/relief_update.h"

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

// Tiles are kept well below the largest textures drivers allow, so that no
// single allocation grows with the picture.
constexpr int kTileMax = 4096;

// The overlay's font, and how far its glyphs may reach around the text's
// advance and the font's height: the box an overlay is drawn in (and
// clipped to) and later erased from.
static void* const kOverlayFont = GLUT_BITMAP_HELVETICA_18;
constexpr int kOverlayMargin = 16;

// One texture holding the picture pixels x0..x0 + width - 1,
// y0..y0 + height - 1.
struct Tile {
  GLuint texture;
  int x0, y0, width, height;
};

struct DisplayState {
  int requested = kDisplayPathAuto;   // request_display_path
  int path = kDisplayPathDrawPixels;  // chosen by start_display
  std::vector<Tile> source_tiles;
  std::vector<Tile> relief_tiles;
  CopySubBuffer copy_sub_buffer = nullptr;
  // The back buffer on the copy path: whether it holds a whole frame, of
  // which picture, and where its overlay was drawn (window pixels).
  int back_whole = 0;
  int back_shows_relief = 0;
  PixelBox back_text = kNoPixels;
  int uncovered = 0;  // 1: the next frame copies the whole window
};

static DisplayState display;

static const char* const kPathNames[] = {"automatic", "copy-sub-buffer", "swap",
                                         "draw-pixels"};

const char* display_path_name(int path) {
  return path >= kDisplayPathAuto && path <= kDisplayPathDrawPixels ? kPathNames[path] : "?";
}

void request_display_path(int path) { display.requested = path; }

int display_path_in_use() { return display.path; }

void display_lost() { display.back_whole = 0; }

void display_uncovered() { display.uncovered = 1; }

static PixelBox picture_box() { return {0, 0, viewer.image_width - 1, viewer.image_height - 1}; }

static PixelBox window_box() { return {0, 0, viewer.window_width - 1, viewer.window_height - 1}; }

static PixelBox tile_box(const Tile& tile) {
  return {tile.x0, tile.y0, tile.x0 + tile.width - 1, tile.y0 + tile.height - 1};
}

// Whether a space-separated extension list names this extension exactly.
static int lists_extension(const char* list, const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* at = list; at && (at = std::strstr(at, name)) != nullptr; at += length) {
    const int starts = at == list || at[-1] == ' ';
    const int ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return 1;
  }
  return 0;
}

// Textures of any size came with OpenGL 2.0, or before it as an extension.
static int textures_of_any_size() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return (version && std::atoi(version) >= 2) ||
         (extensions && lists_extension(extensions, "GL_ARB_texture_non_power_of_two"));
}

static CopySubBuffer find_copy_sub_buffer() {
  Display* x_display = glXGetCurrentDisplay();
  if (!x_display) return nullptr;
  const char* extensions = glXQueryExtensionsString(x_display, DefaultScreen(x_display));
  if (!extensions || !lists_extension(extensions, "GLX_MESA_copy_sub_buffer")) return nullptr;
  return reinterpret_cast<CopySubBuffer>(
      glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

// Copies the picture's pixels inside box (picture pixels) into the tiles
// that hold them. The unpack row length makes GL step over whole picture
// rows, padded to 4 bytes as the default alignment expects.
static void upload_box(const std::vector<Tile>& tiles, const std::uint8_t* pixels,
                       const PixelBox& box) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, viewer.image_width);
  for (const Tile& tile : tiles) {
    const PixelBox part = box_overlap(box, tile_box(tile));
    if (box_empty(part)) continue;
    glBindTexture(GL_TEXTURE_2D, tile.texture);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, part.x0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, part.y0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, part.x0 - tile.x0, part.y0 - tile.y0,
                    part.x1 - part.x0 + 1, part.y1 - part.y0 + 1, GL_RGB, GL_UNSIGNED_BYTE,
                    pixels);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

static void delete_tiles(std::vector<Tile>* tiles) {
  for (const Tile& tile : *tiles) glDeleteTextures(1, &tile.texture);
  tiles->clear();
}

// Cuts the picture into tiles of at most side x side pixels and fills them.
// Returns 0 when the driver can't hold them all.
static int make_tiles(const std::uint8_t* pixels, int side, std::vector<Tile>* tiles) {
  while (glGetError() != GL_NO_ERROR) {
  }
  for (int y0 = 0; y0 < viewer.image_height; y0 += side)
    for (int x0 = 0; x0 < viewer.image_width; x0 += side) {
      Tile tile = {0, x0, y0, viewer.image_width - x0 < side ? viewer.image_width - x0 : side,
                   viewer.image_height - y0 < side ? viewer.image_height - y0 : side};
      glGenTextures(1, &tile.texture);
      glBindTexture(GL_TEXTURE_2D, tile.texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tile.width, tile.height, 0, GL_RGB,
                   GL_UNSIGNED_BYTE, nullptr);
      tiles->push_back(tile);
    }
  upload_box(*tiles, pixels, picture_box());
  if (glGetError() == GL_NO_ERROR) return 1;
  delete_tiles(tiles);
  return 0;
}

static int make_textures() {
  if (!textures_of_any_size()) return 0;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  const int side = largest < kTileMax ? largest : kTileMax;
  if (side < 1) return 0;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  if (make_tiles(viewer.source_image, side, &display.source_tiles) &&
      make_tiles(viewer.relief_image, side, &display.relief_tiles))
    return 1;
  delete_tiles(&display.source_tiles);
  return 0;
}

static int choose_path() {
  if (display.requested == kDisplayPathDrawPixels || !make_textures())
    return kDisplayPathDrawPixels;
  if (display.requested != kDisplayPathSwap) display.copy_sub_buffer = find_copy_sub_buffer();
  return display.copy_sub_buffer ? kDisplayPathCopySubBuffer : kDisplayPathSwap;
}

void start_display() {
  delete_tiles(&display.source_tiles);
  delete_tiles(&display.relief_tiles);
  display.copy_sub_buffer = nullptr;
  display.path = choose_path();
  display.back_whole = 0;
  display.back_text = kNoPixels;
  display.uncovered = 0;
  forget_relief_updates();
}

// Where the overlay text goes, in window pixels: its raster position in the
// projection's units and the text's extent in the font, with a margin for
// glyphs that reach past them.
static PixelBox overlay_box() {
  if (viewer.message_count == 0 || viewer.message_text[0] == '\0') return kNoPixels;
  const int width = viewer.window_width > 0 ? viewer.window_width : 1;
  const int shorter = width < viewer.window_height ? width : viewer.window_height;
  const int x = static_cast<int>(std::floor(viewer.message_x * shorter / kShortSideUnits));
  const int y = static_cast<int>(std::floor(viewer.message_y * shorter / kShortSideUnits));
  const int length = glutBitmapLength(
      kOverlayFont, reinterpret_cast<const unsigned char*>(viewer.message_text.data()));
  return {x - kOverlayMargin, y - kOverlayMargin, x + length + kOverlayMargin,
          y + glutBitmapHeight(kOverlayFont) + kOverlayMargin};
}

// The overlay text in the 18-point bitmap font at the message's raster
// position, in the projection's units; the ui keeps what it says and how
// long it stays.
static void draw_message() {
  glPushMatrix();
  glRasterPos2i(viewer.message_x, viewer.message_y);
  for (const char* c = viewer.message_text.data(); *c != '\0'; ++c)
    glutBitmapCharacter(kOverlayFont, static_cast<unsigned char>(*c));
  glPopMatrix();
}

// The overlay, kept inside box so that erasing box later removes it all.
static void draw_overlay(const PixelBox& box) {
  if (viewer.message_count == 0) return;
  const PixelBox visible = box_overlap(box, window_box());
  if (box_empty(visible)) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(visible.x0, visible.y0, visible.x1 - visible.x0 + 1, visible.y1 - visible.y0 + 1);
  draw_message();
  glDisable(GL_SCISSOR_TEST);
}

// Pictures are drawn in window pixels; the projection in the overlay's units
// is put back afterwards.
static void begin_pixel_drawing() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // A minimised window is 0 pixels wide; nothing is drawn into it then.
  glOrtho(0.0, viewer.window_width > 0 ? viewer.window_width : 1, 0.0,
          viewer.window_height > 0 ? viewer.window_height : 1, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_TEXTURE_2D);
}

static void end_pixel_drawing() {
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// Boxes of window pixels that a frame redraws from the textures.
struct Redraw {
  int count = 0;
  PixelBox boxes[kMaxReliefChanges + 1];
};

static void add_redraw(Redraw* redraw, const PixelBox& box) {
  const PixelBox visible = box_overlap(box, window_box());
  if (!box_empty(visible)) redraw->boxes[redraw->count++] = visible;
}

static void quad(const Tile& tile, const PixelBox& part) {
  const float u0 = static_cast<float>(part.x0 - tile.x0) / tile.width;
  const float u1 = static_cast<float>(part.x1 + 1 - tile.x0) / tile.width;
  const float v0 = static_cast<float>(part.y0 - tile.y0) / tile.height;
  const float v1 = static_cast<float>(part.y1 + 1 - tile.y0) / tile.height;
  glTexCoord2f(u0, v0);
  glVertex2i(part.x0, part.y0);
  glTexCoord2f(u1, v0);
  glVertex2i(part.x1 + 1, part.y0);
  glTexCoord2f(u1, v1);
  glVertex2i(part.x1 + 1, part.y1 + 1);
  glTexCoord2f(u0, v1);
  glVertex2i(part.x0, part.y1 + 1);
}

// The boxes, black where they leave the picture and the picture elsewhere:
// per tile one batch of quads, each texture coordinate on a texel's edge so
// that every pixel centre samples its own texel.
static void draw_boxes(const std::vector<Tile>& tiles, const Redraw& redraw) {
  glEnable(GL_SCISSOR_TEST);
  for (int i = 0; i < redraw.count; ++i) {
    const PixelBox& b = redraw.boxes[i];
    if (box_within(b, picture_box())) continue;
    glScissor(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  for (const Tile& tile : tiles) {
    int begun = 0;
    for (int i = 0; i < redraw.count; ++i) {
      const PixelBox part = box_overlap(redraw.boxes[i], tile_box(tile));
      if (box_empty(part)) continue;
      if (!begun) {
        glBindTexture(GL_TEXTURE_2D, tile.texture);
        glBegin(GL_QUADS);
        begun = 1;
      }
      quad(tile, part);
    }
    if (begun) glEnd();
  }
}

static void copy_to_window(const PixelBox& box) {
  if (box_empty(box)) return;
  display.copy_sub_buffer(glXGetCurrentDisplay(), glXGetCurrentDrawable(), box.x0, box.y0,
                          box.x1 - box.x0 + 1, box.y1 - box.y0 + 1);
}

// The copy path. A drag frame copies only the part it redrew; any other
// frame, and a drag frame that found nothing changed (the window may have
// been uncovered), copies the whole window from the back buffer, which holds
// all of it.
static void present_parts(const ReliefChanges& changes, int shows_relief) {
  const PixelBox text = overlay_box();
  Redraw redraw;
  if (!display.back_whole || display.back_shows_relief != shows_relief) {
    add_redraw(&redraw, window_box());
  } else {
    for (int i = 0; shows_relief && i < changes.count; ++i) add_redraw(&redraw, changes.boxes[i]);
    add_redraw(&redraw, box_around(display.back_text, text));
  }
  begin_pixel_drawing();
  draw_boxes(shows_relief ? display.relief_tiles : display.source_tiles, redraw);
  end_pixel_drawing();
  draw_overlay(text);
  PixelBox drawn = kNoPixels;
  for (int i = 0; i < redraw.count; ++i) drawn = box_around(drawn, redraw.boxes[i]);
  const int whole = !viewer.dragging || display.uncovered || box_empty(drawn);
  copy_to_window(whole ? window_box() : drawn);
  display.back_whole = 1;
  display.back_shows_relief = shows_relief;
  display.back_text = text;
  display.uncovered = 0;
}

static void present_swapped(int shows_relief) {
  Redraw redraw;
  add_redraw(&redraw, window_box());
  begin_pixel_drawing();
  draw_boxes(shows_relief ? display.relief_tiles : display.source_tiles, redraw);
  end_pixel_drawing();
  draw_overlay(overlay_box());
  glutSwapBuffers();
}

// A window larger than the picture is cleared first: the overlay may have
// reached past the picture in an earlier frame, and nothing else would erase
// it there.
static void present_drawn_pixels(int shows_relief) {
  if (viewer.window_width > viewer.image_width || viewer.window_height > viewer.image_height)
    glClear(GL_COLOR_BUFFER_BIT);
  glRasterPos2i(0, 0);
  glDrawPixels(viewer.image_width, viewer.image_height, GL_RGB, GL_UNSIGNED_BYTE,
               shows_relief ? viewer.relief_image : viewer.source_image);
  if (viewer.message_count != 0) draw_message();
  glutSwapBuffers();
}

void draw_frame() {
  ReliefChanges changes;
  if (viewer.dragging) update_relief(&changes);
  const int shows_relief = viewer.dragging || viewer.persist_image;
  if (display.path == kDisplayPathDrawPixels) {
    present_drawn_pixels(shows_relief);
    return;
  }
  // One upload of the box around every change: the unchanged bytes inside
  // it are the texture's already, and one call costs less than many.
  PixelBox changed = kNoPixels;
  for (int i = 0; i < changes.count; ++i) changed = box_around(changed, changes.boxes[i]);
  if (!box_empty(changed)) upload_box(display.relief_tiles, viewer.relief_image, changed);
  if (display.path == kDisplayPathSwap)
    present_swapped(shows_relief);
  else
    present_parts(changes, shows_relief);
}
