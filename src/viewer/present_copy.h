// The copy path: the back buffer is never swapped, so it always holds the
// whole frame; a drag frame redraws only what changed (the relief's changed
// boxes, the overlay's old and new place) and copies those parts to the
// window with GLX_MESA_copy_sub_buffer.
#pragma once

#include <GL/glx.h>

#include "ui/viewer_state.h"
#include "render/pixel_boxes.h"
#include "render/relief_update.h"
#include "viewer/textures.h"

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

// What the path remembers of the back buffer between frames.
struct CopyPath {
  CopySubBuffer copy_sub_buffer = nullptr;
  // The back buffer: whether it holds a whole frame, of which picture, and
  // where its overlay was drawn (window pixels).
  int back_whole = 0;
  int back_shows_relief = 0;
  PixelBox back_text = kNoPixels;
  PixelBox back_mark = kNoPixels;  // where the recording's mark was drawn
  int back_mark_ms = 0;            // the time it showed
  int back_panel = 0;              // 1: the keys panel was drawn
  int uncovered = 0;               // 1: the next frame copies the whole window
};

// Looks the extension up on the current GL context. Returns false when the
// driver does not offer it; the path can't be taken then.
bool start_copy_path(CopyPath* copy_path);

void present_copy(CopyPath* copy_path, const ViewerState& s, const PictureTextures& textures,
                  const ReliefChanges& changes, int shows_relief);

void copy_path_lost(CopyPath* copy_path);       // the back buffer no longer holds the last frame
void copy_path_uncovered(CopyPath* copy_path);  // the next frame copies the whole window
