// Recording drags. While a recording runs, the frame's advance hands over
// what each drawn frame is made from; the recording samples that at a
// steady rate (record_fps frames a second, ui/recording_timeline), and
// worker threads render and encode the frames beside the drawing thread
// (ui/recording_jobs). Stopping claims capture%3d.mp4 (or .webp) and
// capture%3d.path, the light at each frame, and the file is saved in the
// background while the viewer goes on, its progress in the overlay
// (ui/recording_report). A recording holds the window's view as it was
// when it started, at any zoom; the zoom and the view stay while it runs.
#pragma once

#include "ui/viewer_state.h"

// Starts a recording, or stops the running one and saves it; either way
// the overlay says what happened. Serves the R key and the menu entry.
void command_toggle_recording(ViewerState& s);

// Chooses the format of the recordings started from now on (RecordFormat).
void command_set_record_format(ViewerState& s, int format);

// Takes the frame just brought up to date, made from inputs, into the
// running recording's timeline. Called for every frame of a drag: the
// recordings' workers render and encode only while the drag rests.
void record_frame(ViewerState& s, const FrameInputs& inputs);

// Recordings being saved: the zoom keeps the levels they may read.
int recordings_saving(const ViewerState& s);

// The poll timer (kTimerRecording): the overlay's mark, the saves that
// finished and the progress of the others. An interrupt the program's
// handler noted (s.recordings.interrupted) drops every recording, its
// files removed, and ends the process with status 0.
void on_recording_timer(ViewerState& s);

// Before the program ends (Escape, Quit, the window closed): the running
// recording is stopped and saved and every save completed, their progress
// and outcome on the console. An interrupt meanwhile drops them as above.
void finish_recordings(ViewerState& s);
