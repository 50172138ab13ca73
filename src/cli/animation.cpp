// embossa-render's animations: the light path from a file or a shape, one
// relief per position, each handed as it is rendered to the numbered files'
// writer or to the animated WebP encoder, so memory holds one frame at a time.
#include "cli/animation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <sys/stat.h>

#include "base/failure.h"
#include "base/settings.h"
#include "base/whole_number.h"
#include "cli/frame_sequence.h"
#include "cli/progress.h"
#include "imageio/animations.h"
#include "imageio/safe_write.h"
#include "imageio/webp_animation.h"
#include "render/frame_pipeline.h"
#include "imageio/writers.h"

// Reads the whole numbers of value, separated by the characters of
// separators in turn ("," for X,Y; ",:," for X1,Y1:X2,Y2), each within the
// limit of a light position.
static int parse_numbers(const char* value, const char* separators, int* values) {
  return read_whole_numbers(value, value + std::strlen(value), separators,
                            kLightCoordinateLimit, values) == kWholeNumber;
}

int set_light_path_file(const char* value, AnimationOptions* options) {
  if (!*value) return 0;
  options->path_file = value;
  ++options->light_paths;
  return 1;
}

int set_light_line(const char* value, AnimationOptions* options) {
  int v[4];
  if (!parse_numbers(value, ",:,", v)) return 0;
  options->shape = kLineShape;
  options->from = LightPoint{v[0], v[1]};
  options->to = LightPoint{v[2], v[3]};
  ++options->light_paths;
  return 1;
}

// The whole circle must stay within the limit, like every other position.
int set_light_circle(const char* value, AnimationOptions* options) {
  int v[3];
  if (!parse_numbers(value, ",,", v)) return 0;
  const long long reach_x = std::llabs(v[0]) + static_cast<long long>(v[2]);
  const long long reach_y = std::llabs(v[1]) + static_cast<long long>(v[2]);
  if (v[2] < 0 || reach_x > kLightCoordinateLimit || reach_y > kLightCoordinateLimit) return 0;
  options->shape = kCircleShape;
  options->centre = LightPoint{v[0], v[1]};
  options->radius = v[2];
  ++options->light_paths;
  return 1;
}

int set_replace_outputs(const char*, AnimationOptions* options) { return options->overwrite = 1; }

int is_animation_output(const char* output) {
  return is_animation_name(output) || numbered_kind(output) != kPlainName;
}

static int refuse(const char* what, const char* output) {
  std::fprintf(stderr, "embossa-render: %s%s (see --help)\n", what, output ? output : "");
  return 2;
}

// The output's own form: a sound number field, a known extension, and no
// number field in a WebP's name.
static int check_output(const char* output) {
  const NumberedKind kind = numbered_kind(output);
  if (kind == kBadNumberedName)
    return refuse("OUTPUT may hold one number field (%d, %04d) and no other % but %%: ",
                  output);
  if (kind == kNumberedName && is_animation_name(output))
    return refuse("a .webp or .mp4 OUTPUT holds the whole animation and takes no number field: ",
                  output);
  if (kind == kNumberedName && !format_for_name(output)) {
    char extensions[64];
    list_extensions("or", extensions, sizeof extensions);
    char what[128];
    std::snprintf(what, sizeof what, "numbered OUTPUT must end in %s: ", extensions);
    return refuse(what, output);
  }
  return 0;
}

int check_animation(const AnimationOptions& options, const char* output, int source,
                    int light_given) {
  if (check_output(output) != 0) return 2;
  const int animated = is_animation_output(output);
  if (options.light_paths > 1)
    return refuse("give one light path: --path, --line or --circle", nullptr);
  if (options.light_paths && !animated)
    return refuse("a light path needs OUTPUT with a number field (out%04d.bmp), .webp or .mp4: ",
                  output);
  if (options.light_paths && light_given)
    return refuse("--light and a light path exclude each other", nullptr);
  if (source && animated) return refuse("--source writes one picture, not an animation", nullptr);
  if (options.frames && options.shape == kNoShape)
    return refuse("--frames goes with --line or --circle", nullptr);
  if (options.fps != 0 && !is_animation_name(output))
    return refuse("--fps goes with a .webp or .mp4 OUTPUT", nullptr);
  return 0;
}

static const char kProgram[] = "embossa-render";

// The positions of the frames: the path file's, the shape's, or the light
// already set alone. Returns 0 or the exit status after a message: 1 for a
// file that can't be read (a system error), 2 for one with a bad line.
void load_path_file(const AnimationOptions& options, LoadedPath* loaded) {
  if (options.path_file) loaded->read = read_light_path(options.path_file, &loaded->path, &loaded->why);
}

void scale_path_to_shown(LoadedPath* loaded) {
  LightPath& path = loaded->path;
  for (int i = 0; i < path.count; ++i) {
    path.points[i].x /= path.shown_at;
    path.points[i].y /= path.shown_at;
  }
}

static int make_light_path(const AnimationOptions& options, LoadedPath* loaded,
                           const Shading& shading, LightPath* path) {
  const int count = options.frames ? options.frames : kFramesRange.start;
  int made = 1;
  if (options.path_file) {
    if (loaded->read) {
      *path = loaded->path;
      loaded->path = LightPath{};
      return 0;
    }
    print_failure(stderr, kProgram, options.path_file, loaded->why);
    return loaded->why.reasons[0].has_error ? 1 : 2;
  }
  if (options.shape == kLineShape)
    made = line_light_path(options.from, options.to, count, path);
  else if (options.shape == kCircleShape)
    made = circle_light_path(options.centre, options.radius, count, path);
  else
    made = append_light_point(path, shading.light_x, shading.light_y);
  if (made) return 0;
  std::fprintf(stderr, "embossa-render: the light path does not fit in memory\n");
  return 1;
}

// Where the frames go: numbered files through their writer, or one
// animation (WebP or MP4). The frame pipeline's consumer thread hands them
// over in order.
struct FrameSink {
  const char* output;
  PictureWriter write;    // numbered files; null for an animation
  Animation* animation;   // the animation being encoded
  int quality;
  int replace;            // --overwrite
  int written;            // frames handed over so far
  int total;              // frames of the whole path
  Progress progress;      // drawn by the consumer's thread as each frame is handed over
  char failed_name[kFrameNameMax];  // the file a failure was in
};

static int refuse_taken(const char* name) {
  std::fprintf(stderr, "embossa-render: %s exists; --overwrite replaces it\n", name);
  return 1;
}

// Every name free (or --overwrite) and every name short enough, before any
// frame is rendered, so that a refusal leaves nothing half-written.
static int open_numbered(int count, FrameSink* sink) {
  char name[kFrameNameMax];
  if (!numbered_name(sink->output, count - 1, name, sizeof name)) {
    std::fprintf(stderr, "embossa-render: OUTPUT gives names too long: %s\n", sink->output);
    return 2;
  }
  if (!sink->replace && first_taken_frame(sink->output, count, name, sizeof name) >= 0)
    return refuse_taken(name);
  sink->write = format_for_name(sink->output)->write;
  return 0;
}

// The file gets its name when the last frame is encoded; whether it can is
// checked before the first.
static int open_movie(const AnimationOptions& options, const Picture& relief, FrameSink* sink) {
  struct stat info;
  if (!sink->replace && lstat(sink->output, &info) == 0) return refuse_taken(sink->output);
  AnimationSettings settings;
  settings.quality = options.lossy ? sink->quality : -1;
  settings.fps = options.fps != 0 ? options.fps : kFpsRange.start;
  Failure why;
  if (check_destination(sink->output, sink->replace, &why) &&
      open_animation(sink->output, relief.width, relief.height, settings, &sink->animation, &why))
    return 0;
  print_failure(stderr, kProgram, sink->output, why);
  return 1;
}

static int open_sink(const AnimationOptions& options, const Picture& relief, int count,
                     FrameSink* sink) {
  return is_animation_name(sink->output) ? open_movie(options, relief, sink)
                                         : open_numbered(count, sink);
}

// The pipeline's consumer: hands frame index over; on failure notes the
// file that failed.
static bool put_frame(void* context, int index, const Picture& frame, Failure* why) {
  FrameSink* sink = static_cast<FrameSink*>(context);
  std::snprintf(sink->failed_name, kFrameNameMax, "%s", sink->output);
  if (sink->animation) {
    if (!add_animation_frame(sink->animation, frame, why)) return false;
  } else {
    numbered_name(sink->output, index, sink->failed_name, kFrameNameMax);
    if (!sink->write(sink->failed_name, frame, sink->quality, why)) return false;
  }
  ++sink->written;
  show_progress(&sink->progress, sink->output, sink->written, sink->total);
  return true;
}

// A failed run takes back what it wrote: the frames before the failure, or
// the animation that was never finished.
static void drop_sink(FrameSink* sink) {
  if (sink->animation)
    abort_animation(sink->animation);
  else
    remove_frames(sink->output, sink->written);
}

static bool close_sink(FrameSink* sink, Failure* why) {
  if (!sink->animation) return true;
  std::snprintf(sink->failed_name, kFrameNameMax, "%s", sink->output);
  return finish_animation(sink->animation, sink->output, sink->replace, why);
}

// Every frame rendered on every core and handed to the sink in order.
static int render_frames(const AnimationOptions& options, const LightPath& path,
                         const ReliefScene& scene, Shading shading, FrameSink* sink) {
  Failure why;
  FramePipeline* pipeline = nullptr;
  if (!start_frame_pipeline(scene, workers_for_batch(), put_frame, sink, &pipeline, &why)) {
    drop_sink(sink);
    print_failure(stderr, kProgram, sink->output, why);
    return 1;
  }
  sink->total = path.count;
  start_progress(&sink->progress, options.quiet);
  FrameJob job;
  std::memcpy(job.palette.data(), scene.palette, job.palette.size());
  // A few frames queued per worker: a path of a million positions must not
  // become a million jobs in memory.
  const int most_queued = 4 * workers_for_batch();
  for (int i = 0; i < path.count; ++i) {
    job.shading = shading;
    job.shading.light_x = path.points[i].x;
    job.shading.light_y = path.points[i].y;
    wait_for_room(pipeline, most_queued);
    submit_frame(pipeline, job);
  }
  bool ok = finish_frame_pipeline(pipeline, nullptr, nullptr, &why);
  end_progress(&sink->progress);
  if (!ok) drop_sink(sink);
  if (ok) ok = close_sink(sink, &why);
  if (!ok) print_failure(stderr, kProgram, sink->failed_name, why);
  return ok ? 0 : 1;
}

int render_animation(const AnimationOptions& options, LoadedPath* loaded, const char* output,
                     int quality, const ReliefScene& scene, const Shading& shading,
                     Picture* relief) {
  LightPath path;
  int status = make_light_path(options, loaded, shading, &path);
  FrameSink sink{output, nullptr, nullptr, quality, options.overwrite, 0, 0, Progress{}, ""};
  if (status == 0) status = open_sink(options, *relief, path.count, &sink);
  if (status == 0) status = render_frames(options, path, scene, shading, &sink);
  free_light_path(&path);
  return status;
}
