// The frame pipeline: a queue of jobs, worker threads that render them into
// a few reused pictures, and a consumer thread that takes the rendered
// frames in order. One mutex guards the queue and the counters; rendering
// and consuming happen outside it.
#include "render/frame_pipeline.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

struct FramePipeline {
  ReliefScene scene;
  FrameConsumer consume = nullptr;
  void* context = nullptr;

  std::mutex mutex;
  std::condition_variable changed;           // any of the below changed
  std::deque<std::pair<int, FrameJob>> jobs;  // submitted, not yet taken by a worker
  std::map<int, Picture> ready;              // rendered, waiting for the consumer
  std::vector<Picture> spare;                // pictures free to render into
  int submitted = 0;
  int consumed = 0;
  int dropped = 0;        // frames not consumed after a failure
  int failed = 0;
  int quitting = 0;       // the threads end now
  const DrawingBeat* beat = nullptr;  // a drawing thread the workers yield to
  Failure failure;
  std::vector<std::thread> threads;
};

// Pictures in flight beyond one per worker: the consumer's, and one ready.
constexpr int kSpareFrames = 2;

// The threads yield to the caller's: they run only on time no other thread
// wants (SCHED_IDLE), so that a window drawn beside them keeps its frames;
// where that policy is refused, at the lowest nice value. Threads they start
// (an encoder's) inherit it.
// A build without threads (the page's) has no priorities to set.
static void lower_priority() {
#ifndef __EMSCRIPTEN__
  const sched_param idle{};
  if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle) == 0) return;
  const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
  setpriority(PRIO_PROCESS, thread, 19);
#endif
}

// Rows the renderer leaves alone are black, as in a relief rendered once
// from a black picture: a frame of a lower window would otherwise show rows
// of the last frame rendered into the same picture.
static void clear_unshaded_rows(const Shading& shading, Picture* frame) {
  const int last = last_shaded_row(frame->height, shading.window_height);
  for (int y = 0; y < frame->height; ++y)
    if (y < 1 || y > last) std::memset(frame->row(y), 0, frame->row_bytes());
}

static void render_job(const FramePipeline& p, const FrameJob& job, Picture* frame) {
  ReliefScene scene = p.scene;
  scene.palette = job.palette.data();
  clear_unshaded_rows(job.shading, frame);
  render_relief(scene, job.shading, frame->pixels.get());
}

static long long steady_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void note_frame_drawn(DrawingBeat* beat) { beat->last_frame_us = steady_us(); }

void yield_to_drawing(FramePipeline* p, const DrawingBeat* beat) {
  std::lock_guard<std::mutex> lock(p->mutex);
  p->beat = beat;
}

// How long the drawing thread still counts as drawing, in microseconds; 0
// once it rests.
static long long drawing_for(const FramePipeline& p) {
  if (!p.beat) return 0;
  const long long rest_at = p.beat->last_frame_us + kDrawingRestMs * 1000LL;
  const long long left = rest_at - steady_us();
  return left > 0 ? left : 0;
}

static void work(FramePipeline* p) {
  lower_priority();
  std::unique_lock<std::mutex> lock(p->mutex);
  for (;;) {
    p->changed.wait(lock, [p] { return p->quitting || (!p->jobs.empty() && !p->spare.empty()); });
    if (p->quitting) return;
    if (const long long wait_us = drawing_for(*p)) {
      p->changed.wait_for(lock, std::chrono::microseconds(wait_us));
      continue;
    }
    const std::pair<int, FrameJob> job = std::move(p->jobs.front());
    p->jobs.pop_front();
    Picture frame = std::move(p->spare.back());
    p->spare.pop_back();
    lock.unlock();
    render_job(*p, job.second, &frame);
    lock.lock();
    p->ready.emplace(job.first, std::move(frame));
    p->changed.notify_all();
  }
}

static void consume(FramePipeline* p) {
  lower_priority();
  std::unique_lock<std::mutex> lock(p->mutex);
  for (;;) {
    p->changed.wait(lock, [p] { return p->quitting || p->ready.count(p->consumed) > 0; });
    if (p->quitting) return;
    auto next = p->ready.find(p->consumed);
    Picture frame = std::move(next->second);
    p->ready.erase(next);
    const int failed = p->failed;
    lock.unlock();
    Failure why;
    const bool taken = failed || p->consume(p->context, p->consumed, frame, &why);
    lock.lock();
    if (!taken) {
      p->failed = 1;
      p->failure = why;
      // What was not rendered yet is dropped; what is rendered passes by.
      p->dropped += static_cast<int>(p->jobs.size());
      p->jobs.clear();
    }
    ++p->consumed;
    p->spare.push_back(std::move(frame));
    p->changed.notify_all();
  }
}

bool start_frame_pipeline(const ReliefScene& scene, int workers, FrameConsumer consumer,
                          void* context, FramePipeline** pipeline, Failure* why) {
  *pipeline = nullptr;
  FramePipeline* p = new FramePipeline;
  p->scene = scene;
  p->consume = consumer;
  p->context = context;
  if (workers < 1) workers = 1;
  for (int i = 0; i < workers + kSpareFrames; ++i) {
    Picture frame;
    if (!allocate_picture(scene.width, scene.height, 3, &frame, why)) {
      delete p;
      return false;
    }
    clear_picture(&frame);
    p->spare.push_back(std::move(frame));
  }
  for (int i = 0; i < workers; ++i) p->threads.emplace_back(work, p);
  p->threads.emplace_back(consume, p);
  *pipeline = p;
  return true;
}

static PipelineProgress progress_of(const FramePipeline& p) {
  PipelineProgress progress;
  progress.submitted = p.submitted;
  progress.consumed = p.consumed;
  progress.failed = p.failed;
  return progress;
}

void submit_frame(FramePipeline* p, const FrameJob& job) {
  std::lock_guard<std::mutex> lock(p->mutex);
  const int index = p->submitted++;
  if (p->failed) {
    ++p->dropped;
    return;
  }
  p->jobs.emplace_back(index, job);
  p->changed.notify_all();
}

static void stop_threads(FramePipeline* p) {
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    p->quitting = 1;
    p->changed.notify_all();
  }
  for (std::thread& thread : p->threads) thread.join();
}

// Waits, under lock, until done holds, calling on_progress now and then and
// once more at the end.
template <typename Done>
static void wait_reporting(FramePipeline* p, std::unique_lock<std::mutex>& lock, Done done,
                           void (*on_progress)(void*, PipelineProgress), void* context) {
  constexpr auto kProgressEvery = std::chrono::milliseconds(100);
  for (bool finished = done(); ; finished = done()) {
    if (!finished) p->changed.wait_for(lock, kProgressEvery);
    if (on_progress) {
      const PipelineProgress progress = progress_of(*p);
      lock.unlock();
      on_progress(context, progress);
      lock.lock();
    }
    if (finished) return;
  }
}

void wait_for_room(FramePipeline* p, int most_queued) {
  std::unique_lock<std::mutex> lock(p->mutex);
  p->changed.wait(lock, [p, most_queued] {
    return p->failed || static_cast<int>(p->jobs.size()) < most_queued;
  });
}

bool finish_frame_pipeline(FramePipeline* p, void (*on_progress)(void*, PipelineProgress),
                           void* progress_context, Failure* why) {
  std::unique_lock<std::mutex> lock(p->mutex);
  wait_reporting(p, lock, [p] { return p->consumed + p->dropped >= p->submitted; }, on_progress,
                 progress_context);
  const bool ok = !p->failed;
  if (!ok && why) *why = p->failure;
  lock.unlock();
  stop_threads(p);
  delete p;
  return ok;
}

void cancel_frame_pipeline(FramePipeline* p) {
  if (!p) return;
  stop_threads(p);
  delete p;
}

int workers_beside_drawing() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return cores > 1 ? cores - 1 : 1;
}

int workers_for_batch() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return cores > 0 ? cores : 1;
}
