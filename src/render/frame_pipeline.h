// Frames rendered on worker threads and handed, in order, to one consumer
// on a thread of its own (an encoder): the drawing thread or the program
// only submits what each frame is made from. Memory stays bounded: a few
// rendered frames are in flight at a time, and a submitted frame costs its
// shading and palette.
#pragma once

#include <atomic>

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

// A drawing thread's heartbeat: when it last drew a frame, on the steady
// clock. A pipeline that yields to it renders nothing while it draws.
struct DrawingBeat {
  std::atomic<long long> last_frame_us{0};
};

// How long a drawing thread must rest before the workers that yield to it
// go on: a drag's frames come every few milliseconds, and a pause of this
// long is the drag's end or the pointer held still.
constexpr int kDrawingRestMs = 100;

// Called by the drawing thread for every frame it draws.
void note_frame_drawn(DrawingBeat* beat);

// From now on the workers take no new frame while beat shows the drawing
// thread at work: rendering and encoding share the memory and caches with
// the window's frames, and on a machine of few cores they would cost the
// drag a fifth of its frames. The frames wait, costing their settings only,
// and are rendered as soon as the drag rests. beat must outlive the
// pipeline.
void yield_to_drawing(FramePipeline* pipeline, const DrawingBeat* beat);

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
