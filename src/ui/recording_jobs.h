// A recording's jobs and the threads that do them: the running recording's
// encoder, fed by a frame pipeline whose workers render and encode beside
// the drawing thread (render/frame_pipeline), and the recordings being
// saved, each completed by a saver thread of its own. RecordingJobs owns
// them all: it starts every thread and joins it, and the drawing thread
// takes the outcomes. Values only: nothing here reads the viewer's state.
#pragma once

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "imageio/animations.h"
#include "imageio/capture.h"
#include "imageio/light_path.h"
#include "render/frame_pipeline.h"
#include "render/scene_crop.h"
#include "ui/recording_timeline.h"

constexpr int kVideoFile = 0;  // the order of a recording's names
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

// What a recording is of, worked out by the drawing thread when it starts.
struct RecordingSetup {
  const char* video = nullptr;  // a name beside which the video's bytes go
  int format = 0;               // RecordFormat
  int fps = kRecordFpsRange.start;
  int shrink_factor = 1;        // the level's
  ReliefScene scene;            // the level's
  // A view rather than the whole level: the level's pixels it shows
  // (box), magnified, width x height pixels of the window.
  int cropped = 0;
  PixelBox box{0, 0, -1, -1};
  int magnify = 1;
  int width = 0;
  int height = 0;
  // 1: the toolkit records the window; only the timeline and the light's
  // path are kept here, and no frame is rendered or encoded.
  int window_recorder = 0;
};

// The recording that runs: its timeline, its encoder and the light's path.
struct RunningRecording {
  Timeline timeline;
  int format = 0;
  int shrink_factor = 1;
  std::unique_ptr<FrameSink> sink;
  FramePipeline* pipeline = nullptr;
  LightPath path;     // one position per frame, in the picture's full-size pixels
  int path_full = 0;  // 1 once a position could not be kept
};

// A recording being saved: its thread waits for the encoding and completes
// the files; the drawing thread reads the outcome once done.
struct Saver {
  char names[2][kCaptureNameMax] = {};
  std::unique_ptr<FrameSink> sink;
  FramePipeline* pipeline = nullptr;
  LightPath path;
  int frames = 0;
  char temporary[PATH_MAX] = "";  // the video's file until it takes its name
  std::thread thread;
  std::mutex mutex;
  int encoded = 0;               // guarded: frames encoded so far
  int done = 0;                  // guarded: the thread has finished
  std::atomic<int> finished{0};  // the same, read without the lock on an interrupt
  int video_saved = 0;           // guarded: 1 when the video is in place
  int path_saved = 0;            // guarded: 1 when the path is in place too
  Failure why;                   // guarded: what failed
};

struct RecordingJobs {
  std::unique_ptr<RunningRecording> running;
  std::vector<std::unique_ptr<Saver>> savers;
  DrawingBeat drawing;  // the drag's frames, which the encoding waits for
  // 1 while a recording runs or is being saved: the program's interrupt
  // handler ends the process at once only when nothing is.
  std::atomic<int> busy{0};
  // Set by the program's interrupt handler; whoever polls the jobs then
  // drops them all (drop_all_recordings) and ends the process.
  std::atomic<int> interrupted{0};

  RecordingJobs() = default;
  RecordingJobs(const RecordingJobs&) = delete;
  RecordingJobs& operator=(const RecordingJobs&) = delete;
  // Cancels and joins whatever still runs: nothing is saved then.
  ~RecordingJobs();
};

// ".mp4" or ".webp", by RecordFormat.
const char* video_extension(int format);

// Opens the video and starts the frame pipeline's workers for setup. False
// with the reason, nothing left running, when either fails.
bool start_recording_jobs(RecordingJobs* jobs, const RecordingSetup& setup, Failure* why);

// Hands a frame made from inputs to the running recording's pipeline, and
// the light's position to its path.
void hand_frame(RunningRecording* recording, const FrameInputs& inputs);

// Ends the running recording without saving anything.
void drop_running_recording(RecordingJobs* jobs);

// Ends the running recording and saves it: claims the next names free in
// folder for the video and the path (filling names), and starts a saver
// thread that completes both files. window_height is the path's, for the
// replay. False with the reason when the names can't be claimed; the
// recording is dropped then.
bool save_running_recording(RecordingJobs* jobs, const char* folder, int window_height,
                            char (*names)[kCaptureNameMax], Failure* why);

// Ends a recording of the toolkit's window recorder: claims the next names
// free in folder for the video (with extension, the toolkit's) and the
// path, and writes the path. False with the reason when the names can't be
// claimed or the path can't be written; nothing is left behind then. The
// recording is ended either way.
bool save_window_recording(RecordingJobs* jobs, const char* folder, int window_height,
                           const char* extension, char (*names)[kCaptureNameMax],
                           Failure* why);

// A saver's progress, as a percentage of its frames encoded.
int percent_saved(Saver* saver);
bool saver_done(Saver* saver);

// The savers that are done, joined and taken out of jobs, in the order
// they were started.
std::vector<std::unique_ptr<Saver>> take_finished_savers(RecordingJobs* jobs);

// For the program's interrupt handler, and safe inside one (it touches
// only lock-free atomics): ends the process at once, status 0, when no
// recording runs or is being saved; else tells whoever polls the jobs.
void note_interrupt(RecordingJobs* jobs);

// Removes every file of the recordings that run or are being saved, the
// names claimed included, for an interrupt that ends the process at once;
// the threads are left to the end of the process.
void drop_all_recordings(RecordingJobs* jobs);
