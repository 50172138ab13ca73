// Tiles of the source picture and the relief in textures, uploaded where
// they change and drawn box by box, each texture coordinate on a texel's
// edge so that every pixel centre samples its own texel.
#include "viewer/textures.h"

#include <cstdlib>
#include <cstring>

#include "render/pixel_boxes.h"

// Tiles are kept well below the largest textures drivers allow, so that no
// single allocation grows with the picture.
constexpr int kTileMax = 4096;

static PixelBox picture_box(const Picture& picture) {
  return {0, 0, picture.width - 1, picture.height - 1};
}

PixelBox window_box(const ViewerState& s) { return {0, 0, s.window_width - 1, s.window_height - 1}; }

static PixelBox tile_box(const Tile& tile) {
  return {tile.x0, tile.y0, tile.x0 + tile.width - 1, tile.y0 + tile.height - 1};
}

// Whether a space-separated extension list names this extension exactly.
int lists_extension(const char* list, const char* name) {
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

// Copies the picture's pixels inside box (picture pixels) into the tiles
// that hold them. The unpack row length makes GL step over whole picture
// rows, padded to 4 bytes as the default alignment expects.
void upload_box(const std::vector<Tile>& tiles, const Picture& picture, const PixelBox& box) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, picture.width);
  for (const Tile& tile : tiles) {
    const PixelBox part = box_overlap(box, tile_box(tile));
    if (box_empty(part)) continue;
    glBindTexture(GL_TEXTURE_2D, tile.texture);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, part.x0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, part.y0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, part.x0 - tile.x0, part.y0 - tile.y0,
                    part.x1 - part.x0 + 1, part.y1 - part.y0 + 1, GL_RGB, GL_UNSIGNED_BYTE,
                    picture.pixels.get());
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
// Returns false when the driver can't hold them all.
static bool make_tiles(const Picture& picture, int side, std::vector<Tile>* tiles) {
  while (glGetError() != GL_NO_ERROR) {
  }
  for (int y0 = 0; y0 < picture.height; y0 += side)
    for (int x0 = 0; x0 < picture.width; x0 += side) {
      Tile tile = {0, x0, y0, picture.width - x0 < side ? picture.width - x0 : side,
                   picture.height - y0 < side ? picture.height - y0 : side};
      glGenTextures(1, &tile.texture);
      glBindTexture(GL_TEXTURE_2D, tile.texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tile.width, tile.height, 0, GL_RGB,
                   GL_UNSIGNED_BYTE, nullptr);
      tiles->push_back(tile);
    }
  upload_box(*tiles, picture, picture_box(picture));
  if (glGetError() == GL_NO_ERROR) return true;
  delete_tiles(tiles);
  return false;
}

// The side of the tiles, or 0 when the driver has no textures to hold them.
static int tile_side() {
  if (!textures_of_any_size()) return 0;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  return largest < kTileMax ? largest : kTileMax;
}

bool make_textures(const Picture& source, const Picture* relief, PictureTextures* textures) {
  delete_textures(textures);
  const int side = tile_side();
  if (side < 1) return false;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  if (make_tiles(source, side, &textures->source) &&
      (!relief || make_tiles(*relief, side, &textures->relief)))
    return true;
  delete_textures(textures);
  return false;
}

bool add_relief_textures(const Picture& relief, PictureTextures* textures) {
  const int side = tile_side();
  if (side >= 1 && make_tiles(relief, side, &textures->relief)) return true;
  delete_textures(textures);
  return false;
}

void delete_textures(PictureTextures* textures) {
  delete_tiles(&textures->source);
  delete_tiles(&textures->relief);
}

void push_pixel_projection(const ViewerState& s) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // A minimised window is 0 pixels wide; nothing is drawn into it then.
  glOrtho(0.0, s.window_width > 0 ? s.window_width : 1, 0.0,
          s.window_height > 0 ? s.window_height : 1, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
}

void pop_pixel_projection() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void add_redraw(const ViewerState& s, Redraw* redraw, const PixelBox& box) {
  const PixelBox visible = box_overlap(box, window_box(s));
  if (!box_empty(visible) && redraw->count < kMaxRedrawBoxes) redraw->boxes[redraw->count++] = visible;
}

// The level pixels part of tile, drawn where the view shows them.
static void quad(const ViewerState& s, const Tile& tile, const PixelBox& part) {
  const float u0 = static_cast<float>(part.x0 - tile.x0) / tile.width;
  const float u1 = static_cast<float>(part.x1 + 1 - tile.x0) / tile.width;
  const float v0 = static_cast<float>(part.y0 - tile.y0) / tile.height;
  const float v1 = static_cast<float>(part.y1 + 1 - tile.y0) / tile.height;
  const PixelBox at = level_box_in_window(s, part);
  glTexCoord2f(u0, v0);
  glVertex2i(at.x0, at.y0);
  glTexCoord2f(u1, v0);
  glVertex2i(at.x1 + 1, at.y0);
  glTexCoord2f(u1, v1);
  glVertex2i(at.x1 + 1, at.y1 + 1);
  glTexCoord2f(u0, v1);
  glVertex2i(at.x0, at.y1 + 1);
}

// The level pixels that window box b shows, in whole pixels: a magnified
// pixel cut by b is drawn whole, which writes the same colour past b.
static PixelBox level_pixels_of(const ViewerState& s, const PixelBox& b) {
  return {level_x(s, b.x0), level_y(s, b.y0), level_x(s, b.x1),
          level_y(s, b.y1)};
}

// The boxes, black where they leave the picture and the picture elsewhere:
// per tile one batch of quads, each texture coordinate on a texel's edge so
// that every pixel centre samples its own texel.
static void draw_boxes(const ViewerState& s, const std::vector<Tile>& tiles,
                       const Redraw& redraw) {
  const PixelBox picture = level_box_in_window(
      s, {0, 0, picture_width(s) - 1, picture_height(s) - 1});
  glEnable(GL_SCISSOR_TEST);
  for (int i = 0; i < redraw.count; ++i) {
    const PixelBox& b = redraw.boxes[i];
    if (box_within(b, picture)) continue;
    glScissor(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  for (const Tile& tile : tiles) {
    int begun = 0;
    const PixelBox shown = level_box_in_window(s, tile_box(tile));
    for (int i = 0; i < redraw.count; ++i) {
      const PixelBox part = box_overlap(redraw.boxes[i], shown);
      if (box_empty(part)) continue;
      if (!begun) {
        glBindTexture(GL_TEXTURE_2D, tile.texture);
        glBegin(GL_QUADS);
        begun = 1;
      }
      quad(s, tile, level_pixels_of(s, part));
    }
    if (begun) glEnd();
  }
}

void draw_redraw(const ViewerState& s, const std::vector<Tile>& tiles, const Redraw& redraw) {
  push_pixel_projection(s);
  glEnable(GL_TEXTURE_2D);
  draw_boxes(s, tiles, redraw);
  glDisable(GL_TEXTURE_2D);
  pop_pixel_projection();
}
