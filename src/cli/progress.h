// Progress of a long run: one line on standard error, "frame 120 of 300",
// redrawn in place with a carriage return. Only a terminal gets it; a log or
// pipe receives nothing.
#pragma once

struct Progress {
  int on = 0;                 // standard error is a terminal
  int shown = 0;              // a line has been drawn
  long long drawn_at_ms = 0;  // monotonic time of the last drawing
};

void start_progress(Progress* progress);

// Frame `done` of `total` is written to `what`, which the line names.
// Draws at most every tenth of a second, and always the first and the last
// frame.
void show_progress(Progress* progress, const char* what, int done, int total);

// Ends the line, if one was drawn, so later messages start on their own.
void end_progress(Progress* progress);
