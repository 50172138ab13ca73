// Frames rendered on worker threads and handed, in order, to one consumer
// on a thread of its own (an encoder): the drawing thread or the program
// only submits what each frame is made from. Memory stays bounded: a few
// rendered frames are in flight at a time, and a submitted frame costs its
// shading and palette.
#pragma once

#include "base/failure.h"
#include "base/picture.h"
#include "render/renderer.h"

// What one frame is made from.
struct FrameJob {
  Shading shading;
  Palette palette{};
};

// Takes the frames in order, index 0 first. Returns true, or false with the
// reason, which stops the pipeline (later frames are dropped).
using FrameConsumer = bool (*)(void* context, int index, const Picture& frame, Failure* why);

struct FramePipeline;

struct PipelineProgress {
  int submitted = 0;  // frames submitted so far
  int consumed = 0;   // frames the consumer has taken
  int failed = 0;     // 1 once the consumer refused a frame
};

// Starts workers threads that render frames of scene (its source, heights
// and light table; each job brings its palette), and the consumer's thread.
// The threads run at a lower priority than the caller's, so that a window
// drawn beside them stays live. scene's buffers must outlive the pipeline.
// Returns true with *pipeline set, or false with the reason.
bool start_frame_pipeline(const ReliefScene& scene, int workers, FrameConsumer consume,
                          void* context, FramePipeline** pipeline, Failure* why);

// Queues the next frame. Never waits for the workers.
void submit_frame(FramePipeline* pipeline, const FrameJob& job);

// For a caller that submits many frames: waits until fewer than most_queued
// frames wait for a worker (or the pipeline failed), so that the queue's
// memory stays bounded. A drawing thread, which must not wait, never calls
// it.
void wait_for_room(FramePipeline* pipeline, int most_queued);

// Waits until the consumer has taken every submitted frame, calling
// on_progress (if set) now and then from the caller's thread and once at the
// end, then stops the threads and releases the pipeline. Returns true, or
// false with the consumer's reason.
bool finish_frame_pipeline(FramePipeline* pipeline, void (*on_progress)(void*, PipelineProgress),
                           void* progress_context, Failure* why);

// Stops the threads at once, dropping what was not consumed, and releases
// the pipeline. Null is allowed.
void cancel_frame_pipeline(FramePipeline* pipeline);

// Worker threads for a pipeline beside a drawing thread: every core but one,
// and at least one.
int workers_beside_drawing();
// Worker threads for a pipeline that has the machine to itself.
int workers_for_batch();
