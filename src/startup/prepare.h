// Preparing a picture for the renderer, before any window exists and
// without printing anything: the picture read by whichever reader takes it,
// fitted to the screen, and its height map and light table. Both programs
// build their picture here; a batch may build several side by side.
#pragma once

#include "base/failure.h"
#include "base/settings.h"
#include "render/renderer.h"
#include "startup/fit.h"

struct PictureOptions {
  ScreenQuery ask_screen = nullptr;  // null: the picture at full size
  void* screen_context = nullptr;    // handed to ask_screen
  int shrink = 0;                    // more than 1: shown at 1/shrink, as the viewer showed it
  int keep_orientation = 0;          // 1: a JPEG's stored pixels, not turned upright
  int max_megapixels = kMaxMegapixelsRange.start;  // the picture budget, for every reader
  int keep_alpha = 0;  // 1: a PNG sprite's alpha kept apart, for its maps
  int normals = 0;     // 1: the normal map built too, for normal-lit mode
};

// Reads path and builds every table the renderer needs; the palette is left
// for the caller to load. The screen is asked once the picture's size is
// known, and not at all for a file that can't be read. Returns true, or false
// with the reasons in the order they arose. A warning the JPEG library
// decoded around is kept in why on success too.
bool prepare_picture(const char* path, const PictureOptions& options, PreparedPicture* picture,
                     Failure* why);

// Records the reason for a file that none of the readers takes (the page
// gives it for a file its browser couldn't decode either). Returns false.
bool fail_not_a_picture(Failure* why);

// prepare_picture for a picture decoded elsewhere (the page's browser),
// upright and at full size: fitted as a read picture is, from a copy, and
// its tables built. keep_orientation has no say here.
bool prepare_decoded_picture(const Picture& full, const PictureOptions& options,
                             PreparedPicture* picture, Failure* why);
