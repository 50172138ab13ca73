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

#include "base/toolkit.h"
#include "base/viewer_state.h"
#include "imageio/capture.h"
#include "imageio/light_path.h"
#include "imageio/webp_animation.h"
#include "ui/messages.h"

static_assert(kRecordingMaxFrames <= kLightPathMaxPoints, "every frame keeps its position");

// What a frame is rendered from: two frames drawn from the same inputs are
// the same picture, and the second is not kept.
struct FrameInputs {
  int light_x, light_y, window_height;
  int transparency, damping, light_map_on, glass_factor;
  std::array<std::uint8_t, 3 * kPaletteEntries> palette;
};

struct Recording {
  WebpAnimation* animation = nullptr;  // the encoder; null after a failure
  LightPath path;                      // one position per frame kept, full-size pixels
  int frames = 0;                      // frames kept
  int last_ms = 0;                     // when the last frame starts, in the animation
  int last_clock_ms = 0;               // toolkit time at which it was drawn
  FrameInputs last{};                  // what it was rendered from
  int full_said = 0;                   // 1 once the overlay said the recording is full
  char failure[96] = "";               // why frames are no longer kept; empty while fine
};

// The two files of a recording, in the order of the names claimed.
static const char* const kRecordingExtensions[] = {".webp", ".path"};
constexpr int kWebpFile = 0;
constexpr int kPathFile = 1;

constexpr std::size_t kLineMax = 160;

static Recording recording;

static void show(const char* text) { show_message(kMessageX, kMessageY, text); }

static FrameInputs current_inputs() {
  return FrameInputs{viewer.light_x,      viewer.light_y,      viewer.window_height,
                     viewer.transparency, viewer.damping,      viewer.light_map_on,
                     viewer.glass_factor, viewer.palette};
}

static bool same_inputs(const FrameInputs& a, const FrameInputs& b) {
  return a.light_x == b.light_x && a.light_y == b.light_y &&
         a.window_height == b.window_height && a.transparency == b.transparency &&
         a.damping == b.damping && a.light_map_on == b.light_map_on &&
         a.glass_factor == b.glass_factor && a.palette == b.palette;
}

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
  show(line);
}

static void say_full() {
  if (recording.full_said) return;
  recording.full_said = 1;
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Recording full at %d frames: R saves it",
                kRecordingMaxFrames);
  show(line);
}

void record_frame() {
  if (!viewer.recording || !recording.animation) return;
  const FrameInputs inputs = current_inputs();
  if (recording.frames > 0 && same_inputs(inputs, recording.last)) return;
  if (recording.frames == kRecordingMaxFrames) {
    say_full();
    return;
  }
  const int at_ms = recording.frames == 0 ? 0 : recording.last_ms + time_since_last_frame();
  // The path is in the picture's full-size pixels, for a replay at full size.
  const int f = viewer.shrink_factor;
  if (!append_light_point(&recording.path, viewer.light_x * f, viewer.light_y * f)) {
    fail_recording("out of memory");
    return;
  }
  if (!add_webp_frame(recording.animation, viewer.relief_image, at_ms)) {
    fail_recording("a frame could not be encoded (out of memory?)");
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
  if (!open_webp_animation(viewer.image_width, viewer.image_height, lossless,
                           &recording.animation)) {
    const int too_large =
        viewer.image_width > kWebpMaxDimension || viewer.image_height > kWebpMaxDimension;
    char line[kLineMax];
    if (too_large)
      std::snprintf(line, sizeof line,
                    "Recording failed: a WebP file holds at most %d x %d pixels",
                    kWebpMaxDimension, kWebpMaxDimension);
    else
      std::snprintf(line, sizeof line, "Recording failed: out of memory");
    show(line);
    return;
  }
  viewer.recording = 1;
  show("Recording started");
}

// Writes the light path under its claimed name; says in line how it went
// beside the WebP file that was written. Returns 1 when both are in place.
static int write_path_file(char (*names)[kCaptureNameMax], char* line, std::size_t size) {
  if (write_light_path(names[kPathFile], recording.path)) {
    std::snprintf(line, size, "Recording saved as %s (%d %s)", names[kWebpFile],
                  recording.frames, recording.frames == 1 ? "frame" : "frames");
    return 1;
  }
  const int error = errno;
  std::remove(names[kPathFile]);
  std::snprintf(line, size, "Recording saved as %s; %s failed: %s", names[kWebpFile],
                names[kPathFile], std::strerror(error));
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
  if (!finish_webp_animation(animation, names[kWebpFile], 1, end_ms)) {
    const int error = errno;
    std::remove(names[kWebpFile]);
    std::remove(names[kPathFile]);
    std::snprintf(line, size, "Recording failed: %s: %s", names[kWebpFile],
                  std::strerror(error));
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
  show(line);
}
