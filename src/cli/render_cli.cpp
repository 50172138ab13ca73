// embossa-render prepares a picture exactly as the viewer's start-up does,
// renders one relief frame with the settings given on the command line and
// writes it with the viewer's own writers.
#include "cli/render_cli.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/build_info.h"
#include "base/settings.h"
#include "base/viewer_state.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "render/palette.h"
#include "render/renderer.h"
#include "startup/startup.h"

// The ranges come from the settings table: damping twice, transparency
// twice, the palette count, quality three times.
static const char kUsageFormat[] =
    "usage: embossa-render [--light X,Y] [--damping N] [--glass] [--transparency T]\n"
    "                      [--palette N] [--window-height H] [--quality Q] [--source]\n"
    "                      INPUT OUTPUT\n"
    "Renders INPUT (JPEG or BMP) as a lit relief into OUTPUT (.bmp, .jpg or .jpeg).\n"
    "  --light X,Y         light position in pixels from the bottom-left (default: centre)\n"
    "  --damping N         damping mode with damping N, %d..%d (default: light-map mode)\n"
    "  --glass             glass mode\n"
    "  --transparency T    percent of the source picture mixed in, %d..%d (default %d)\n"
    "  --palette N         palette file N, 0 or more, taken modulo %d (default 0)\n"
    "  --window-height H   shade rows as for a window H pixels high (default: picture height)\n"
    "  --quality Q         JPEG quality %d..%d (default %d)\n"
    "  --source            write the decoded source picture instead of a relief\n"
    "  --help, --version   print this help or the version, and stop\n";

static void print_usage() {
  std::printf(kUsageFormat, kDampingRange.low, kDampingRange.high, kTransparencyRange.low,
              kTransparencyRange.high, kTransparencyRange.start, kPaletteFiles,
              kJpegQualityRange.low, kJpegQualityRange.high, kJpegQualityRange.start);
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
  const char* input = nullptr;
  const char* output = nullptr;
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
  return parse_int(x, -1000000, 1000000, &o->light_x) &&
         parse_int(comma + 1, -1000000, 1000000, &o->light_y);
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
  return parse_setting(v, kJpegQualityRange, &o->quality);
}
static int set_source(const char*, RenderOptions* o) { return o->source = 1; }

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
};

enum OutputKind { kOutputUnknown, kOutputBmp, kOutputJpeg };

static OutputKind output_kind(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot) return kOutputUnknown;
  if (strcasecmp(dot, ".bmp") == 0) return kOutputBmp;
  if (strcasecmp(dot, ".jpg") == 0 || strcasecmp(dot, ".jpeg") == 0) return kOutputJpeg;
  return kOutputUnknown;
}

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
  if (output_kind(o->output) == kOutputUnknown)
    return usage_error("OUTPUT must end in .bmp, .jpg or .jpeg: ", o->output);
  return 0;
}

static void apply_settings(const RenderOptions& o) {
  viewer.light_x = o.light_x != kUnset ? o.light_x : viewer.image_width / 2;
  viewer.light_y = o.light_y != kUnset ? o.light_y : viewer.image_height / 2;
  viewer.light_map_on = o.damping == kUnset ? 1 : 0;
  if (o.damping != kUnset) viewer.damping = o.damping;
  viewer.glass_factor = o.glass ? kGlassOn : kGlassOff;
  viewer.transparency = o.transparency;
  viewer.window_height = o.window_height != kUnset ? o.window_height : viewer.image_height;
  viewer.window_width = viewer.image_width;
  if (o.palette != kUnset) load_palette(o.palette);
}

static int write_result(const RenderOptions& o, const std::uint8_t* pixels) {
  const int ok = output_kind(o.output) == kOutputBmp
                     ? write_bmp(o.output, pixels, viewer.image_width, viewer.image_height)
                     : write_jpeg(o.output, o.quality, pixels, viewer.image_width,
                                  viewer.image_height);
  if (ok) return 0;
  std::fprintf(stderr, "embossa-render: could not write %s\n", o.output);
  return 1;
}

int render_main(int argc, char** argv) {
  RenderOptions options;
  const int parsed = parse_options(argc, argv, &options);
  if (parsed == 1) return 0;
  if (parsed != 0) return parsed;
  std::atexit(release_buffers);
  char path[kPathMax + 1];
  std::snprintf(path, sizeof path, "%s", options.input);
  if (prepare_image(path) != 0) return -1;
  if (options.source) return write_result(options, viewer.source_image);
  apply_settings(options);
  render_relief();
  return write_result(options, viewer.relief_image);
}
