// The steady timeline of a recording: see recording_timeline.h.
#include "ui/recording_timeline.h"

#include <algorithm>

// A clock that went backwards counts as no time, and a gap of 5000 ms adds only 1000.
long long recorded_clock(const Timeline& t, int now_ms) {
  const int gap = now_ms - t.last_real_ms;
  return t.clock_ms + std::min(std::max(gap, 0), kRecordingMaxPauseMs);
}

int frames_due(const Timeline& t, long long clock_ms) {
  // The first frame whose time is not before clock_ms.
  const long long first_after = (clock_ms * t.fps + 999) / 1000;
  // At 30 fps and clock_ms 100, first_after is 3: frames 0 to 2 lie before it, so with 1 emitted,
  // 2 are due.
  return static_cast<int>(std::max(first_after - t.emitted, 0LL));
}

int take_sample(Timeline* t, int now_ms, const FrameInputs& inputs, FrameInputs* held) {
  if (!t->started) {
    t->started = 1;
    t->last_real_ms = now_ms;
  }
  // Must come before last_real_ms is overwritten, as the gap is measured from it.
  const long long clock = recorded_clock(*t, now_ms);
  const int due = frames_due(*t, clock);
  *held = t->last;
  t->emitted += due;
  t->clock_ms = clock;
  t->last_real_ms = now_ms;
  t->last = inputs;
  return due;
}

int close_timeline(Timeline* t, int now_ms) {
  int due = frames_due(*t, recorded_clock(*t, now_ms));
  t->emitted += due;
  // At 30 fps, with the last sample at 40 ms and 2 frames emitted, frame 1 lies at 33 ms, before
  // that sample, so one more is added to show it.
  if (static_cast<long long>(t->emitted - 1) * 1000 < t->clock_ms * t->fps) {
    ++due;
    ++t->emitted;
  }
  return due;
}
