// The progress line of embossa-render's animations and batches on a
// terminal.
#include "cli/progress.h"

#include <cstdio>
#include <ctime>

#include <unistd.h>

// Fast enough to look alive, slow enough that drawing costs nothing.
constexpr long long kRedrawMs = 100;

static long long now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void start_progress(Progress* progress, int quiet) {
  *progress = Progress{};
  progress->on = !quiet && isatty(STDERR_FILENO);
}

// Whether the line is drawn now: the first time, the last, and then at
// most every kRedrawMs. Notes the drawing when it is.
static bool due(Progress* progress, int done, int total) {
  if (!progress->on) return false;
  const long long now = now_ms();
  if (progress->shown && done != total && now - progress->drawn_at_ms < kRedrawMs) return false;
  progress->shown = 1;
  progress->drawn_at_ms = now;
  return true;
}

void show_progress(Progress* progress, const char* what, int done, int total) {
  if (!due(progress, done, total)) return;
  std::fprintf(stderr, "\r%s: frame %d of %d", what, done, total);
  std::fflush(stderr);
}

void show_count(Progress* progress, int done, int total, const char* unit) {
  if (!due(progress, done, total)) return;
  std::fprintf(stderr, "\r%d/%d %s", done, total, unit);
  std::fflush(stderr);
}

// A carriage return and the terminal's erase-to-end-of-line.
void clear_progress(Progress* progress) {
  if (progress->shown) std::fputs("\r\033[K", stderr);
  progress->shown = 0;
}

void end_progress(Progress* progress) {
  if (progress->shown) std::fputc('\n', stderr);
  progress->shown = 0;
}
