// A recording's steady timeline: frame k shows the state at k / fps seconds
// of recorded time, which runs with the clock but holds any one state for
// at most kRecordingMaxPauseMs. Pure arithmetic on the samples the drawing
// thread takes: which frames are due, and when.
#pragma once

#include "base/settings.h"
#include "ui/frame_inputs.h"

// The longest time the recording holds one state, in milliseconds: a longer
// pause, the button held still or let go between two drags, plays as this
// long.
constexpr int kRecordingMaxPauseMs = 1000;

struct Timeline {
  int fps = kRecordFpsRange.start;
  int started = 0;         // 1 once the first frame was drawn
  long long clock_ms = 0;  // recorded time at the last sample
  int last_real_ms = 0;    // toolkit time of the last sample
  FrameInputs last{};      // the state since the last sample
  int emitted = 0;         // frames handed on so far
};

// The recorded time at toolkit time now_ms: the clock's since the last
// sample, a pause at most.
long long recorded_clock(const Timeline& t, int now_ms);

// Frames, each showing t.last, whose time lies before recorded time
// clock_ms and that were not handed on yet.
int frames_due(const Timeline& t, long long clock_ms);

// Takes the sample of a frame drawn at now_ms, made from inputs. Returns
// how many frames of the state before it fall due now, fills *held with
// that state, and counts those frames as handed on.
int take_sample(Timeline* t, int now_ms, const FrameInputs& inputs, FrameInputs* held);

// Ends the timeline at now_ms: the frames of the last state up to then (a
// pause at most), and at least one, so that the last state is shown; all
// counted as handed on.
int close_timeline(Timeline* t, int now_ms);
