// What is said of recordings: the overlay's lines while the viewer runs
// (a failure, the saving progress, how a save went) and the console's
// while the program ends (the progress and the outcome of each save).
#pragma once

#include <cstddef>

#include "base/failure.h"
#include "ui/recording_jobs.h"
#include "ui/viewer_state.h"

// Room for a line that names both files and a reason.
constexpr std::size_t kRecordingLineMax = 2 * kCaptureNameMax + 256;

// "Recording failed: " and the reason, in the overlay.
void say_recording_failed(ViewerState& s, const Failure& why);

// A recording stopped: what its save began with, or why it did not.
void say_saving(ViewerState& s, const char* video);
void say_not_saved(ViewerState& s, const char* video, const Failure& why);
void say_nothing_recorded(ViewerState& s);
// A recording of the toolkit's window recorder saved: its video and path
// are complete at once.
void say_window_saved(ViewerState& s, const char* video, int frames);

// How a finished save went, as one line.
void format_saved(Saver& saver, char* line, std::size_t size);
// In the overlay (and on the console in desktop mode).
void say_saved(ViewerState& s, Saver& saver);

// The first save's progress, unless another message is up: it takes its
// turn between them. Shown for a little longer than a poll.
void show_saving_progress(ViewerState& s, Saver& saver, unsigned int poll_ms);

// The console while the program ends: the progress on a terminal, rewritten
// in place, then how the save went.
void print_saving_progress(Saver& saver);
void print_saved(Saver& saver, int after_progress);
void print_nothing_recorded();
void print_not_saved(const char* video, const Failure& why);
