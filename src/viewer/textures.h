// The pictures as textures, for the display paths that keep them: tiles no
// larger than the driver allows, filled once when the window opens, the
// relief's updated where it changed, and boxes of them drawn one picture
// pixel per window pixel.
#pragma once

#include <vector>

#include <GL/gl.h>

#include "base/picture.h"
#include "render/renderer.h"
#include "ui/viewer_state.h"

// One texture holding the picture pixels x0..x0 + width - 1,
// y0..y0 + height - 1.
struct Tile {
  GLuint texture;
  int x0, y0, width, height;
};

struct PictureTextures {
  std::vector<Tile> source;
  std::vector<Tile> relief;
};

// Fills textures with source and relief (null: the relief's are left for
// add_relief_textures). Returns false when the driver has no textures of
// any size or can't hold them all (none are kept then).
bool make_textures(const Picture& source, const Picture* relief, PictureTextures* textures);
// Adds the relief's textures to the source's. Returns false, keeping none,
// when the driver can't hold them.
bool add_relief_textures(const Picture& relief, PictureTextures* textures);
void delete_textures(PictureTextures* textures);

// Copies picture's pixels inside box (picture pixels) into the tiles.
void upload_box(const std::vector<Tile>& tiles, const Picture& picture, const PixelBox& box);

// Boxes of window pixels that a frame redraws from the textures: a relief's
// changed bands, the message's and the mark's places, one spare.
constexpr int kMaxRedrawBoxes = 259;
struct Redraw {
  int count = 0;
  PixelBox boxes[kMaxRedrawBoxes];
};

// Adds the part of box that lies in the window.
void add_redraw(const ViewerState& s, Redraw* redraw, const PixelBox& box);

// Draws the boxes: black where they leave the picture, the tiles' pixels
// elsewhere, as the view shows them; in window pixels, the overlay's
// projection put back after.
void draw_redraw(const ViewerState& s, const std::vector<Tile>& tiles, const Redraw& redraw);

PixelBox window_box(const ViewerState& s);  // every pixel of the window

// Drawing in window pixels, and back to the overlay's projection.
void push_pixel_projection(const ViewerState& s);
void pop_pixel_projection();

// Whether a space-separated extension list names this extension exactly.
int lists_extension(const char* list, const char* name);
