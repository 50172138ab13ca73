// Recording drags without slowing them. The drawing thread only samples:
// the timeline turns the frames drawn into frames at a steady rate, each the
// state at its time, and hands what each is made from (its shading and
// palette) to a frame pipeline, whose worker threads render and encode it
// (render/frame_pipeline). Stopping claims the names, exclusively like every
// capture's, and a saver thread of its own waits for the encoding and
// completes the files, while the drawing thread polls it from a timer.
#include "ui/recording.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "base/failure.h"
#include "imageio/animations.h"
#include "imageio/capture.h"
#include "imageio/light_path.h"
#include "render/frame_pipeline.h"
#include "render/scene_crop.h"
#include "ui/messages.h"
#include "ui/toolkit.h"

// Room for a reason in the overlay.
constexpr std::size_t kReasonChars = 128;
// Room for a line that names both files and a reason.
constexpr std::size_t kLineMax = 2 * kCaptureNameMax + 256;
// How often the overlay's mark and the saving progress are brought up to date.
constexpr unsigned int kPollMs = 250;

// The two files of a recording, in the order of the names claimed.
struct RecordFormatFiles {
  const char* video;       // the animation's extension
  const char* chosen;      // what choosing the format says
};
static const RecordFormatFiles kRecordFormats[kRecordFormatCount] = {
    {".mp4", "Recordings are MP4"},
    {".webp", "Recordings are WebP"},
};
constexpr int kVideoFile = 0;
constexpr int kPathFile = 1;

// Where the rendered frames go, on the encoding thread: into the video as
// they are, when the recording holds the whole level, or as the window's
// view of them, cut out of a crop of the level and magnified.
struct FrameSink {
  Animation* animation = nullptr;
  int cropped = 0;  // 1: the frames are crop's, and view is what is encoded
  SceneCrop crop;
  int magnify = 1;
  Picture view;
};

// The steady timeline: frame k shows the state at k / fps seconds of
// recorded time, which runs with the clock but holds any one state for at
// most kRecordingMaxPauseMs.
struct Timeline {
  int fps = kRecordFpsRange.start;
  int started = 0;        // 1 once the first frame was drawn
  long long clock_ms = 0; // recorded time at the last sample
  int last_real_ms = 0;   // toolkit time of the last sample
  FrameInputs last{};     // the state since the last sample
  int emitted = 0;        // frames handed to the pipeline
};

// A recording that runs: its timeline, its encoder and the light's path.
struct Recording {
  Timeline timeline;
  int format = kRecordMp4;
  int shrink_factor = 1;
  std::unique_ptr<FrameSink> sink;
  FramePipeline* pipeline = nullptr;
  LightPath path;        // one position per frame, in the picture's full-size pixels
  int path_full = 0;     // 1 once a position could not be kept
};

// A recording being saved: its own thread waits for the encoding and
// completes the files; the drawing thread reads the outcome when done.
struct Saver {
  char names[2][kCaptureNameMax] = {};
  std::unique_ptr<FrameSink> sink;
  FramePipeline* pipeline = nullptr;
  LightPath path;
  int frames = 0;
  std::thread thread;
  std::mutex mutex;
  int encoded = 0;              // guarded: frames encoded so far
  int done = 0;                 // guarded: the thread has finished
  std::atomic<int> finished{0};  // the same, for a signal handler to read
  char temporary[PATH_MAX] = "";  // the video's file until it takes its name
  char outcome[kLineMax] = "";  // guarded: what the overlay says then
  int saved = 0;                // guarded: 1 when both files are in place
};

static std::unique_ptr<Recording> running;
static std::vector<std::unique_ptr<Saver>> savers;
static int polling = 0;  // 1 while the poll timer is armed
static DrawingBeat drawing;  // the drag's frames, which the encoding waits for

static const char* video_extension(int format) {
  return kRecordFormats[format >= 0 && format < kRecordFormatCount ? format : kRecordMp4].video;
}

static bool take_frame(void* context, int, const Picture& frame, Failure* why) {
  FrameSink* sink = static_cast<FrameSink*>(context);
  if (!sink->cropped) return add_animation_frame(sink->animation, frame, why);
  copy_crop_view(sink->crop, frame.pixels.get(), sink->magnify, &sink->view);
  return add_animation_frame(sink->animation, sink->view, why);
}

// The reason as one line, after a prefix: "Recording failed: ...".
static void say_failure(const char* prefix, const Failure& why) {
  char reason[kReasonChars];
  describe_failure(why, reason, sizeof reason);
  char line[kLineMax];
  std::snprintf(line, sizeof line, "%s%s", prefix, reason);
  show_file_outcome(line, 1);
}

// Hands frame k of the timeline to the pipeline, with the light's position.
static void emit(Recording* r, const FrameInputs& inputs) {
  FrameJob job;
  job.shading = r->sink->cropped ? crop_shading(r->sink->crop, inputs.shading) : inputs.shading;
  job.palette = inputs.palette;
  submit_frame(r->pipeline, job);
  const int f = r->shrink_factor;
  if (!r->path_full &&
      !append_light_point(&r->path, inputs.shading.light_x * f, inputs.shading.light_y * f))
    r->path_full = 1;
  ++r->timeline.emitted;
}

// Every frame whose time lies before recorded time clock_ms shows the state
// held since the last sample.
static void emit_until(Recording* r, long long clock_ms) {
  Timeline& t = r->timeline;
  while (static_cast<long long>(t.emitted) * 1000 < clock_ms * t.fps) emit(r, t.last);
}

// The recorded time now: the clock's, but a state is held for at most a
// pause.
static long long clock_now(const Timeline& t, int now_ms) {
  const int gap = now_ms - t.last_real_ms;
  return t.clock_ms + std::min(std::max(gap, 0), kRecordingMaxPauseMs);
}

void record_frame(const FrameInputs& inputs) {
  note_frame_drawn(&drawing);
  if (!running) return;
  Timeline& t = running->timeline;
  const int now = tk_elapsed_ms();
  if (!t.started) {
    t.started = 1;
    t.last_real_ms = now;
  }
  const long long clock = clock_now(t, now);
  emit_until(running.get(), clock);
  t.clock_ms = clock;
  t.last_real_ms = now;
  t.last = inputs;
  viewer.recorded_ms = static_cast<int>(clock);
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

static void drop(FrameSink* sink, FramePipeline* pipeline, LightPath* path) {
  cancel_frame_pipeline(pipeline);
  abort_animation(sink->animation);
  sink->animation = nullptr;
  free_light_path(path);
}

static void poll(int value);

static void start_polling() {
  if (polling) return;
  polling = 1;
  tk_start_timer(kPollMs, poll, 0);
}

// A recording at the level the picture opened at holds that level whole,
// as a capture does. At any other zoom it holds what the window shows when
// it starts: the frames are rendered from a crop of the view's part of the
// level, so that a frame at 1:1 costs a window's pixels, not the whole
// photo's, and are cut and magnified as the window shows them. The view
// stays as it is while recording (ui/zoom).
static bool sink_for_view(FrameSink* sink, int* width, int* height, Failure* why) {
  const int m = viewer.view_magnify;
  *width = picture_width(viewer);
  *height = picture_height(viewer);
  if (viewer.picture.shrink_factor == viewer.opening_shrink && m == 1) return true;
  const PixelBox box = visible_level_box(viewer);
  const int columns = box.x1 - box.x0 + 1, rows = box.y1 - box.y0 + 1;
  *width = std::min(columns * m, viewer.window_width);
  *height = std::min(rows * m, viewer.window_height);
  sink->cropped = 1;
  sink->magnify = m;
  return crop_scene(relief_scene(viewer.picture), box, &sink->crop, why) &&
         allocate_picture(*width, *height, 3, &sink->view, why, true);
}

static void start_recording() {
  keep_large_blocks_apart();
  auto r = std::make_unique<Recording>();
  r->format = viewer.record_format;
  r->timeline.fps = viewer.record_fps;
  r->shrink_factor = viewer.picture.shrink_factor;
  r->sink = std::make_unique<FrameSink>();
  // The video's bytes go beside its final name, in the captures' folder.
  const char* folder = viewer.output_dir.data();
  const std::string near = std::string(folder) + (folder[0] ? "/" : "") + "capture" +
                           video_extension(r->format);
  AnimationSettings settings;
  settings.fps = r->timeline.fps;
  settings.live = 1;
  Failure why;
  int width = 0, height = 0;
  FrameSink* sink = r->sink.get();
  const ReliefScene scene = relief_scene(viewer.picture);
  if (!sink_for_view(sink, &width, &height, &why) ||
      !open_animation(near.c_str(), width, height, settings, &sink->animation, &why) ||
      !start_frame_pipeline(sink->cropped ? sink->crop.scene : scene, workers_beside_drawing(),
                            take_frame, sink, &r->pipeline, &why)) {
    drop(sink, r->pipeline, &r->path);
    say_failure("Recording failed: ", why);
    return;
  }
  yield_to_drawing(r->pipeline, &drawing);
  running = std::move(r);
  viewer.recording = 1;
  viewer.recorded_ms = 0;
  show_message("Recording started");
  start_polling();
}

// The saver's work, on its own thread: wait for the encoding, complete the
// video, then the path beside it. Nothing half-done is left: a failure
// removes both names.
static void note_progress(void* saver, PipelineProgress progress) {
  Saver* s = static_cast<Saver*>(saver);
  std::lock_guard<std::mutex> lock(s->mutex);
  s->encoded = progress.consumed;
}

static void save(Saver* s) {
  Failure why;
  const bool encoded = finish_frame_pipeline(s->pipeline, note_progress, s, &why);
  s->pipeline = nullptr;
  bool ok = false;
  if (encoded) {
    ok = finish_animation(s->sink->animation, s->names[kVideoFile], 1, &why);
  } else {
    abort_animation(s->sink->animation);
  }
  s->sink.reset();
  const bool path_written = ok && write_light_path(s->names[kPathFile], s->path, &why);
  char reason[kReasonChars];
  describe_failure(why, reason, sizeof reason);
  char outcome[kLineMax];
  if (path_written)
    std::snprintf(outcome, sizeof outcome, "Recording saved as %s (%d %s)", s->names[kVideoFile],
                  s->frames, s->frames == 1 ? "frame" : "frames");
  else if (ok)
    std::snprintf(outcome, sizeof outcome, "Recording saved as %s; %s failed: %s",
                  s->names[kVideoFile], s->names[kPathFile], reason);
  else
    std::snprintf(outcome, sizeof outcome, "Recording failed: %s: %s", s->names[kVideoFile],
                  reason);
  if (!ok) std::remove(s->names[kVideoFile]);
  if (!path_written) std::remove(s->names[kPathFile]);
  std::lock_guard<std::mutex> lock(s->mutex);
  std::snprintf(s->outcome, sizeof s->outcome, "%s", outcome);
  s->saved = path_written;
  s->done = 1;
  s->finished = 1;
}

// Ends the running recording: the frames up to now, the names claimed, and
// a saver started. Says in line what became of it when it can't be saved.
// The last state lasts until now_ms, a pause at most, and is shown at least
// once.
static void close_timeline(Recording* r, int now_ms) {
  const Timeline& t = r->timeline;
  emit_until(r, clock_now(t, now_ms));
  if (static_cast<long long>(t.emitted - 1) * 1000 < t.clock_ms * t.fps) emit(r, t.last);
}

static bool stop_recording(int now_ms, char* line, std::size_t size) {
  std::unique_ptr<Recording> r = std::move(running);
  viewer.recording = 0;
  if (!r->timeline.started) {
    drop(r->sink.get(), r->pipeline, &r->path);
    std::snprintf(line, size, "Recording stopped: no frames, nothing written");
    return false;
  }
  close_timeline(r.get(), now_ms);
  auto s = std::make_unique<Saver>();
  const char* const extensions[] = {video_extension(r->format), ".path"};
  int number = 0;
  Failure why;
  if (!claim_capture_names(viewer.output_dir.data(), extensions, 2, s->names, &number, &why)) {
    char reason[kReasonChars];
    describe_failure(why, reason, sizeof reason);
    std::snprintf(line, size, "Recording failed: %s: %s", s->names[kVideoFile], reason);
    drop(r->sink.get(), r->pipeline, &r->path);
    return false;
  }
  std::snprintf(s->temporary, sizeof s->temporary, "%s", animation_file(r->sink->animation));
  s->sink = std::move(r->sink);
  s->pipeline = r->pipeline;
  s->path = r->path;
  s->path.shown_at = r->shrink_factor;
  // A view's path replays over the whole level, as high as the picture.
  s->path.window_height = s->sink->cropped ? s->sink->crop.picture_height
                                           : r->timeline.last.shading.window_height;
  s->frames = r->timeline.emitted;
  Saver* saver = s.get();
  s->thread = std::thread(save, saver);
  savers.push_back(std::move(s));
  std::snprintf(line, size, "Saving %s ...", saver->names[kVideoFile]);
  return true;
}

// A saver's progress as a percentage of its frames encoded.
static int percent_saved(Saver* s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  if (s->done) return 100;
  return s->frames ? s->encoded * 100 / s->frames : 100;
}

// The progress is shown unless another message is up: it takes its turn
// between them.
static bool overlay_free() {
  return viewer.message_count == 0 ||
         std::strncmp(viewer.message_text.data(), "Saving ", 7) == 0;
}

// Takes in the savers that are done, saying how each went; and says how far
// the first of the others is.
static void look_at_savers() {
  for (auto it = savers.begin(); it != savers.end();) {
    Saver* s = it->get();
    int done;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      done = s->done;
    }
    if (!done) {
      ++it;
      continue;
    }
    s->thread.join();
    free_light_path(&s->path);
    show_file_outcome(s->outcome, !s->saved);
    it = savers.erase(it);
  }
}

static void poll(int) {
  polling = 0;
  look_at_savers();
  if (!savers.empty() && overlay_free()) {
    char line[kLineMax];
    std::snprintf(line, sizeof line, "Saving %s ... %d%%", savers.front()->names[kVideoFile],
                  percent_saved(savers.front().get()));
    show_message_for(line, kPollMs + 100, 1);
  }
  if (viewer.recording) {
    viewer.recorded_ms = static_cast<int>(clock_now(running->timeline, tk_elapsed_ms()));
    if (!running->timeline.started) viewer.recorded_ms = 0;
    tk_post_redisplay();
  }
  if (viewer.recording || !savers.empty()) start_polling();
}

int recordings_saving() { return static_cast<int>(savers.size()); }

// Savers an interrupt during the exit drops: it removes their files, the
// claimed names included, and ends the process, as an interrupt always
// does. Only what a signal handler may do: unlink and _exit.
constexpr int kMostDropped = 16;
static Saver* dropped_on_interrupt[kMostDropped];
static std::atomic<int> droppable{0};

static void on_interrupt_while_saving(int) {
  for (int i = 0; i < droppable; ++i) {
    const Saver* s = dropped_on_interrupt[i];
    if (s->finished) continue;
    if (s->temporary[0] != '\0') unlink(s->temporary);
    unlink(s->names[kVideoFile]);
    unlink(s->names[kPathFile]);
  }
  _exit(0);
}

static void drop_on_interrupt() {
  int count = 0;
  for (auto& s : savers)
    if (count < kMostDropped) dropped_on_interrupt[count++] = s.get();
  droppable = count;
  std::signal(SIGINT, on_interrupt_while_saving);
}

// The process may end while a recording runs or is being saved (Escape,
// Quit, the window closed): each is finished first, its progress on the
// console, and the console says how it went. An interrupt then drops them.
static void finish_at_exit() {
  // The toolkit may be gone by now, so the last state lasts a whole pause.
  if (running) {
    char line[kLineMax];
    const int now = running->timeline.last_real_ms + kRecordingMaxPauseMs;
    if (!stop_recording(now, line, sizeof line)) std::fprintf(stderr, "%s\n", line);
  }
  drop_on_interrupt();
  for (auto& s : savers) {
    const bool terminal = isatty(fileno(stderr));
    while (true) {
      {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->done) break;
      }
      if (terminal)
        std::fprintf(stderr, "\rSaving %s: %d%%", s->names[kVideoFile], percent_saved(s.get()));
      usleep(100 * 1000);
    }
    if (terminal) std::fputc('\n', stderr);
    s->thread.join();
    free_light_path(&s->path);
    std::fprintf(s->saved ? stdout : stderr, "%s\n", s->outcome);
  }
  droppable = 0;
  savers.clear();
}

void command_toggle_recording() {
  static int exit_hook_set = 0;
  if (!exit_hook_set) exit_hook_set = std::atexit(finish_at_exit) == 0;
  if (!viewer.recording) return start_recording();
  char line[kLineMax];
  if (stop_recording(tk_elapsed_ms(), line, sizeof line))
    show_message(line);
  else
    show_file_outcome(line, 1);
  start_polling();
}

void command_set_record_format(int format) {
  if (format < 0 || format >= kRecordFormatCount) return;
  viewer.record_format = format;
  show_message(kRecordFormats[format].chosen);
}
