// The threads of recording drags: the frame pipeline's workers, started with
// a recording, and a saver thread for each recording being saved, which
// waits for the encoding and completes the files. Stopping claims the names
// exclusively, as every capture's are, so nothing is ever replaced.
#include "ui/recording_jobs.h"

#include <cstdio>

#include <malloc.h>
#include <unistd.h>

static bool take_frame(void* context, int, const Picture& frame, Failure* why) {
  FrameSink* sink = static_cast<FrameSink*>(context);
  if (!sink->cropped) return add_animation_frame(sink->animation, frame, why);
  copy_crop_view(sink->crop, frame.pixels.get(), sink->magnify, &sink->view);
  return add_animation_frame(sink->animation, sink->view, why);
}

// glibc raises its mmap threshold to the size of each large block freed, so
// picture-sized buffers taken and freed while encoding would come from the
// heap between the encoder's blocks and never be given back. A fixed
// threshold keeps them mapped apart.
static void keep_large_blocks_apart() {
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

static void note_busy(RecordingJobs* jobs) {
  jobs->busy = jobs->running || !jobs->savers.empty() ? 1 : 0;
}

static void drop(FrameSink* sink, FramePipeline* pipeline, LightPath* path) {
  cancel_frame_pipeline(pipeline);
  abort_animation(sink->animation);
  sink->animation = nullptr;
  free_light_path(path);
}

// A recording of a view renders its frames from a crop of the view's part
// of the level, so that a frame at 1:1 costs a window's pixels, not the
// whole photo's, and cuts and magnifies them as the window shows them.
static bool prepare_sink(const RecordingSetup& setup, FrameSink* sink, Failure* why) {
  if (!setup.cropped) return true;
  sink->cropped = 1;
  sink->magnify = setup.magnify;
  return crop_scene(setup.scene, setup.box, &sink->crop, why) &&
         allocate_picture(setup.width, setup.height, 3, &sink->view, why, true);
}

bool start_recording_jobs(RecordingJobs* jobs, const RecordingSetup& setup, Failure* why) {
  keep_large_blocks_apart();
  auto r = std::make_unique<RunningRecording>();
  r->format = setup.format;
  r->timeline.fps = setup.fps;
  r->shrink_factor = setup.shrink_factor;
  r->sink = std::make_unique<FrameSink>();
  AnimationSettings settings;
  settings.fps = setup.fps;
  settings.live = 1;
  FrameSink* sink = r->sink.get();
  if (setup.window_recorder) {
    jobs->running = std::move(r);
    note_busy(jobs);
    return true;
  }
  if (!prepare_sink(setup, sink, why) ||
      !open_animation(setup.video, setup.width, setup.height, settings, &sink->animation, why) ||
      !start_frame_pipeline(sink->cropped ? sink->crop.scene : setup.scene,
                            workers_beside_drawing(), take_frame, sink, &r->pipeline, why)) {
    drop(sink, r->pipeline, &r->path);
    return false;
  }
  yield_to_drawing(r->pipeline, &jobs->drawing);
  jobs->running = std::move(r);
  note_busy(jobs);
  return true;
}

void hand_frame(RunningRecording* r, const FrameInputs& inputs) {
  FrameJob job;
  job.shading = r->sink->cropped ? crop_shading(r->sink->crop, inputs.shading) : inputs.shading;
  job.palette = inputs.palette;
  if (r->pipeline) submit_frame(r->pipeline, job);
  const int f = r->shrink_factor;
  if (!r->path_full &&
      !append_light_point(&r->path, inputs.shading.light_x * f, inputs.shading.light_y * f))
    r->path_full = 1;
}

void drop_running_recording(RecordingJobs* jobs) {
  if (!jobs->running) return;
  RunningRecording* r = jobs->running.get();
  drop(r->sink.get(), r->pipeline, &r->path);
  jobs->running.reset();
  note_busy(jobs);
}

static void note_progress(void* saver, PipelineProgress progress) {
  Saver* s = static_cast<Saver*>(saver);
  std::lock_guard<std::mutex> lock(s->mutex);
  s->encoded = progress.consumed;
}

// The saver's work, on its own thread: wait for the encoding, complete the
// video, then the path beside it. Nothing half-done is left: a failure
// removes both names.
static void save(Saver* s) {
  Failure why;
  const bool encoded = finish_frame_pipeline(s->pipeline, note_progress, s, &why);
  s->pipeline = nullptr;
  bool video = false;
  if (encoded)
    video = finish_animation(s->sink->animation, s->names[kVideoFile], 1, &why);
  else
    abort_animation(s->sink->animation);
  s->sink.reset();
  const bool path = video && write_light_path(s->names[kPathFile], s->path, &why);
  if (!video) std::remove(s->names[kVideoFile]);
  if (!path) std::remove(s->names[kPathFile]);
  std::lock_guard<std::mutex> lock(s->mutex);
  s->why = why;
  s->video_saved = video;
  s->path_saved = path;
  s->done = 1;
  s->finished = 1;
}

// The video's extension, by RecordFormat.
static const char* const kVideoExtensions[kRecordFormatCount] = {".mp4", ".webp"};

const char* video_extension(int format) {
  return kVideoExtensions[format >= 0 && format < kRecordFormatCount ? format : kRecordMp4];
}

bool save_running_recording(RecordingJobs* jobs, const char* folder, int window_height,
                            char (*names)[kCaptureNameMax], Failure* why) {
  std::unique_ptr<RunningRecording> r = std::move(jobs->running);
  auto s = std::make_unique<Saver>();
  const char* const extensions[] = {video_extension(r->format), ".path"};
  int number = 0;
  // The reason is the system's alone: the name tried says what failed.
  if (!claim_capture_names(folder, extensions, 2, s->names, &number, why)) {
    std::snprintf(names[kVideoFile], kCaptureNameMax, "%s", s->names[kVideoFile]);
    drop(r->sink.get(), r->pipeline, &r->path);
    note_busy(jobs);
    return false;
  }
  std::snprintf(s->temporary, sizeof s->temporary, "%s", animation_file(r->sink->animation));
  s->sink = std::move(r->sink);
  s->pipeline = r->pipeline;
  s->path = r->path;
  s->path.shown_at = r->shrink_factor;
  s->path.window_height = window_height;
  s->frames = r->timeline.emitted;
  for (int i = 0; i < 2; ++i) std::snprintf(names[i], kCaptureNameMax, "%s", s->names[i]);
  s->thread = std::thread(save, s.get());
  jobs->savers.push_back(std::move(s));
  note_busy(jobs);
  return true;
}

bool save_window_recording(RecordingJobs* jobs, const char* folder, int window_height,
                           const char* extension, char (*names)[kCaptureNameMax],
                           Failure* why) {
  std::unique_ptr<RunningRecording> r = std::move(jobs->running);
  note_busy(jobs);
  const char* const extensions[] = {extension, ".path"};
  int number = 0;
  bool saved = claim_capture_names(folder, extensions, 2, names, &number, why);
  if (saved) {
    r->path.shown_at = r->shrink_factor;
    r->path.window_height = window_height;
    saved = write_light_path(names[kPathFile], r->path, why);
    if (!saved) {
      std::remove(names[kVideoFile]);
      std::remove(names[kPathFile]);
    }
  }
  free_light_path(&r->path);
  return saved;
}

int percent_saved(Saver* s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  if (s->done) return 100;
  return s->frames ? s->encoded * 100 / s->frames : 100;
}

bool saver_done(Saver* s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  return s->done != 0;
}

std::vector<std::unique_ptr<Saver>> take_finished_savers(RecordingJobs* jobs) {
  std::vector<std::unique_ptr<Saver>> finished;
  for (auto it = jobs->savers.begin(); it != jobs->savers.end();) {
    if (!saver_done(it->get())) {
      ++it;
      continue;
    }
    (*it)->thread.join();
    free_light_path(&(*it)->path);
    finished.push_back(std::move(*it));
    it = jobs->savers.erase(it);
  }
  note_busy(jobs);
  return finished;
}

void note_interrupt(RecordingJobs* jobs) {
  if (!jobs->busy) _exit(0);
  jobs->interrupted = 1;
}

void drop_all_recordings(RecordingJobs* jobs) {
  if (jobs->running && jobs->running->sink->animation) {
    const char* file = animation_file(jobs->running->sink->animation);
    if (file && file[0] != '\0') unlink(file);
  }
  for (const auto& s : jobs->savers) {
    if (s->finished) continue;
    if (s->temporary[0] != '\0') unlink(s->temporary);
    unlink(s->names[kVideoFile]);
    unlink(s->names[kPathFile]);
  }
}

RecordingJobs::~RecordingJobs() {
  drop_running_recording(this);
  for (auto& s : savers)
    if (s->thread.joinable()) s->thread.join();
  for (auto& s : savers) free_light_path(&s->path);
}
