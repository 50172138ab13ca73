// embossa-render prepares a picture exactly as the viewer's start-up does,
// renders one relief frame with the settings given on the command line and
// writes it with the viewer's own writers; animations are cli/animation's.
#include "cli/render_cli.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/build_info.h"
#include "base/failure.h"
#include "base/settings.h"
#include "cli/animation.h"
#include "cli/frame_sequence.h"
#include "imageio/writers.h"
#include "render/palette.h"
#include "render/renderer.h"
#include "startup/startup.h"

static const char kProgram[] = "embossa-render";

// The ranges come from the settings table: damping twice, transparency
// twice, the palette count, quality three times.
static const char kUsageFormat[] =
    "usage: embossa-render [--light X,Y] [--damping N] [--glass] [--transparency T]\n"
    "                      [--palette N] [--window-height H] [--quality Q] [--source]\n"
    "                      [--fit WxH] [--keep-orientation]\n"
    "                      [--path FILE | --line X1,Y1:X2,Y2 | --circle CX,CY,R]\n"
    "                      [--frames N] [--fps F] [--overwrite] INPUT OUTPUT\n"
    "Renders INPUT (JPEG, PNG or BMP) as a lit relief into OUTPUT (.bmp, .jpg,\n"
    ".jpeg or .png).\n"
    "  --light X,Y         light position in pixels from the bottom-left (default: centre)\n"
    "  --damping N         damping mode with damping N, %d..%d (default: light-map mode)\n"
    "  --glass             glass mode\n"
    "  --transparency T    percent of the source picture mixed in, %d..%d (default %d)\n"
    "  --palette N         palette file N, 0 or more, taken modulo %d (default 0)\n"
    "  --window-height H   shade rows as for a window H pixels high (default: picture height)\n"
    "  --quality Q         JPEG quality %d..%d (default %d)\n"
    "  --source            write the decoded source picture instead of a relief\n"
    "  --fit WxH           shrink a picture larger than a W x H screen as the viewer does\n"
    "  --keep-orientation  the stored pixels, not turned upright by the camera's tag\n"
    "  --help, --version   print this help or the version, and stop\n"
    "Animations: the light moves along a path and every frame is written, to numbered\n"
    "files when OUTPUT holds a number field (out%%04d.bmp: out0000.bmp, out0001.bmp, ...)\n"
    "or to one animated WebP when OUTPUT ends in .webp (lossless; lossy with --quality).\n"
    "  --path FILE         light positions from FILE, one X,Y a line\n"
    "  --line X1,Y1:X2,Y2  N positions from X1,Y1 to X2,Y2, both ends included\n"
    "  --circle CX,CY,R    N positions around the circle, from angle 0 counter-clockwise\n"
    "  --frames N          N for --line and --circle, %d..%d (default %d)\n"
    "  --fps F             frames a second of a WebP, %d..%d (default %d)\n"
    "  --overwrite         replace existing output files (refused otherwise)\n"
    "Positions are pixels from the bottom-left, rounded to whole pixels, and may lie\n"
    "outside the picture, up to %d either way. Exit status: 0 done, 1 a file can't be\n"
    "read or written (or exists), 2 a bad command line or light path file, 255 the\n"
    "picture can't be used.\n";

static void print_usage() {
  std::printf(kUsageFormat, kDampingRange.low, kDampingRange.high, kTransparencyRange.low,
              kTransparencyRange.high, kTransparencyRange.start, kPaletteFiles,
              kJpegQualityRange.low, kJpegQualityRange.high, kJpegQualityRange.start,
              kFramesRange.low, kFramesRange.high, kFramesRange.start, kFpsRange.low,
              kFpsRange.high, kFpsRange.start, kLightCoordinateLimit);
}

constexpr int kUnset = INT_MIN;

struct RenderOptions {
  int light_x = kUnset, light_y = kUnset;
  int damping = kUnset;
  int glass = 0;
  int transparency = kTransparencyRange.start;
  int palette = kUnset;
  int window_height = kUnset;
  int quality = kJpegQualityRange.start;
  int source = 0;
  int fit_width = 0, fit_height = 0;  // 0: the picture at full size
  int keep_orientation = 0;
  const char* input = nullptr;
  const char* output = nullptr;
  AnimationOptions animation;
};

// Parses a whole decimal number in [low, high]; 1 on success.
static int parse_int(const char* text, int low, int high, int* out) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < low || value > high) return 0;
  *out = static_cast<int>(value);
  return 1;
}

static int parse_light(const char* text, RenderOptions* o) {
  if (!text) return 0;
  const char* comma = std::strchr(text, ',');
  if (!comma || comma - text > 15) return 0;
  char x[16];
  std::snprintf(x, sizeof x, "%.*s", static_cast<int>(comma - text), text);
  return parse_int(x, -kLightCoordinateLimit, kLightCoordinateLimit, &o->light_x) &&
         parse_int(comma + 1, -kLightCoordinateLimit, kLightCoordinateLimit, &o->light_y);
}

static int parse_setting(const char* text, const SettingRange& range, int* out) {
  return parse_int(text, range.low, range.high, out);
}

static int set_damping(const char* v, RenderOptions* o) {
  return parse_setting(v, kDampingRange, &o->damping);
}
static int set_glass(const char*, RenderOptions* o) { return o->glass = 1; }
static int set_transparency(const char* v, RenderOptions* o) {
  return parse_setting(v, kTransparencyRange, &o->transparency);
}
static int set_palette(const char* v, RenderOptions* o) {
  return parse_int(v, 0, INT_MAX, &o->palette);
}
static int set_window_height(const char* v, RenderOptions* o) {
  return parse_int(v, 1, INT_MAX, &o->window_height);
}
static int set_quality(const char* v, RenderOptions* o) {
  o->animation.lossy = 1;
  return parse_setting(v, kJpegQualityRange, &o->quality);
}
static int set_source(const char*, RenderOptions* o) { return o->source = 1; }
static int set_fit(const char* v, RenderOptions* o) {
  if (!v) return 0;
  const char* x = std::strchr(v, 'x');
  if (!x || x - v > 15) return 0;
  char width[16];
  std::snprintf(width, sizeof width, "%.*s", static_cast<int>(x - v), v);
  return parse_int(width, 1, 1000000, &o->fit_width) &&
         parse_int(x + 1, 1, 1000000, &o->fit_height);
}
static int set_keep_orientation(const char*, RenderOptions* o) {
  return o->keep_orientation = 1;
}
static int set_path(const char* v, RenderOptions* o) {
  return set_light_path_file(v, &o->animation);
}
static int set_line(const char* v, RenderOptions* o) { return set_light_line(v, &o->animation); }
static int set_circle(const char* v, RenderOptions* o) {
  return set_light_circle(v, &o->animation);
}
static int set_frames(const char* v, RenderOptions* o) {
  return set_frame_count(v, &o->animation);
}
static int set_fps(const char* v, RenderOptions* o) { return set_frame_rate(v, &o->animation); }
static int set_overwrite(const char* v, RenderOptions* o) {
  return set_replace_outputs(v, &o->animation);
}

struct OptionRow {
  const char* name;
  int takes_value;
  int (*apply)(const char* value, RenderOptions* options);
  const char* expects;         // said when the value is refused
  const SettingRange* range;   // fills the expects text's %d..%d, when set
};

static const OptionRow kOptions[] = {
    {"--light", 1, parse_light, "two whole numbers X,Y", nullptr},
    {"--damping", 1, set_damping, "a whole number from %d to %d", &kDampingRange},
    {"--glass", 0, set_glass, "", nullptr},
    {"--transparency", 1, set_transparency, "a whole number from %d to %d", &kTransparencyRange},
    {"--palette", 1, set_palette, "a whole number, 0 or more", nullptr},
    {"--window-height", 1, set_window_height, "a whole number, 1 or more", nullptr},
    {"--quality", 1, set_quality, "a whole number from %d to %d", &kJpegQualityRange},
    {"--source", 0, set_source, "", nullptr},
    {"--fit", 1, set_fit, "a screen size WxH, such as 1920x1080", nullptr},
    {"--keep-orientation", 0, set_keep_orientation, "", nullptr},
    {"--path", 1, set_path, "a file name", nullptr},
    {"--line", 1, set_line, "two positions X1,Y1:X2,Y2 (whole numbers)", nullptr},
    {"--circle", 1, set_circle, "CX,CY,R: a centre and a radius, 0 or more (whole numbers)",
     nullptr},
    {"--frames", 1, set_frames, "a whole number from %d to %d", &kFramesRange},
    {"--fps", 1, set_fps, "a number from %d to %d", &kFpsRange},
    {"--overwrite", 0, set_overwrite, "", nullptr},
};

static int usage_error(const char* what, const char* detail) {
  std::fprintf(stderr, "embossa-render: %s%s (see --help)\n", what, detail);
  return 2;
}

static int apply_option(int argc, char** argv, int* i, RenderOptions* o) {
  for (const OptionRow& row : kOptions) {
    if (std::strcmp(argv[*i], row.name) != 0) continue;
    const char* value = nullptr;
    if (row.takes_value) {
      if (*i + 1 >= argc) return usage_error(row.name, " needs a value");
      value = argv[++*i];
    }
    if (!row.apply(value, o)) {
      char expects[64];
      std::snprintf(expects, sizeof expects, row.expects, row.range ? row.range->low : 0,
                    row.range ? row.range->high : 0);
      std::fprintf(stderr, "embossa-render: %s takes %s, not '%s' (see --help)\n", row.name,
                   expects, value ? value : "");
      return 2;
    }
    return 0;
  }
  return usage_error("unknown option ", argv[*i]);
}

// Returns 0 when the command line is sound, 1 after --help or --version, 2
// after an error.
static int parse_options(int argc, char** argv, RenderOptions* o) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      print_usage();
      return 1;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("embossa-render %s\n", kEmbossaVersion);
      return 1;
    }
    if (argv[i][0] == '-' && argv[i][1] == '-') {
      const int status = apply_option(argc, argv, &i, o);
      if (status != 0) return status;
    } else if (!o->input) {
      o->input = argv[i];
    } else if (!o->output) {
      o->output = argv[i];
    } else {
      return usage_error("unexpected argument ", argv[i]);
    }
  }
  if (!o->output) return usage_error("needs INPUT and OUTPUT", "");
  if (!format_for_name(o->output) && !is_animation_output(o->output))
    return usage_error("OUTPUT must end in .bmp, .jpg, .jpeg or .png: ", o->output);
  return check_animation(o->animation, o->output, o->source, o->light_x != kUnset);
}

// The shading the options ask for, on a picture of width x height.
static Shading shading_for(const RenderOptions& o, int width, int height) {
  Shading shading;
  shading.light_x = o.light_x != kUnset ? o.light_x : width / 2;
  shading.light_y = o.light_y != kUnset ? o.light_y : height / 2;
  shading.light_map = o.damping == kUnset ? 1 : 0;
  if (o.damping != kUnset) shading.damping = o.damping;
  shading.glass = o.glass ? kGlassOn : kGlassOff;
  shading.transparency = o.transparency;
  shading.window_height = o.window_height != kUnset ? o.window_height : height;
  return shading;
}

static int write_result(const RenderOptions& o, const Picture& picture) {
  Failure why;
  if (format_for_name(o.output)->write(o.output, picture, o.quality, &why)) return 0;
  print_failure(stderr, kProgram, o.output, why);
  return 1;
}

// The screen of --fit, as the viewer would ask its own.
static int fit_width, fit_height;
static int fit_screen(int* width, int* height) {
  *width = fit_width;
  *height = fit_height;
  return 0;
}

int render_main(int argc, char** argv) {
  RenderOptions options;
  const int parsed = parse_options(argc, argv, &options);
  if (parsed == 1) return 0;
  if (parsed != 0) return parsed;
  if (!start_kernel(kProgram)) return 2;
  char path[kPathMax + 1];
  std::snprintf(path, sizeof path, "%s", options.input);
  fit_width = options.fit_width;
  fit_height = options.fit_height;
  PictureOptions picture_options;
  picture_options.ask_screen = fit_width > 0 ? fit_screen : nullptr;
  picture_options.keep_orientation = options.keep_orientation;
  PreparedPicture picture;
  Picture relief;
  int palette_cursor = 0;
  if (start_picture(kProgram, path, picture_options, &picture, &relief, &palette_cursor) != 0)
    return -1;
  if (options.source) return write_result(options, picture.source);
  const Shading shading = shading_for(options, picture.source.width, picture.source.height);
  if (options.palette != kUnset)
    load_palette_reporting(kProgram, options.palette, &palette_cursor, &picture.palette);
  const ReliefScene scene = relief_scene(picture);
  if (is_animation_output(options.output))
    return render_animation(options.animation, options.output, options.quality, scene, shading,
                            &relief);
  render_relief(scene, shading, relief.pixels.get());
  return write_result(options, relief);
}
