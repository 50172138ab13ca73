// How a frame reaches the window. The pictures live in textures that are
// updated only where the relief changed; where the driver offers it, only
// the changed parts are drawn into the back buffer, which is never swapped
// and so always holds the whole frame, and copied to the window.
#pragma once

#include "ui/viewer_state.h"
#include "viewer/present_copy.h"
#include "render/relief_update.h"
#include "viewer/textures.h"

// The display paths, best first. The window takes the best its driver
// allows, checked once when it opens, and keeps to it.
constexpr int kDisplayPathAuto = 0;
// Textures; the changed parts drawn and copied to the window with
// GLX_MESA_copy_sub_buffer.
constexpr int kDisplayPathCopySubBuffer = 1;
// Textures; the whole window drawn and swapped every frame.
constexpr int kDisplayPathSwap = 2;
// No textures: the whole picture drawn from memory and swapped every frame.
constexpr int kDisplayPathDrawPixels = 3;

// Everything the display remembers between frames: the path, the textures,
// what the back buffer holds and the relief's last update. The window holds
// one, beside the state it shows.
struct DisplayMemory {
  // The path the window should take if its driver allows: automatic for
  // the viewer; the frame benchmark asks for each in turn.
  int requested = kDisplayPathAuto;
  int path = kDisplayPathDrawPixels;  // chosen by start_display
  PictureTextures textures;
  int started = 0;                    // 1 once start_display has run
  int picture_serial = 0;             // the picture the textures hold
  int relief_waits = 0;               // 1: the relief's textures are still to be made
  int view_x = 0, view_y = 0, view_magnify = 1;  // the view the window shows
  CopyPath copy;                      // the copy path's memory of the back buffer
  ReliefUpdates relief;               // the relief's last update
};

// Once the window and its GL context exist: chooses the path and fills the
// textures with the picture. The relief's follow in complete_display, once
// the first frame is on screen, or with the first frame that shows it.
void start_display(DisplayMemory* d, const ViewerState& s);
void complete_display(DisplayMemory* d, const ViewerState& s);

// A frame's first step: while the left button is held, the relief brought
// up to date for the state's light and settings (changes lists where it
// changed) and the frame's inputs handed to a running recording.
void advance_frame(DisplayMemory* d, ViewerState& s, ReliefChanges* changes);
// Its second: the picture shown and the overlay drawn, and the frame handed
// to the window.
void present_frame(DisplayMemory* d, const ViewerState& s, const ReliefChanges& changes);
// Both, for the display callback.
void draw_frame(DisplayMemory* d, ViewerState& s);

// The back buffer no longer holds the last frame: the window changed size.
void display_lost(DisplayMemory* d);

// Something covered the window or uncovered it: the next frame puts the
// whole window back.
void display_uncovered(DisplayMemory* d);

const char* display_path_name(int path);
