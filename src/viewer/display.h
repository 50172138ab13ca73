// How a frame reaches the window. The pictures live in textures that are
// updated only where the relief changed; where the driver offers it, only
// the changed parts are drawn into the back buffer, which is never swapped
// and so always holds the whole frame, and copied to the window.
#pragma once

#include "viewer/relief_update.h"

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

// The path the next window should take if its driver allows: automatic for
// the viewer; the frame benchmark asks for each in turn.
void request_display_path(int path);

// Once the window and its GL context exist: chooses the path and fills the
// textures with the picture. The relief's follow in complete_display, once
// the first frame is on screen, or with the first frame that shows it.
void start_display();
int display_started();  // 1 once start_display has run
void complete_display();

// A frame's first step: while the left button is held, the relief brought
// up to date for the record's light and settings (changes lists where it
// changed) and the frame's inputs handed to a running recording.
void advance_frame(ReliefChanges* changes);
// Its second: the picture shown and the overlay drawn, and the frame handed
// to the window.
void present_frame(const ReliefChanges& changes);
// Both, for the display callback.
void draw_frame();

// The back buffer no longer holds the last frame: the window changed size.
void display_lost();

// Something covered the window or uncovered it: the next frame puts the
// whole window back.
void display_uncovered();

int display_path_in_use();  // one of the kDisplayPath* values, never Auto
const char* display_path_name(int path);
