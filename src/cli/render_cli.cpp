// embossa-render prepares a picture exactly as the viewer's start-up does,
// renders one relief frame with the settings given on the command line and
// writes it with the viewer's own writers; animations are cli/animation's,
// many inputs into one folder cli/batch's.
#include "cli/render_cli.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/build_info.h"
#include "base/failure.h"
#include "base/rgb_image.h"
#include "base/settings.h"
#include "base/whole_number.h"
#include "cli/animation.h"
#include "cli/batch.h"
#include "cli/frame_sequence.h"
#include "imageio/palette_file.h"
#include "imageio/writers.h"
#include "render/renderer.h"
#include "startup/startup.h"

static const char kProgram[] = "embossa-render";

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
  int max_megapixels = 0;  // --max-megapixels, then the budget chosen; 0 until then
  int full_size = 0;  // --full-size: a recorded path at the picture's full size
  int scale = 0;      // --scale 1/K: the picture shrunk by K, as the viewer's zoom shows it
  int light_size = kLightSizeRange.start;  // --light-size: 2 to this power
  int quiet = 0;  // --quiet: no status lines, no progress line
  int stop = 0;  // --help or --version printed what it prints: nothing more to do
  const char* output_dir = nullptr;       // -o DIR: every name is an INPUT
  const PictureFormat* format = nullptr;  // --format, with -o
  int jobs = 0;                           // -j, with -o; 0: one per core
  const char* batch_option = nullptr;     // the last of --format and -j given
  std::vector<const char*> names;         // the INPUTs, and OUTPUT without -o
  const char* input = nullptr;
  const char* output = nullptr;
  AnimationOptions animation;
};

// Reads the whole numbers of text into values, separated by the characters
// of separators in turn, each from low to high; 1 on success.
static int parse_ints(const char* text, const char* separators, int low, int high,
                      int* values) {
  const int limit = high > -low ? high : -low;
  if (read_whole_numbers(text, text + std::strlen(text), separators, limit, values) !=
      kWholeNumber)
    return 0;
  for (size_t i = 0; i <= std::strlen(separators); ++i)
    if (values[i] < low || values[i] > high) return 0;
  return 1;
}

static int parse_int(const char* text, int low, int high, int* out) {
  int value;
  if (!parse_ints(text, "", low, high, &value)) return 0;
  *out = value;
  return 1;
}

static int parse_setting(const char* text, const SettingRange& range, int* out) {
  return parse_int(text, range.low, range.high, out);
}

// Digits with at most one decimal point, blanks allowed around as around a
// whole number; strtod alone would also take signs, exponents and
// hexadecimal.
static int parse_decimal(const char* text, const SettingRange& range, double* out) {
  const char* end = text + std::strlen(text);
  const char* number = skip_blanks(text, end);
  const char* after = number + std::strspn(number, "0123456789.");
  if (after == number || *number == '.' || skip_blanks(after, end) != end) return 0;
  char* stop = nullptr;
  const double value = std::strtod(number, &stop);
  if (stop != after || value < range.low || value > range.high) return 0;
  *out = value;
  return 1;
}

// The setters take an option's value, and its range from the option table
// where it has one; each returns 1, or 0 when the value is refused.
static int set_light(const char* v, const SettingRange*, RenderOptions* o) {
  int xy[2];
  if (!parse_ints(v, ",", -kLightCoordinateLimit, kLightCoordinateLimit, xy)) return 0;
  o->light_x = xy[0];
  o->light_y = xy[1];
  return 1;
}
static int set_damping(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_setting(v, *range, &o->damping);
}
static int set_glass(const char*, const SettingRange*, RenderOptions* o) { return o->glass = 1; }
static int set_transparency(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_setting(v, *range, &o->transparency);
}
static int set_palette(const char* v, const SettingRange*, RenderOptions* o) {
  return parse_int(v, 0, INT_MAX, &o->palette) || palette_by_name(v, &o->palette);
}
static int set_window_height(const char* v, const SettingRange*, RenderOptions* o) {
  return parse_int(v, 1, INT_MAX, &o->window_height);
}
static int set_quality(const char* v, const SettingRange* range, RenderOptions* o) {
  o->animation.lossy = 1;
  return parse_setting(v, *range, &o->quality);
}
static int set_source(const char*, const SettingRange*, RenderOptions* o) {
  return o->source = 1;
}
static int set_fit(const char* v, const SettingRange*, RenderOptions* o) {
  int sides[2];
  if (!parse_ints(v, "x", 1, 1000000, sides)) return 0;
  o->fit_width = sides[0];
  o->fit_height = sides[1];
  return 1;
}
static int set_keep_orientation(const char*, const SettingRange*, RenderOptions* o) {
  return o->keep_orientation = 1;
}
static int set_max_megapixels(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_setting(v, *range, &o->max_megapixels);
}
static int set_full_size(const char*, const SettingRange*, RenderOptions* o) {
  return o->full_size = 1;
}
// "1/K": the zoom level's shrink, K from 1 on.
static int set_scale(const char* v, const SettingRange*, RenderOptions* o) {
  return std::strncmp(v, "1/", 2) == 0 && parse_int(v + 2, 1, kMaxPictureSide, &o->scale);
}
// "1/2", or a power of 2 from 1 to 16: the light's reach times that.
static int set_light_size(const char* v, const SettingRange*, RenderOptions* o) {
  if (std::strcmp(v, "1/2") == 0) {
    o->light_size = -1;
    return 1;
  }
  int times = 0;
  if (!parse_int(v, 1, 1 << kLightSizeRange.high, &times)) return 0;
  for (int power = 0; power <= kLightSizeRange.high; ++power)
    if (times == 1 << power) {
      o->light_size = power;
      return 1;
    }
  return 0;
}
static int show_help(const char*, const SettingRange*, RenderOptions* o);
static int show_version(const char*, const SettingRange*, RenderOptions* o) {
  std::printf("%s %s\n", kProgram, kEmbossaVersion);
  return o->stop = 1;
}
static int set_path(const char* v, const SettingRange*, RenderOptions* o) {
  return set_light_path_file(v, &o->animation);
}
static int set_line(const char* v, const SettingRange*, RenderOptions* o) {
  return set_light_line(v, &o->animation);
}
static int set_circle(const char* v, const SettingRange*, RenderOptions* o) {
  return set_light_circle(v, &o->animation);
}
static int set_frames(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_setting(v, *range, &o->animation.frames);
}
static int set_fps(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_decimal(v, *range, &o->animation.fps);
}
static int set_overwrite(const char* v, const SettingRange*, RenderOptions* o) {
  return set_replace_outputs(v, &o->animation);
}
static int set_quiet(const char*, const SettingRange*, RenderOptions* o) {
  o->animation.quiet = 1;
  return o->quiet = 1;
}
static int set_output_dir(const char* v, const SettingRange*, RenderOptions* o) {
  o->output_dir = v;
  return *v != '\0';
}
// "png" or ".png": a writer's extension, the dot optional.
static int set_format(const char* v, const SettingRange*, RenderOptions* o) {
  o->batch_option = "--format";
  const char* name = v[0] == '.' ? v + 1 : v;
  if (!*name || std::strchr(name, '.')) return 0;
  char extension[16];
  std::snprintf(extension, sizeof extension, ".%s", name);
  o->format = format_for_name(extension);
  return o->format != nullptr;
}
static int set_jobs(const char* v, const SettingRange* range, RenderOptions* o) {
  o->batch_option = "-j";
  return parse_setting(v, *range, &o->jobs);
}

// The names a value may be, for the help and refusals.
static void list_formats(char* out, int size) { list_extensions("or", out, size); }

// Where an option shows in the synopsis and in the help.
enum OptionGroup {
  kPictureOption,    // [--name VALUE], described with the picture's options
  kInfoOption,       // prints and stops; described there too, not in the synopsis
  kLightPathOption,  // one choice of [--path ... | --line ... | --circle ...], under Animations
  kAnimationOption,  // [--name VALUE], described under Animations
  kBatchFolderOption,  // -o DIR, which the synopsis of the -o form requires
  kBatchOption,        // [-j N]: only in the synopsis of the -o form, described with -o
};

struct OptionRow {
  const char* name;
  const char* value;  // the value's placeholder; null for an option without one
  OptionGroup group;
  int (*apply)(const char* value, const SettingRange* range, RenderOptions* options);
  const char* help;           // what the option does; may hold one %d, for figure
  int figure;                 // a count the help names (the palettes')
  const SettingRange* range;  // the values taken, where the settings table has them
  const char* absent;         // what holds without the option, when not the range's start
  const char* expects;        // said when the value is refused, before the range if any
  void (*list_names)(char* out, int size) = nullptr;  // the names a value may be, if any
  const char* short_name = nullptr;                   // "-h" for --help, if it has one
};

static const OptionRow kOptions[] = {
    {"--light", "X,Y", kPictureOption, set_light, "light position in pixels from the bottom-left",
     0, nullptr, "centre", "two whole numbers X,Y"},
    {"--damping", "N", kPictureOption, set_damping, "damping mode with damping N", 0,
     &kDampingRange, "light-map mode", "a whole number"},
    {"--glass", nullptr, kPictureOption, set_glass, "glass mode", 0, nullptr, nullptr, nullptr},
    {"--transparency", "T", kPictureOption, set_transparency,
     "percent of the source picture mixed in", 0, &kTransparencyRange, nullptr,
     "a whole number"},
    {"--palette", "N|NAME", kPictureOption, set_palette,
     "palette file N, 0 or more, taken modulo %d (default 0), or the one named NAME:",
     kPaletteFiles, nullptr, nullptr, "a whole number, 0 or more, or a name:",
     list_palette_names},
    {"--window-height", "H", kPictureOption, set_window_height,
     "shade rows as for a window H pixels high", 0, nullptr, "picture height",
     "a whole number, 1 or more"},
    {"--quality", "Q", kPictureOption, set_quality, "JPEG quality", 0, &kJpegQualityRange,
     nullptr, "a whole number"},
    {"--source", nullptr, kPictureOption, set_source,
     "write the decoded source picture instead of a relief", 0, nullptr, nullptr, nullptr},
    {"--fit", "WxH", kPictureOption, set_fit,
     "shrink a picture larger than a W x H screen as the viewer does", 0, nullptr, nullptr,
     "a screen size WxH, such as 1920x1080"},
    {"--keep-orientation", nullptr, kPictureOption, set_keep_orientation,
     "the stored pixels, not turned upright by the camera's tag", 0, nullptr, nullptr, nullptr},
    {"--scale", "1/K", kPictureOption, set_scale,
     "the picture shrunk by K, as the viewer's zoom shows it at 1:K", 0, nullptr, "1/1",
     "1/K, K a whole number from 1"},
    {"--light-size", "S", kPictureOption, set_light_size,
     "the light's reach times S: 1/2, 1, 2, 4, 8 or 16", 0, nullptr, "1",
     "1/2, 1, 2, 4, 8 or 16"},
    {kMaxMegapixelsOption, "N", kPictureOption, set_max_megapixels,
     "refuse pictures of more than N million pixels", 0, &kMaxMegapixelsRange,
     nullptr, "a whole number"},
    {"--full-size", nullptr, kPictureOption, set_full_size,
     "a path recorded on a picture shown shrunk, at the picture's full size", 0, nullptr,
     nullptr, nullptr},
    {"--overwrite", nullptr, kPictureOption, set_overwrite,
     "replace animation files and -o outputs that exist (refused otherwise)", 0, nullptr,
     nullptr, nullptr},
    {"--quiet", nullptr, kPictureOption, set_quiet,
     "no status lines and no progress line; errors are still said", 0, nullptr, nullptr,
     nullptr},
    {"--help", nullptr, kInfoOption, show_help, "print this help and stop", 0, nullptr, nullptr,
     nullptr, nullptr, "-h"},
    {"--version", nullptr, kInfoOption, show_version, "print the version and stop", 0, nullptr,
     nullptr, nullptr},
    {"--path", "FILE", kLightPathOption, set_path, "light positions from FILE, one X,Y a line", 0,
     nullptr, nullptr, "a file name"},
    {"--line", "X1,Y1:X2,Y2", kLightPathOption, set_line,
     "N positions from X1,Y1 to X2,Y2, both ends included", 0, nullptr, nullptr,
     "two positions X1,Y1:X2,Y2 (whole numbers)"},
    {"--circle", "CX,CY,R", kLightPathOption, set_circle,
     "N positions around the circle, from angle 0 counter-clockwise", 0, nullptr, nullptr,
     "CX,CY,R: a centre and a radius, 0 or more (whole numbers)"},
    {"--frames", "N", kAnimationOption, set_frames, "N for --line and --circle", 0,
     &kFramesRange, nullptr, "a whole number"},
    {"--fps", "F", kAnimationOption, set_fps, "frames a second of a WebP or MP4", 0, &kFpsRange, nullptr,
     "a number"},
    {"--output-dir", "DIR", kBatchFolderOption, set_output_dir,
     "write one output per INPUT into DIR, which is made if it doesn't exist", 0, nullptr,
     nullptr, "a folder", nullptr, "-o"},
    {"--format", "FORMAT", kBatchOption, set_format,
     "the outputs' format, by extension, the dot optional:", 0, nullptr, "png",
     "an extension:", list_formats},
    {"--jobs", "N", kBatchOption, set_jobs, "inputs rendered at once, each by a thread", 0,
     &kJobsRange, "one per core", "a whole number", nullptr, "-j"},
};

constexpr int kHelpWidth = 80;   // the synopsis and help lines wrap before this column
constexpr int kHelpIndent = 22;  // where the help says what an option does

static const char kAbout[] = "Renders INPUT (JPEG, PNG or BMP) as a lit relief into OUTPUT (%s).\n";
static const char kAnimationsAbout[] =
    "Animations: the light moves along a path and every frame is written, to numbered\n"
    "files when OUTPUT holds a number field (out%04d.bmp: out0000.bmp, out0001.bmp, ...)\n"
    "or to one animation when OUTPUT ends in .webp (lossless; lossy with --quality) or\n"
    ".mp4 (H.264, CRF 18; --quality Q for CRF (100 - Q) / 2). Frames are rendered on\n"
    "every core.\n";
static const char kBatchAbout[] =
    "Many inputs: with -o DIR, each INPUT is rendered into DIR, named after it\n"
    "(photos/cat.jpg: DIR/cat.png), several at once, with the picture's options\n"
    "above; an output that exists is kept (unless --overwrite) and an INPUT that\n"
    "fails is reported while the others go on.\n";
static const char kClosing[] =
    "Positions are pixels from the bottom-left, rounded to whole pixels, and may lie\n"
    "outside the picture, up to %d either way.\n"
    "Exit status: 0 done, 1 a file can't be read or written (or exists), 2 a bad\n"
    "command line or light path file, 255 the picture can't be used. With -o: 0 every\n"
    "output written, 1 an INPUT failed or DIR can't be made, 2 a bad command line\n"
    "(nothing is rendered).\n";

// "--light X,Y", or "-o DIR" where the option has a short name and short
// ones are wanted: an option as the synopsis writes it.
static void name_with_value(const OptionRow& row, bool short_name, char* out, int size) {
  const char* name = short_name && row.short_name ? row.short_name : row.name;
  std::snprintf(out, size, "%s%s%s", name, row.value ? " " : "", row.value ? row.value : "");
}

// Puts item on the line, or on a new line indent columns in when it would
// reach past the width.
static void put_item(const char* item, int indent, int* column) {
  const int length = static_cast<int>(std::strlen(item));
  if (*column + 1 + length > kHelpWidth) {
    std::printf("\n%*s", indent, "");
    *column = indent;
  }
  std::printf(" %s", item);
  *column += 1 + length;
}

static bool is_batch_group(OptionGroup group) {
  return group == kBatchFolderOption || group == kBatchOption;
}

// Every option of the single form but those that print and stop, each in
// brackets; the light paths exclude each other and share one pair, split
// by |.
static void print_single_synopsis(int indent) {
  int column = indent;
  const size_t count = sizeof kOptions / sizeof kOptions[0];
  char item[128];
  for (size_t i = 0; i < count; ++i) {
    if (kOptions[i].group == kInfoOption || is_batch_group(kOptions[i].group)) continue;
    int used = std::snprintf(item, sizeof item, "[");
    for (;; ++i) {
      name_with_value(kOptions[i], false, item + used, sizeof item - used);
      used += static_cast<int>(std::strlen(item + used));
      const bool choice_follows = kOptions[i].group == kLightPathOption && i + 1 < count &&
                                  kOptions[i + 1].group == kLightPathOption;
      if (!choice_follows) break;
      used += std::snprintf(item + used, sizeof item - used, " | ");
    }
    std::snprintf(item + used, sizeof item - used, "]");
    put_item(item, indent, &column);
  }
  put_item("INPUT OUTPUT", indent, &column);
  std::putchar('\n');
}

// The -o form: the picture's options, the folder and the batch's own.
static void print_batch_synopsis(int indent) {
  int column = std::printf("%*s", indent, kProgram);
  put_item("[options]", indent, &column);
  char item[64];
  for (const OptionRow& row : kOptions) {
    if (!is_batch_group(row.group)) continue;
    const bool required = row.group == kBatchFolderOption;
    char option[48];
    name_with_value(row, true, option, sizeof option);
    std::snprintf(item, sizeof item, required ? "%s" : "[%s]", option);
    put_item(item, indent, &column);
  }
  put_item("INPUT...", indent, &column);
  std::putchar('\n');
}

static void print_synopsis() {
  const int indent = std::printf("usage: %s", kProgram);
  print_single_synopsis(indent);
  print_batch_synopsis(indent);
}

// One help line, wrapped: the option (with its short name) and its value,
// what it does, the names its value may be, its range and what holds
// without it.
static void print_help_line(const OptionRow& row) {
  char option[48], text[512];
  std::snprintf(option, sizeof option, "%s%s", row.short_name ? row.short_name : "",
                row.short_name ? ", " : "");
  const int used = static_cast<int>(std::strlen(option));
  name_with_value(row, false, option + used, static_cast<int>(sizeof option) - used);
  int length = std::snprintf(text, sizeof text, row.help, row.figure);
  if (row.list_names) {
    text[length++] = ' ';
    row.list_names(text + length, static_cast<int>(sizeof text) - length);
    length = static_cast<int>(std::strlen(text));
  }
  if (row.range)
    length += std::snprintf(text + length, sizeof text - length, ", %d..%d", row.range->low,
                            row.range->high);
  if (row.absent)
    std::snprintf(text + length, sizeof text - length, " (default: %s)", row.absent);
  else if (row.range)
    std::snprintf(text + length, sizeof text - length, " (default %d)", row.range->start);
  int column = std::printf("  %-*s", kHelpIndent - 3, option);
  // An option too long for its column has what it does on the next line.
  if (column > kHelpIndent - 1) column = std::printf("\n%*s", kHelpIndent - 1, "") - 1;
  for (char* word = std::strtok(text, " "); word; word = std::strtok(nullptr, " "))
    put_item(word, kHelpIndent - 1, &column);
  std::putchar('\n');
}

static bool is_animation_group(OptionGroup group) {
  return group == kLightPathOption || group == kAnimationOption;
}

static void print_usage() {
  print_synopsis();
  char extensions[64];
  list_extensions("or", extensions, sizeof extensions);
  std::printf(kAbout, extensions);
  for (const OptionRow& row : kOptions)
    if (!is_animation_group(row.group) && !is_batch_group(row.group)) print_help_line(row);
  std::fputs(kAnimationsAbout, stdout);
  for (const OptionRow& row : kOptions)
    if (is_animation_group(row.group)) print_help_line(row);
  std::fputs(kBatchAbout, stdout);
  for (const OptionRow& row : kOptions)
    if (is_batch_group(row.group)) print_help_line(row);
  std::printf(kClosing, kLightCoordinateLimit);
}

static int show_help(const char*, const SettingRange*, RenderOptions* o) {
  print_usage();
  return o->stop = 1;
}

static int usage_error(const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s%s (see --help)\n", kProgram, what, detail);
  return 2;
}

// "--damping takes a whole number from 0 to 512, not '600'", the option
// named as it was given.
static int refuse_value(const OptionRow& row, const char* given, const char* value) {
  char expects[256];
  int used = std::snprintf(expects, sizeof expects, "%s", row.expects);
  if (row.list_names) {
    expects[used++] = ' ';
    row.list_names(expects + used, static_cast<int>(sizeof expects) - used);
  }
  if (row.range)
    std::snprintf(expects + std::strlen(expects), sizeof expects - std::strlen(expects),
                  " from %d to %d", row.range->low, row.range->high);
  std::fprintf(stderr, "%s: %s takes %s, not '%s' (see --help)\n", kProgram, given, expects,
               value ? value : "");
  return 2;
}

static int apply_option(int argc, char** argv, int* i, RenderOptions* o) {
  const char* given = argv[*i];
  for (const OptionRow& row : kOptions) {
    const bool named = std::strcmp(given, row.name) == 0 ||
                       (row.short_name && std::strcmp(given, row.short_name) == 0);
    if (!named) continue;
    const char* value = nullptr;
    if (row.value) {
      if (*i + 1 >= argc) return usage_error(given, " needs a value");
      value = argv[++*i];
    }
    return row.apply(value, row.range, o) ? 0 : refuse_value(row, given, value);
  }
  return usage_error("unknown option ", given);
}

// INPUT OUTPUT: one picture, or one animation.
static int check_single(RenderOptions* o) {
  if (o->names.size() > 2) return usage_error("unexpected argument ", o->names[2]);
  if (o->names.size() < 2) return usage_error("needs INPUT and OUTPUT", "");
  if (o->batch_option) return usage_error(o->batch_option, " goes with -o DIR");
  o->input = o->names[0];
  o->output = o->names[1];
  if (!format_for_name(o->output) && !is_animation_output(o->output)) {
    char extensions[64];
    list_extensions("or", extensions, sizeof extensions);
    char what[96];
    std::snprintf(what, sizeof what, "OUTPUT must end in %s: ", extensions);
    return usage_error(what, o->output);
  }
  return check_animation(o->animation, o->output, o->source, o->light_x != kUnset);
}

// -o DIR INPUT...: one picture of each, in the format --format names.
static int check_batch(RenderOptions* o) {
  const AnimationOptions& animation = o->animation;
  if (o->names.empty()) return usage_error("-o DIR needs an INPUT", "");
  if (animation.light_paths || animation.frames || animation.fps != 0)
    return usage_error("--path, --line, --circle, --frames and --fps make one animation",
                       " and don't go with -o");
  if (!o->format) o->format = format_for_name(".png");
  return 0;
}

// Returns 0 when the command line is sound, 1 after --help or --version, 2
// after an error. After "--" every argument is a name.
static int parse_options(int argc, char** argv, RenderOptions* o) {
  int names_only = 0;
  for (int i = 1; i < argc; ++i) {
    if (!names_only && std::strcmp(argv[i], "--") == 0) {
      names_only = 1;
    } else if (!names_only && argv[i][0] == '-' && argv[i][1] != '\0') {
      const int status = apply_option(argc, argv, &i, o);
      if (status != 0) return status;
      if (o->stop) return 1;
    } else {
      o->names.push_back(argv[i]);
    }
  }
  if (o->scale && o->fit_width) return usage_error("--scale", " and --fit don't go together");
  return o->output_dir ? check_batch(o) : check_single(o);
}

// The shading the options ask for, whatever the picture's size.
static ShadingPlan shading_plan(const RenderOptions& o) {
  ShadingPlan plan;
  plan.light_at_centre = o.light_x == kUnset;
  if (!plan.light_at_centre) {
    plan.shading.light_x = o.light_x;
    plan.shading.light_y = o.light_y;
  }
  plan.shading.light_map = o.damping == kUnset ? 1 : 0;
  if (o.damping != kUnset) plan.shading.damping = o.damping;
  plan.shading.glass = o.glass ? kGlassOn : kGlassOff;
  plan.shading.transparency = o.transparency;
  plan.shading.light_size = o.light_size;
  plan.window_of_picture = o.window_height == kUnset;
  if (!plan.window_of_picture) plan.shading.window_height = o.window_height;
  return plan;
}

static int write_result(const RenderOptions& o, const Picture& picture) {
  Failure why;
  if (format_for_name(o.output)->write(o.output, picture, o.quality, &why)) return 0;
  print_failure(stderr, kProgram, o.output, why);
  return 1;
}

// The screen of --fit, as the viewer would ask its own. Set before any
// picture is prepared, and only read after.
static int fit_width, fit_height;
static int fit_screen(int* width, int* height) {
  *width = fit_width;
  *height = fit_height;
  return 0;
}

static PictureOptions picture_options_for(const RenderOptions& o) {
  fit_width = o.fit_width;
  fit_height = o.fit_height;
  PictureOptions picture_options;
  picture_options.ask_screen = fit_width > 0 ? fit_screen : nullptr;
  picture_options.shrink = o.scale;
  picture_options.keep_orientation = o.keep_orientation;
  picture_options.max_megapixels = o.max_megapixels;
  return picture_options;
}

// INPUT OUTPUT: the status line on standard error, unless --quiet.
static int render_one(RenderOptions options) {
  char path[kPathMax + 1];
  std::snprintf(path, sizeof path, "%s", options.input);
  PictureOptions picture_options = picture_options_for(options);
  // A path the viewer recorded on a picture shown shrunk replays as it was
  // shown, unless another size is asked for.
  LoadedPath loaded;
  load_path_file(options.animation, &loaded);
  const int as_recorded = loaded.read && loaded.path.shown_at > 1 && !options.fit_width &&
                          !options.full_size && !options.scale;
  if (as_recorded) {
    picture_options.shrink = loaded.path.shown_at;
    scale_path_to_shown(&loaded);
    if (options.window_height == kUnset && loaded.path.window_height > 0)
      options.window_height = loaded.path.window_height;
  }
  PreparedPicture picture;
  Picture relief;
  int palette_cursor = 0;
  std::FILE* status = options.quiet ? nullptr : stderr;
  if (start_picture(kProgram, path, picture_options, status, &picture, &relief,
                    &palette_cursor) != 0) {
    free_light_path(&loaded.path);
    return -1;
  }
  if (options.source) return write_result(options, picture.source);
  const Shading shading =
      plan_shading(shading_plan(options), picture.source.width, picture.source.height);
  if (options.palette != kUnset)
    load_palette_reporting(kProgram, options.palette, &palette_cursor, &picture.palette);
  const ReliefScene scene = relief_scene(picture);
  if (is_animation_output(options.output))
    return render_animation(options.animation, &loaded, options.output, options.quality, scene,
                            shading, &relief);
  render_relief(scene, shading, relief.pixels.get());
  return write_result(options, relief);
}

// -o DIR INPUT...: every input with the same options.
static int render_many(const RenderOptions& o) {
  BatchOptions batch;
  batch.folder = o.output_dir;
  batch.format = o.format;
  batch.jobs = o.jobs;
  batch.overwrite = o.animation.overwrite;
  batch.quiet = o.quiet;
  batch.quality = o.quality;
  batch.source = o.source;
  batch.palette = o.palette != kUnset ? o.palette : -1;
  batch.picture = picture_options_for(o);
  batch.shading = shading_plan(o);
  return render_batch(batch, o.names);
}

int render_main(int argc, char** argv) {
  RenderOptions options;
  const int parsed = parse_options(argc, argv, &options);
  if (parsed == 1) return 0;
  if (parsed != 0) return parsed;
  if (!start_kernel(kProgram) ||
      !start_budget(kProgram, options.max_megapixels, &options.max_megapixels))
    return 2;
  return options.output_dir ? render_many(options) : render_one(options);
}
