// Progress of a long run: one line on standard error, "frame 120 of 300" or
// "12/40 photos", redrawn in place with a carriage return. Only a terminal
// gets it; a log or pipe receives nothing, and neither does a --quiet run.
#pragma once

struct Progress {
  int on = 0;                 // standard error is a terminal, and the run is not quiet
  int shown = 0;              // a line has been drawn
  long long drawn_at_ms = 0;  // monotonic time of the last drawing
};

// quiet: --quiet was given, so no line is drawn.
void start_progress(Progress* progress, int quiet);

// Frame `done` of `total` is written to `what`, which the line names.
// Draws at most every tenth of a second, and always the first and the last
// frame.
void show_progress(Progress* progress, const char* what, int done, int total);

// `done` of `total` things, which unit names ("photos"): "12/40 photos".
// Drawn as often as show_progress draws.
void show_count(Progress* progress, int done, int total, const char* unit);

// Wipes the line, if one was drawn, so that a message can take its place;
// the next show_ draws it again at once.
void clear_progress(Progress* progress);

// Ends the line, if one was drawn, so later messages start on their own.
void end_progress(Progress* progress);
