// embossa-frame-bench: what a frame of a drag costs on screen. It opens the
// viewer's own window on a display, sweeps the light through a photo-like
// picture as a dragging pointer would, and reports the median milliseconds
// from the light's move until the frame is in the window (and so the frames
// a second a drag gets), next to the shading of the same frames alone, the
// pixels they changed, and what the renderer takes for a whole relief.
//
//   embossa-frame-bench [--display NAME] [--size WxH]... [--frames N] [--step PIXELS]
//                       [--path copy-sub-buffer|swap|draw-pixels]
//                       [--kernel avx512|avx2|portable] [--record mp4|webp]
//                       [--window WxH [--magnify 2|4|8]] [--mode light-map|normal-lit]
//
// --window makes the window smaller than the picture, showing the middle of
// it at 1:1, as the zoom's full size does in a window of that size, or
// magnified, as the zoom's 2:1, 4:1 and 8:1 do. Without --path the window takes the display path the viewer would take on
// this driver; with it, the path named, if the driver allows it. --kernel
// shades with the kernel named instead of the fastest one this processor
// runs, to see a drag as a processor without it would. --record records the
// drag as R does, so that a frame is measured with the encoding beside it,
// and says how long the saving took afterwards. Each size
// runs in a child process of its own, so that one picture's memory and
// window don't weigh on the next. The palettes are found as the viewer finds
// them.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/rgb_image.h"
#include "ui/viewer_state.h"
#include "render/maps.h"
#include "render/renderer.h"
#include "sample_picture.h"
#include "startup/startup.h"
#include "viewer/display.h"
#include "render/relief_update.h"
#include "viewer/window.h"
#include "ui/recording.h"
#include "ui/toolkit.h"

namespace {

// The state the window shows; each size runs in a process of its own.
ViewerState viewer;

struct Size {
  int width, height;
};

struct Options {
  std::vector<Size> sizes;
  int frames = 120;  // measured frames per picture
  int step = 8;      // pixels the light moves between two frames
  int path = kDisplayPathAuto;
  int kernel = kRenderKernelAuto;
  int record = -1;   // a RecordFormat: the drag is recorded; -1: not
  Size window = {0, 0};  // --window: a view of the picture's middle; 0: the picture's size
  int magnify = 1;       // --magnify: each of the view's pixels drawn M x M
  int normal_lit = 0;    // --mode normal-lit: the drag in normal-lit mode
};

// The normal map that start-up builds for the viewer, for normal-lit mode.
int add_normals(PreparedPicture* picture) {
  SampleImage map;
  if (!make_map(kNormalMap, map_source(*picture), MapSettings{}, 1, &map, nullptr)) return -1;
  picture->normals = std::move(map.bytes);
  return 0;
}

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs the toolkit's loop until the window has the picture's size and has
// settled.
int wait_for_window(const Size& size) {
  const Clock::time_point start = Clock::now();
  while (viewer.window_width != size.width || viewer.window_height != size.height) {
    if (ms_since(start) > 10000) return -1;
    process_window_events();
    usleep(1000);
  }
  for (int pass = 0; pass < 50; ++pass) {
    process_window_events();
    usleep(2000);
  }
  return 0;
}

// The light for frame i of the sweep: left to right through the middle of
// the picture, centred, and back again at the edges.
void place_light(const Options& o, int i) {
  const int span = viewer.window_width - 1;
  int x = viewer.window_width / 2 - o.frames * o.step / 2 + i * o.step;
  x = ((x % (2 * span)) + 2 * span) % (2 * span);
  viewer.light_x = x <= span ? x : 2 * span - x;
  viewer.light_y = viewer.window_height / 2;
}

// The window made smaller than the picture, showing its middle.
int show_view(const Options& o) {
  if (o.window.width <= 0) return 0;
  viewer.toolkit->reshape_window(o.window.width, o.window.height);
  if (wait_for_window(o.window) != 0) return -1;
  viewer.view_magnify = o.magnify;
  viewer.view_x = (picture_width(viewer) - o.window.width / o.magnify) / 2;
  viewer.view_y = (picture_height(viewer) - o.window.height / o.magnify) / 2;
  if (viewer.view_x < 0) viewer.view_x = 0;
  if (viewer.view_y < 0) viewer.view_y = 0;
  // As if the picture had opened shrunk and this were its 1:1, so that a
  // recording holds the window's view, as it does zoomed in.
  viewer.opening_shrink = 2;
  return 0;
}

// One frame as the toolkit's loop makes it after a motion event, timed from
// the light's move until the frame is in the window.
double timed_frame(const Options& o, int i) {
  const Clock::time_point start = Clock::now();
  place_light(o, i);
  on_display();
  wait_for_frame();
  return ms_since(start);
}

double renderer_alone(const Options& o) {
  std::vector<double> times;
  for (int i = 0; i < o.frames; ++i) {
    place_light(o, i);
    const Clock::time_point start = Clock::now();
    render_relief(relief_scene(viewer.picture), frame_inputs(viewer).shading,
                  viewer.relief.pixels.get());
    times.push_back(ms_since(start));
  }
  return median(times);
}

// The shading part of the same sweep, without drawing: what the display
// path's relief updates take, and how many pixels their changes cover.
struct ShadingTime {
  double ms;
  double changed_pixels;
};

// The relief brought up to date for the record, as a frame's advance does.
void update_viewer_relief(ReliefChanges* changes) {
  update_relief(&window_display().relief, relief_scene(viewer.picture),
                frame_inputs(viewer).shading, visible_level_box(viewer), viewer.relief.pixels.get(),
                changes);
}

ShadingTime shading_alone(const Options& o) {
  forget_relief_updates(&window_display().relief);
  ReliefChanges changes;
  place_light(o, 0);
  update_viewer_relief(&changes);
  std::vector<double> times, pixels;
  for (int i = 1; i <= o.frames; ++i) {
    place_light(o, i);
    const Clock::time_point start = Clock::now();
    update_viewer_relief(&changes);
    times.push_back(ms_since(start));
    double area = 0;
    for (int b = 0; b < changes.count; ++b) {
      const PixelBox& box = changes.boxes[b];
      area += static_cast<double>(box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
    }
    pixels.push_back(area);
  }
  return {median(times), median(pixels)};
}

// Recording, as R does, into a scratch folder: the drag's frames are
// sampled, rendered and encoded beside it. Returns the folder, or "".
std::string start_recording(const Options& o) {
  if (o.record < 0) return "";
  char folder[] = "/tmp/embossa-frame-bench-record-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) return "";
  viewer.record_format = o.record;
  command_toggle_recording(viewer);
  return folder;
}

// Stops the recording and lets the toolkit's loop run until it is saved;
// says how long the saving took after the drag, and how large the file is.
void stop_recording(const std::string& folder) {
  if (folder.empty()) return;
  viewer.dragging = 0;
  command_toggle_recording(viewer);
  const Clock::time_point start = Clock::now();
  while (recordings_saving(viewer) > 0) {
    process_window_events();
    usleep(10000);
  }
  const double seconds = ms_since(start) / 1000;
  std::string listing = "ls -l " + folder + " | awk 'NR > 1 { print \"  \" $5 \" bytes  \" $9 }'";
  std::printf("  recorded at %d frames a second; saved %.1f s after the drag:\n", viewer.record_fps,
              seconds);
  // A recording that failed says why in the overlay, and nowhere else.
  if (std::strncmp(viewer.message_text.data(), "Recording saved", 15) != 0)
    std::printf("  %s\n", viewer.message_text.data());
  std::fflush(stdout);
  if (std::system(listing.c_str()) != 0) std::printf("  (the files can't be listed)\n");
  if (std::system(("rm -rf " + folder).c_str()) != 0)
    std::printf("  (%s could not be removed)\n", folder.c_str());
}

int measure(const Options& o, const Size& size) {
  viewer.normal_lit = o.normal_lit;
  if (prepare_sample_picture(size.width, size.height, &viewer.picture, &viewer.relief) != 0 ||
      add_normals(&viewer.picture) != 0) {
    std::fprintf(stderr, "embossa-frame-bench: no memory for %d x %d\n", size.width, size.height);
    return 1;
  }
  char title[64];
  std::snprintf(title, sizeof title, "frame bench %d x %d", size.width, size.height);
  window_display().requested = o.path;
  create_viewer_window(viewer, title, {});
  if (wait_for_window(size) != 0) {
    std::fprintf(stderr, "embossa-frame-bench: the window never became %d x %d\n", size.width,
                 size.height);
    return 1;
  }
  if (show_view(o) != 0) {
    std::fprintf(stderr, "embossa-frame-bench: the window never became %d x %d\n",
                 o.window.width, o.window.height);
    return 1;
  }
  // The press: its frame shades everything and is not counted.
  viewer.dragging = 1;
  const std::string recording = start_recording(o);
  timed_frame(o, 0);
  std::vector<double> frames;
  for (int i = 1; i <= o.frames; ++i) frames.push_back(timed_frame(o, i));
  const double frame_ms = median(frames);
  const ShadingTime shading = shading_alone(o);
  const double render_ms = renderer_alone(o);
  std::printf("%5d x %-5d  %-15s  %8.2f ms  %8.1f  %8.2f ms  %10.0f  %8.2f ms\n", size.width,
              size.height, display_path_name(window_display().path), frame_ms, 1000.0 / frame_ms,
              shading.ms, shading.changed_pixels, render_ms);
  std::fflush(stdout);
  stop_recording(recording);
  close_viewer_window();
  return 0;
}

int run_in_child(const Options& o, const Size& size) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) _exit(measure(o, size));
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int parse_size(const char* text, Size* size) {
  return text && std::sscanf(text, "%dx%d", &size->width, &size->height) == 2 &&
         rgb_image_fits(size->width, size->height) && size->height >= 3;
}

int parse_path(const char* text, int* path) {
  for (int p = kDisplayPathCopySubBuffer; text && p <= kDisplayPathDrawPixels; ++p)
    if (std::strcmp(text, display_path_name(p)) == 0) {
      *path = p;
      return 1;
    }
  return 0;
}

const char* kernel_name(int id) {
  for (const RenderKernel& k : kRenderKernels)
    if (k.id == id) return k.name;
  return "plain";
}

// A kernel of the table by name, which this processor must be able to run.
int parse_kernel(const char* text, int* kernel) {
  for (const RenderKernel& k : kRenderKernels) {
    if (!text || std::strcmp(text, k.name) != 0) continue;
    const char* missing = nullptr;
    if (!render_kernel_runs_here(k, &missing)) {
      std::fprintf(stderr, "embossa-frame-bench: the %s kernel can't run here: it needs %s\n",
                   k.name, missing);
      return 0;
    }
    *kernel = k.id;
    return 1;
  }
  return 0;
}

int parse_options(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    Size size;
    if (std::strcmp(argv[i], "--display") == 0 && value) {
      setenv("DISPLAY", value, 1);
    } else if (std::strcmp(argv[i], "--window") == 0 && parse_size(value, &o->window)) {
    } else if (std::strcmp(argv[i], "--size") == 0 && parse_size(value, &size)) {
      o->sizes.push_back(size);
    } else if (std::strcmp(argv[i], "--frames") == 0 && value && std::atoi(value) > 0) {
      o->frames = std::atoi(value);
    } else if (std::strcmp(argv[i], "--step") == 0 && value && std::atoi(value) > 0) {
      o->step = std::atoi(value);
    } else if (std::strcmp(argv[i], "--path") == 0 && parse_path(value, &o->path)) {
    } else if (std::strcmp(argv[i], "--kernel") == 0 && parse_kernel(value, &o->kernel)) {
    } else if (std::strcmp(argv[i], "--record") == 0 && value &&
               (std::strcmp(value, "mp4") == 0 || std::strcmp(value, "webp") == 0)) {
      o->record = std::strcmp(value, "mp4") == 0 ? kRecordMp4 : kRecordWebp;
    } else if (std::strcmp(argv[i], "--magnify") == 0 && value &&
               (std::strcmp(value, "2") == 0 || std::strcmp(value, "4") == 0 ||
                std::strcmp(value, "8") == 0)) {
      o->magnify = std::atoi(value);
    } else if (std::strcmp(argv[i], "--mode") == 0 && value &&
               (std::strcmp(value, "light-map") == 0 || std::strcmp(value, "normal-lit") == 0)) {
      o->normal_lit = std::strcmp(value, "normal-lit") == 0;
    } else {
      return 0;
    }
    ++i;
  }
  if (o->sizes.empty()) o->sizes = {{1920, 1080}, {3840, 2160}, {6000, 4000}};
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse_options(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: embossa-frame-bench [--display NAME] [--size WxH]... [--frames N] "
                 "[--step PIXELS]\n"
                 "                           [--path copy-sub-buffer|swap|draw-pixels]\n"
                 "                           [--kernel avx512|avx2|portable] [--record mp4|webp]\n"
                 "                           [--window WxH [--magnify 2|4|8]]\n"
                 "                           [--mode light-map|normal-lit]\n");
    return 2;
  }
  select_render_kernel(o.kernel);
  std::printf("medians of %d frames, the light moving %d pixels a frame, the %s kernel, %s\n",
              o.frames, o.step, kernel_name(render_kernel_in_use()),
              o.normal_lit ? "normal-lit mode" : "light-map mode");
  std::printf("picture        path              frame        frames/s  shading      changed px"
              "  whole relief\n");
  int failed = 0;
  for (const Size& size : o.sizes) failed |= run_in_child(o, size);
  return failed;
}
