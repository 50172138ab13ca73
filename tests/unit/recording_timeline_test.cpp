// The recording's steady timeline, as arithmetic: which frames fall due at
// each sample of a drag, and which state each shows.
#include <gtest/gtest.h>

#include <string>

#include "ui/recording_timeline.h"

namespace {

// The state sampled at step k: a light at (k, 0).
FrameInputs state(int k) {
  FrameInputs inputs;
  inputs.shading.light_x = k;
  return inputs;
}

}  // namespace

// At 10 frames a second. Each step is a sample of the frame drawn at
// now_ms (or the end of the recording), the frames that fall due then and
// the state they show; a state held longer than a pause counts as a pause.
TEST(RecordingTimeline, FramesFallDueAtASteadyRateWithPausesCut) {
  struct Step {
    const char* what;
    int now_ms;
    int closes;  // 1: the recording stops here
    int due;     // frames handed on now
    int shows;   // the state they show, as its light_x
  };
  const Step steps[] = {
      {"the first frame starts the clock", 5000, 0, 0, 0},
      {"a quarter second later", 5250, 0, 3, 1},
      {"at once again", 5250, 0, 0, 0},
      {"three seconds held: one second", 8250, 0, 10, 3},
      {"a few ms", 8260, 0, 0, 0},
      {"the end, 40 ms on", 8300, 1, 1, 5},
  };
  Timeline t;
  t.fps = 10;
  int k = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    FrameInputs held;
    int due = 0;
    if (step.closes) {
      held = t.last;
      due = close_timeline(&t, step.now_ms);
    } else {
      due = take_sample(&t, step.now_ms, state(++k), &held);
    }
    EXPECT_EQ(due, step.due);
    if (due > 0) {
      EXPECT_EQ(held.shading.light_x, step.shows);
    }
  }
  EXPECT_EQ(t.emitted, 14);
  EXPECT_EQ(t.clock_ms, 1260);
}

// The recorded time runs with the clock, a pause at most, never backwards.
TEST(RecordingTimeline, RecordedClockHoldsAStateForAPauseAtMost) {
  struct Case {
    int gap_ms;
    long long clock_ms;
  };
  const Case cases[] = {{0, 500},     {250, 750},     {1000, 1500},
                        {1001, 1500}, {60000, 1500}, {-20, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap_ms);
    Timeline t;
    t.clock_ms = 500;
    t.last_real_ms = 10000;
    EXPECT_EQ(recorded_clock(t, 10000 + c.gap_ms), c.clock_ms);
  }
}

// A recording stopped right after its only sample still shows that state
// once.
TEST(RecordingTimeline, TheLastStateIsShownAtLeastOnce) {
  Timeline t;
  t.fps = 30;
  FrameInputs held;
  EXPECT_EQ(take_sample(&t, 100, state(7), &held), 0);
  EXPECT_EQ(close_timeline(&t, 100), 1);
  EXPECT_EQ(t.last.shading.light_x, 7);
  EXPECT_EQ(t.emitted, 1);
}
