// Recording drags. While a recording runs, the frame's advance hands over
// what each drawn frame is made from; the recording samples that at a
// steady rate (viewer.record_fps frames a second), and worker threads render
// and encode the frames beside the drawing thread. Stopping claims
// capture%3d.mp4 (or .webp) and capture%3d.path, the light at each frame,
// and the file is saved in the background while the viewer goes on, its
// progress in the overlay. A recording holds the window's view as it was
// when it started, at any zoom; the zoom and the view stay while it runs.
#pragma once

#include "ui/viewer_state.h"

// The longest time the recording holds one state, in milliseconds: a longer
// pause, the button held still or let go between two drags, plays as this
// long.
constexpr int kRecordingMaxPauseMs = 1000;

// Starts a recording, or stops the running one and saves it; either way
// the overlay says what happened. Serves the R key and the menu entry.
void command_toggle_recording();

// Chooses the format of the recordings started from now on (RecordFormat).
void command_set_record_format(int format);

// Takes the frame just brought up to date, made from inputs, into the
// running recording's timeline. Called for every frame of a drag: the
// recordings' workers render and encode only while the drag rests.
void record_frame(const FrameInputs& inputs);

// Recordings being saved, and whether one runs: the overlay's mark and the
// exit ask.
int recordings_saving();
