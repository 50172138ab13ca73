// Recording drags: while a recording runs, every frame a drag shows goes to
// an animated WebP encoder as it is drawn, with its light position; stopping
// writes capture%3d.webp and the light path beside it as capture%3d.path.
#pragma once

#include "ui/viewer_state.h"

// The most frames one recording keeps, which bounds its memory (a lossless
// 1920 x 1080 frame compresses to about 200 kB); later frames are not taken,
// and stopping writes the ones kept.
constexpr int kRecordingMaxFrames = 10000;

// The longest time one frame stays in a recording, in milliseconds: a
// longer pause, the button held still or let go between two drags, plays
// as this long.
constexpr int kRecordingMaxPauseMs = 1000;

// Starts a recording, or stops the running one and writes it; either way
// the overlay says what happened. Serves the R key and the menu entry.
void command_toggle_recording();

// Keeps the frame just brought up to date: the record's relief, made from
// inputs. Called for every frame of a drag; does nothing unless a recording
// runs, and keeps a frame no different from the last only once.
void record_frame(const FrameInputs& inputs);
