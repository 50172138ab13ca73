// Recording drags. Each frame goes to libwebp's animation encoder as soon as
// it is drawn, so a recording holds compressed frames and light positions,
// never a list of pictures. Frames keep the real time between them, a pause
// cut to kRecordingMaxPauseMs, so the file plays the drag at its own pace.
// The names are claimed only when the recording stops, exclusively, like
// every capture's.
#include "ui/recording.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <malloc.h>

#include "base/failure.h"
#include "imageio/capture.h"
#include "imageio/light_path.h"
#include "imageio/webp_animation.h"
#include "ui/messages.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"

static_assert(kRecordingMaxFrames <= kLightPathMaxPoints, "every frame keeps its position");

// Room for a reason in the overlay.
constexpr std::size_t kReasonChars = 96;

struct Recording {
  WebpAnimation* animation = nullptr;  // the encoder; null after a failure
  LightPath path;                      // one position per frame kept, full-size pixels
  int frames = 0;                      // frames kept
  int last_ms = 0;                     // when the last frame starts, in the animation
  int last_clock_ms = 0;               // toolkit time at which it was drawn
  FrameInputs last{};                  // what it was rendered from: an equal frame is not kept
  int full_said = 0;                   // 1 once the overlay said the recording is full
  char failure[kReasonChars] = "";     // why frames are no longer kept; empty while fine
};

// The two files of a recording, in the order of the names claimed.
static const char* const kRecordingExtensions[] = {".webp", ".path"};
constexpr int kWebpFile = 0;
constexpr int kPathFile = 1;

constexpr std::size_t kLineMax = 256;

static Recording recording;

// Releases everything a recording holds and ends it.
static void drop_recording() {
  abort_webp_animation(recording.animation);
  free_light_path(&recording.path);
  recording = Recording{};
  viewer.recording = 0;
}

// The time from the last frame to now, as the recording keeps it: at least
// a millisecond, so frames stay in order, and at most a pause.
static int time_since_last_frame() {
  const int gap = tk_elapsed_ms() - recording.last_clock_ms;
  if (gap < 1) return 1;
  return gap > kRecordingMaxPauseMs ? kRecordingMaxPauseMs : gap;
}

// A frame that can't be kept ends the taking of frames: the encoder can only
// be dropped then, and stopping will say why nothing was written.
static void fail_recording(const char* why) {
  abort_webp_animation(recording.animation);
  recording.animation = nullptr;
  std::snprintf(recording.failure, sizeof recording.failure, "%s", why);
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Recording failed: %s", why);
  show_message(line);
}

static void say_full() {
  if (recording.full_said) return;
  recording.full_said = 1;
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Recording full at %d frames: R saves it",
                kRecordingMaxFrames);
  show_message(line);
}

void record_frame(const FrameInputs& inputs) {
  if (!viewer.recording || !recording.animation) return;
  if (recording.frames > 0 && inputs == recording.last) return;
  if (recording.frames == kRecordingMaxFrames) {
    say_full();
    return;
  }
  const int at_ms = recording.frames == 0 ? 0 : recording.last_ms + time_since_last_frame();
  // The path is in the picture's full-size pixels, for a replay at full size.
  const int f = viewer.picture.shrink_factor;
  if (!append_light_point(&recording.path, inputs.shading.light_x * f,
                          inputs.shading.light_y * f)) {
    fail_recording("out of memory");
    return;
  }
  Failure why;
  if (!add_webp_frame(recording.animation, viewer.relief, at_ms, &why)) {
    char reason[kReasonChars];
    describe_failure(why, reason, sizeof reason);
    fail_recording(reason);
    return;
  }
  ++recording.frames;
  recording.last_ms = at_ms;
  recording.last_clock_ms = tk_elapsed_ms();
  recording.last = inputs;
}

// glibc raises its mmap threshold to the size of each large block freed, so
// the picture-sized buffers that libwebp and the GL driver take and free for
// every frame then come from the heap, between the compressed frames the
// encoder keeps, and are never given back: a recording of 150 frames of
// 1920 x 1080 held 1.1 GB. A fixed threshold keeps them mapped apart, and
// the recording costs about its compressed frames.
static void keep_large_blocks_apart() {
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

static void start_recording() {
  drop_recording();
  keep_large_blocks_apart();
  WebpAnimationSettings lossless;
  Failure why;
  if (!open_webp_animation(picture_width(viewer), picture_height(viewer), lossless,
                           &recording.animation, &why)) {
    char reason[kReasonChars];
    describe_failure(why, reason, sizeof reason);
    char line[kLineMax];
    std::snprintf(line, sizeof line, "Recording failed: %s", reason);
    show_message(line);
    return;
  }
  viewer.recording = 1;
  show_message("Recording started");
}

// Writes the light path under its claimed name; says in line how it went
// beside the WebP file that was written. Returns 1 when both are in place.
static int write_path_file(char (*names)[kCaptureNameMax], char* line, std::size_t size) {
  Failure why;
  if (write_light_path(names[kPathFile], recording.path, &why)) {
    std::snprintf(line, size, "Recording saved as %s (%d %s)", names[kWebpFile],
                  recording.frames, recording.frames == 1 ? "frame" : "frames");
    return 1;
  }
  std::remove(names[kPathFile]);
  char reason[kReasonChars];
  describe_failure(why, reason, sizeof reason);
  std::snprintf(line, size, "Recording saved as %s; %s failed: %s", names[kWebpFile],
                names[kPathFile], reason);
  return 0;
}

// Writes the recording under the next free number and says in line what
// happened; the recording is over either way. Returns 1 when every file was
// written. The .path is written only once the .webp is in place, and a
// failure leaves neither behind.
static int write_recording(int last_frame_ms, char* line, std::size_t size) {
  char names[2][kCaptureNameMax];
  int number = 0;
  if (claim_capture_names(kRecordingExtensions, 2, names, &number) != 0) {
    std::snprintf(line, size, "Recording failed: %s: %s", names[kWebpFile],
                  std::strerror(errno));
    return 0;
  }
  const int end_ms = recording.last_ms + last_frame_ms;
  WebpAnimation* animation = recording.animation;
  recording.animation = nullptr;
  Failure why;
  if (!finish_webp_animation(animation, names[kWebpFile], 1, end_ms, &why)) {
    std::remove(names[kWebpFile]);
    std::remove(names[kPathFile]);
    char reason[kReasonChars];
    describe_failure(why, reason, sizeof reason);
    std::snprintf(line, size, "Recording failed: %s: %s", names[kWebpFile], reason);
    return 0;
  }
  return write_path_file(names, line, size);
}

// Ends the running recording, its last frame lasting last_frame_ms, and says
// in line what became of it. Returns 1 when it was written whole, 0
// otherwise.
static int stop_recording(int last_frame_ms, char* line, std::size_t size) {
  int written = 0;
  if (recording.failure[0] != '\0')
    std::snprintf(line, size, "Recording failed: %s", recording.failure);
  else if (recording.frames == 0)
    std::snprintf(line, size, "Recording stopped: no frames, nothing written");
  else
    written = write_recording(last_frame_ms, line, size);
  drop_recording();
  return written;
}

// The process may end while a recording runs (Escape, Quit, the window
// closed): the recording is written then, and the console says how it went.
// The toolkit may be gone by now, so the last frame lasts a whole pause.
static void finish_recording_at_exit() {
  if (!viewer.recording) return;
  char line[kLineMax];
  const int written = stop_recording(kRecordingMaxPauseMs, line, sizeof line);
  std::fprintf(written ? stdout : stderr, "%s\n", line);
}

void command_toggle_recording() {
  static int exit_hook_set = 0;
  if (!exit_hook_set) exit_hook_set = std::atexit(finish_recording_at_exit) == 0;
  if (!viewer.recording) return start_recording();
  char line[kLineMax];
  stop_recording(time_since_last_frame(), line, sizeof line);
  show_message(line);
}
