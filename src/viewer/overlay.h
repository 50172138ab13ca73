// The overlay's one place: its font, where the message sits, how far its
// glyphs may reach, and its drawing. ui decides what it says and for how
// long (ui/messages); the window draws it here.
#pragma once

#include "render/renderer.h"
#include "ui/viewer_state.h"

// The projection in which the overlay is placed: the shorter window side
// spans this many units.
constexpr double kShortSideUnits = 250.0;

// Sets the projection for a window of width x height pixels.
void set_overlay_projection(int width, int height);

// The window pixels the live message covers, with a margin for glyphs that
// reach past its advance and height; empty when no message is live.
PixelBox overlay_box(const ViewerState& s);

// The live message, kept inside box so that erasing box later removes it
// all. Nothing when no message is live.
void draw_overlay(const ViewerState& s, const PixelBox& box);

// The mark that stays in the window's top-left corner while a recording
// runs: a red dot and the time recorded ("0:07"). The window pixels it
// covers, with a margin; empty when no recording runs.
PixelBox mark_box(const ViewerState& s);

// The mark, kept inside box. Nothing when no recording runs.
void draw_mark(const ViewerState& s, const PixelBox& box);
