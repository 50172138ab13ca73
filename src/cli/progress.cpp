// The frame counter of embossa-render's animations on a terminal.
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

void start_progress(Progress* progress) {
  *progress = Progress{};
  progress->on = isatty(STDERR_FILENO);
}

void show_progress(Progress* progress, const char* what, int done, int total) {
  if (!progress->on) return;
  const long long now = now_ms();
  const int due = !progress->shown || done == total || now - progress->drawn_at_ms >= kRedrawMs;
  if (!due) return;
  std::fprintf(stderr, "\r%s: frame %d of %d", what, done, total);
  std::fflush(stderr);
  progress->shown = 1;
  progress->drawn_at_ms = now;
}

void end_progress(Progress* progress) {
  if (progress->shown) std::fputc('\n', stderr);
  progress->shown = 0;
}
