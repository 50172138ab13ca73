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
#include "imageio/webp_animation.h"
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

static int is_webp_name(const char* output) {
  const char* dot = std::strrchr(output, '.');
  return dot && strcasecmp(dot, ".webp") == 0;
}

int is_animation_output(const char* output) {
  return is_webp_name(output) || numbered_kind(output) != kPlainName;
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
  if (kind == kNumberedName && is_webp_name(output))
    return refuse("a .webp OUTPUT holds the whole animation and takes no number field: ",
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
    return refuse("a light path needs OUTPUT with a number field (out%04d.bmp) or .webp: ",
                  output);
  if (options.light_paths && light_given)
    return refuse("--light and a light path exclude each other", nullptr);
  if (source && animated) return refuse("--source writes one picture, not an animation", nullptr);
  if (options.frames && options.shape == kNoShape)
    return refuse("--frames goes with --line or --circle", nullptr);
  if (options.fps != 0 && !is_webp_name(output))
    return refuse("--fps goes with a .webp OUTPUT", nullptr);
  return 0;
}

static const char kProgram[] = "embossa-render";

// The positions of the frames: the path file's, the shape's, or the light
// already set alone. Returns 0 or the exit status after a message: 1 for a
// file that can't be read (a system error), 2 for one with a bad line.
static int make_light_path(const AnimationOptions& options, const Shading& shading,
                           LightPath* path) {
  const int count = options.frames ? options.frames : kFramesRange.start;
  int made = 1;
  if (options.path_file) {
    Failure why;
    if (read_light_path(options.path_file, path, &why)) return 0;
    print_failure(stderr, kProgram, options.path_file, why);
    return why.reasons[0].has_error ? 1 : 2;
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

// Where the frames go: numbered files through their writer, or one WebP.
struct FrameSink {
  const char* output;
  PictureWriter write;    // numbered files; null for a WebP
  WebpAnimation* webp;    // the WebP being encoded
  int quality;
  double fps;
  int replace;            // --overwrite
  int written;            // frames handed over so far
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

// The file is written when the last frame is encoded; whether it can be is
// checked before the first.
static int open_webp(const AnimationOptions& options, const Picture& relief, FrameSink* sink) {
  struct stat info;
  if (!sink->replace && lstat(sink->output, &info) == 0) return refuse_taken(sink->output);
  WebpAnimationSettings settings;
  settings.quality = options.lossy ? sink->quality : -1;
  sink->fps = options.fps != 0 ? options.fps : kFpsRange.start;
  Failure why;
  if (check_webp_destination(sink->output, sink->replace, &why) &&
      open_webp_animation(relief.width, relief.height, settings, &sink->webp, &why))
    return 0;
  print_failure(stderr, kProgram, sink->output, why);
  return 1;
}

static int open_sink(const AnimationOptions& options, const Picture& relief, int count,
                     FrameSink* sink) {
  return is_webp_name(sink->output) ? open_webp(options, relief, sink)
                                    : open_numbered(count, sink);
}

// Hands the frame over; on failure fills name with the file that failed.
static bool put_frame(FrameSink* sink, const Picture& frame, char* name, Failure* why) {
  const int number = sink->written;
  std::snprintf(name, kFrameNameMax, "%s", sink->output);
  if (sink->webp) {
    if (!add_webp_frame(sink->webp, frame, webp_frame_timestamp(number, sink->fps), why))
      return false;
  } else {
    numbered_name(sink->output, number, name, kFrameNameMax);
    if (!sink->write(name, frame, sink->quality, why)) return false;
  }
  ++sink->written;
  return true;
}

// A failed run takes back what it wrote: the frames before the failure, or
// the WebP that was never finished.
static void drop_sink(FrameSink* sink) {
  if (sink->webp)
    abort_webp_animation(sink->webp);
  else
    remove_frames(sink->output, sink->written);
}

static bool close_sink(FrameSink* sink, Failure* why) {
  if (!sink->webp) return true;
  return finish_webp_animation(sink->webp, sink->output, sink->replace,
                               webp_frame_timestamp(sink->written, sink->fps), why);
}

static int render_frames(const LightPath& path, const ReliefScene& scene, Shading shading,
                         Picture* relief, FrameSink* sink) {
  Progress progress;
  start_progress(&progress);
  char name[kFrameNameMax];
  Failure why;
  bool ok = true;
  for (int i = 0; i < path.count && ok; ++i) {
    shading.light_x = path.points[i].x;
    shading.light_y = path.points[i].y;
    render_relief(scene, shading, relief->pixels.get());
    ok = put_frame(sink, *relief, name, &why);
    if (ok) show_progress(&progress, sink->output, i + 1, path.count);
  }
  end_progress(&progress);
  if (!ok) drop_sink(sink);
  if (ok && !close_sink(sink, &why)) {
    ok = false;
    std::snprintf(name, sizeof name, "%s", sink->output);
  }
  if (!ok) print_failure(stderr, kProgram, name, why);
  return ok ? 0 : 1;
}

int render_animation(const AnimationOptions& options, const char* output, int quality,
                     const ReliefScene& scene, const Shading& shading, Picture* relief) {
  LightPath path;
  int status = make_light_path(options, shading, &path);
  FrameSink sink{output, nullptr, nullptr, quality, 0, options.overwrite, 0};
  if (status == 0) status = open_sink(options, *relief, path.count, &sink);
  if (status == 0) status = render_frames(path, scene, shading, relief, &sink);
  free_light_path(&path);
  return status;
}
