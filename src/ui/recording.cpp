// Recording drags, as the commands and the drawing thread see it: starting
// and stopping, the samples of the frames drawn, and the poll that takes in
// finished saves. The threads are ui/recording_jobs', the timeline's
// arithmetic ui/recording_timeline's and the words ui/recording_report's.
#include "ui/recording.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "ui/messages.h"
#include "ui/recording_report.h"

// How often the overlay's mark and the saving progress are brought up to date.
constexpr unsigned int kPollMs = 250;

// What choosing each format says, by RecordFormat.
static const char* const kRecordFormatChosen[kRecordFormatCount] = {
    "Recordings are MP4",
    "Recordings are WebP",
};

static void start_polling(ViewerState& s) {
  if (s.recording_polling) return;
  s.recording_polling = 1;
  s.toolkit->start_timer(kPollMs, kTimerRecording, 0);
}

static void hand_frames(RunningRecording* r, int count, const FrameInputs& inputs) {
  for (int i = 0; i < count; ++i) hand_frame(r, inputs);
}

void record_frame(ViewerState& s, const FrameInputs& inputs) {
  note_frame_drawn(&s.recordings.drawing);
  RunningRecording* r = s.recordings.running.get();
  if (!r) return;
  FrameInputs held;
  const int due = take_sample(&r->timeline, s.toolkit->elapsed_ms(), inputs, &held);
  hand_frames(r, due, held);
  s.recorded_ms = static_cast<int>(r->timeline.clock_ms);
}

// A recording at the level the picture opened at holds that level whole,
// as a capture does. At any other zoom it holds what the window shows when
// it starts, at the window's size at most.
static RecordingSetup setup_of(const ViewerState& s, const std::string& video) {
  RecordingSetup setup;
  setup.video = video.c_str();
  setup.format = s.record_format;
  setup.fps = s.record_fps;
  setup.shrink_factor = s.picture.shrink_factor;
  setup.scene = relief_scene(s.picture);
  setup.width = picture_width(s);
  setup.height = picture_height(s);
  setup.window_recorder = s.toolkit->record_window != nullptr;
  const int m = s.view_magnify;
  if (s.picture.shrink_factor == s.opening_shrink && m == 1) return setup;
  setup.cropped = 1;
  setup.box = visible_level_box(s);
  setup.magnify = m;
  setup.width = std::min((setup.box.x1 - setup.box.x0 + 1) * m, s.window_width);
  setup.height = std::min((setup.box.y1 - setup.box.y0 + 1) * m, s.window_height);
  return setup;
}

static void start_recording(ViewerState& s) {
  // The video's bytes go beside its final name, in the captures' folder.
  const char* folder = s.output_dir.data();
  const std::string video = std::string(folder) + (folder[0] ? "/" : "") + "capture" +
                            video_extension(s.record_format);
  Failure why;
  if (!start_recording_jobs(&s.recordings, setup_of(s, video), &why)) {
    say_recording_failed(s, why);
    return;
  }
  if (s.toolkit->record_window) s.toolkit->record_window(1, nullptr);
  s.recording = 1;
  s.recorded_ms = 0;
  show_message(s, "Recording started");
  start_polling(s);
}

// Ends the running recording at now_ms and starts its save. False when
// nothing is saved: no frame was drawn (nothing_recorded set), or the names
// could not be claimed (the reason in why, the name tried in names).
static bool stop_recording(ViewerState& s, int now_ms, char (*names)[kCaptureNameMax],
                           int* nothing_recorded, Failure* why) {
  s.recording = 0;
  RunningRecording* r = s.recordings.running.get();
  *nothing_recorded = !r->timeline.started;
  if (*nothing_recorded) {
    drop_running_recording(&s.recordings);
    if (s.toolkit->record_window) s.toolkit->record_window(0, nullptr);
    return false;
  }
  hand_frames(r, close_timeline(&r->timeline, now_ms), r->timeline.last);
  // A view's path replays over the whole level, as high as the picture.
  const int window_height = r->sink->cropped ? r->sink->crop.picture_height
                                             : r->timeline.last.shading.window_height;
  if (!s.toolkit->record_window)
    return save_running_recording(&s.recordings, s.output_dir.data(), window_height, names, why);
  const int frames = r->timeline.emitted;
  const bool saved = save_window_recording(&s.recordings, s.output_dir.data(), window_height,
                                           s.toolkit->window_video_extension(), names, why);
  s.toolkit->record_window(0, saved ? names[kVideoFile] : nullptr);
  if (saved) say_window_saved(s, names[kVideoFile], frames);
  return saved;
}

void command_toggle_recording(ViewerState& s) {
  if (!s.recording) return start_recording(s);
  char names[2][kCaptureNameMax] = {};
  int nothing = 0;
  Failure why;
  if (stop_recording(s, s.toolkit->elapsed_ms(), names, &nothing, &why)) {
    if (!s.toolkit->record_window) say_saving(s, names[kVideoFile]);
  } else if (nothing)
    say_nothing_recorded(s);
  else
    say_not_saved(s, names[kVideoFile], why);
  start_polling(s);
}

void command_set_record_format(ViewerState& s, int format) {
  if (format < 0 || format >= kRecordFormatCount) return;
  s.record_format = format;
  show_message(s, kRecordFormatChosen[format]);
}

int recordings_saving(const ViewerState& s) {
  return static_cast<int>(s.recordings.savers.size());
}

[[noreturn]] static void end_on_interrupt(ViewerState& s) {
  drop_all_recordings(&s.recordings);
  _exit(0);
}

void on_recording_timer(ViewerState& s) {
  s.recording_polling = 0;
  if (s.recordings.interrupted) end_on_interrupt(s);
  for (const auto& saver : take_finished_savers(&s.recordings)) say_saved(s, *saver);
  if (!s.recordings.savers.empty()) show_saving_progress(s, *s.recordings.savers.front(), kPollMs);
  if (s.recording) {
    const Timeline& t = s.recordings.running->timeline;
    s.recorded_ms = t.started ? static_cast<int>(recorded_clock(t, s.toolkit->elapsed_ms())) : 0;
    s.toolkit->post_redisplay();
  }
  if (s.recording || !s.recordings.savers.empty()) start_polling(s);
}

// The toolkit may be gone by the time the program ends, so the last state
// of a running recording lasts a whole pause.
static void stop_at_exit(ViewerState& s) {
  if (!s.recording) return;
  const int now = s.recordings.running->timeline.last_real_ms + kRecordingMaxPauseMs;
  char names[2][kCaptureNameMax] = {};
  int nothing = 0;
  Failure why;
  if (stop_recording(s, now, names, &nothing, &why)) return;
  if (nothing)
    print_nothing_recorded();
  else
    print_not_saved(names[kVideoFile], why);
}

void finish_recordings(ViewerState& s) {
  stop_at_exit(s);
  const bool terminal = isatty(fileno(stderr));
  while (!s.recordings.savers.empty()) {
    Saver* first = s.recordings.savers.front().get();
    while (!saver_done(first)) {
      if (s.recordings.interrupted) end_on_interrupt(s);
      if (terminal) print_saving_progress(*first);
      usleep(100 * 1000);
    }
    for (const auto& saver : take_finished_savers(&s.recordings)) print_saved(*saver, terminal);
  }
}
