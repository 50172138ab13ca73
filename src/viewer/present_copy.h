// The copy path: the back buffer is never swapped, so it always holds the
// whole frame; a drag frame redraws only what changed (the relief's changed
// boxes, the overlay's old and new place) and copies those parts to the
// window with GLX_MESA_copy_sub_buffer.
#pragma once

#include "viewer/relief_update.h"
#include "viewer/textures.h"

// Looks the extension up on the current GL context. Returns false when the
// driver does not offer it; the path can't be taken then.
bool start_copy_path();

void present_copy(const PictureTextures& textures, const ReliefChanges& changes,
                  int shows_relief);

void copy_path_lost();       // the back buffer no longer holds the last frame
void copy_path_uncovered();  // the next frame copies the whole window
