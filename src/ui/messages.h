// The overlay message near the bottom-left corner and the scrolling ticker.
#pragma once

#include "ui/viewer_state.h"

constexpr unsigned int kMessageMs = 2000;  // how long an ordinary message stays

// ticker_mode values: which text the ticker scrolls.
constexpr int kTickerOff = 0;
constexpr int kTickerInfo = 1;
constexpr int kTickerAbout = 2;
constexpr int kTickerHelp = 3;

// Every message goes to the one place the window draws the overlay.
void show_message(ViewerState& s, const char* text);  // for 2000 ms, redraw on expiry
void show_message_for(ViewerState& s, const char* text, unsigned int duration_ms,
                      int redraw_on_expiry);
void on_message_timer(ViewerState& s, int redraw_on_expiry);
// What became of a file written (a capture, a recording): in the overlay;
// and where captures go to a folder of the viewer's choosing (desktop mode),
// also on the console, standard error when it failed, so that the whole path
// can be read there.
void show_file_outcome(ViewerState& s, const char* text, int failed);

// Starts the ticker in mode (1..3) with text, or stops it when that mode runs.
void toggle_ticker(ViewerState& s, const char* text, int mode);
void on_ticker_timer(ViewerState& s);
