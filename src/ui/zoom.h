// Zoom and pan. The zoom steps through the picture's levels: the shrinks it
// opened at and those between it and full size (1/4, 1/3, 1/2), each the
// picture prepared at that size with its own height map, as if it had
// opened there; then full size (1:1), and 2:1, 4:1 and 8:1, full size with
// each pixel magnified. A level not yet prepared is prepared on a thread of
// its own while the viewer goes on; the full size is prepared that way as
// soon as the picture is on screen, so that the first zoom to 1:1 rarely
// waits. Every zoom keeps the picture's point under the pointer where it is;
// the view never leaves the picture.
#pragma once

#include <memory>

#include "base/picture.h"
#include "startup/prepare.h"
#include "ui/viewer_state.h"

// Where the levels come from: the picture's path and how it was read.
// Keeps its own copy of path.
void start_zoom(ViewerState& s, const char* path, const PictureOptions& options);
// Where the levels come from when no file can be read again (the page): the
// picture decoded elsewhere, upright and at full size, shared with whoever
// holds it.
void start_zoom_decoded(ViewerState& s, std::shared_ptr<const Picture> full,
                        const PictureOptions& options);

// Prepares the full-size level in the background, when the picture opened
// shrunk. Called once the first frame is on screen.
void prepare_full_size_soon(ViewerState& s);

// steps levels in (positive) or out (negative), around window pixel (x, y)
// counted from the bottom-left: the wheel and PageUp/PageDown.
void command_zoom(ViewerState& s, int steps, int x, int y);
// Full size, 1:1, around window pixel (x, y): End.
void command_actual_size(ViewerState& s, int x, int y);
// The level and view the picture opened with: Home.
void command_opening_view(ViewerState& s);
// Moves the view by eighths of the window: the arrow keys.
void command_pan_eighths(ViewerState& s, int right, int up);
// Moves the view so that the picture follows the pointer by (dx, dy) window
// pixels, right and up: the middle button's drag.
void command_pan_pixels(ViewerState& s, int dx, int dy);
// A larger (positive) or smaller light: < and >, Shift with the wheel.
void command_step_light_size(ViewerState& s, int steps);

// Brings the view back inside the picture after the window changed size
// (full screen, a border dragged).
void keep_view_inside(ViewerState& s);

// "1:4", "1:1", "2:1": the level shown, for messages.
void zoom_name(const ViewerState& s, char* text, int size);

// The poll timer (kTimerZoom): takes in a level that finished preparing.
void on_zoom_timer(ViewerState& s);
