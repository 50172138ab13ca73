// embossa-render's option table: the number grammar, a setter per option and
// one row per option with its value, help, range and refusal.
#include "cli/render_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/build_info.h"
#include "base/whole_number.h"
#include "imageio/palette_file.h"

// Reads the whole numbers of text into values, separated by the characters
// of separators in turn, each from low to high; 1 on success.
static int parse_ints(const char* text, const char* separators, int low, int high,
                      int* values) {
  // The number reader takes one limit, so it gets the larger magnitude of the two bounds: 1 to
  // 1000000 gives 1000000, and -5 to 3 would give 5. That can be wider than the range itself, so
  // the loop below still checks both ends.
  const int limit = high > -low ? high : -low;
  if (read_whole_numbers(text, text + std::strlen(text), separators, limit, values) !=
      kWholeNumber)
    return 0;
  // One more number than there are separators: "," stands for two values and "" for one, hence the
  // <=. The caller's array must have room for that many, and may hold some of them even when 0 is
  // returned.
  for (size_t i = 0; i <= std::strlen(separators); ++i)
    if (values[i] < low || values[i] > high) return 0;
  return 1;
}

// Reads into a local first, so a refused text leaves *out as it was. set_palette counts on a plain
// 0 here to go on and try the text as a name.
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
static int parse_decimal_within(const char* text, double low, double high, double* out) {
  // The steps are to skip leading blanks, span the digits and points, demand that only blanks
  // follow, and then let strtod confirm that it used the whole span. *out is written only when all
  // of that and the range hold.
  const char* end = text + std::strlen(text);
  const char* number = skip_blanks(text, end);
  const char* after = number + std::strspn(number, "0123456789.");
  // Refuses a text with no digits, one that starts with the point (".5") and one with anything but
  // blanks after the number: "1e5" stops at the e, "0x10" at the x. "5." passes.
  if (after == number || *number == '.' || skip_blanks(after, end) != end) return 0;
  char* stop = nullptr;
  const double value = std::strtod(number, &stop);
  // The span may hold several points, and this catches them: for "1.2.3" strtod stops after "1.2"
  // while the span runs to the end. Both bounds are allowed values, and a number too large for a
  // double comes back as infinity, so it fails against high.
  if (stop != after || value < low || value > high) return 0;
  *out = value;
  return 1;
}

static int parse_decimal(const char* text, const SettingRange& range, double* out) {
  return parse_decimal_within(text, range.low, range.high, out);
}

// The setters take an option's value, and its range from the option table
// where it has one; each returns 1, or 0 when the value is refused.
static int set_light(const char* v, const SettingRange*, RenderOptions* o) {
  // Both numbers are checked before either is stored, so light_x and light_y are set together.
  // shading_plan looks at light_x alone to decide between this position and the picture's centre.
  int xy[2];
  if (!parse_ints(v, ",", -kLightCoordinateLimit, kLightCoordinateLimit, xy)) return 0;
  o->light_x = xy[0];
  o->light_y = xy[1];
  return 1;
}
// Giving a damping also chooses the mode: shading_plan turns the light map off once damping is no
// longer kUnset. Like the other setters that dereference range, this one needs a range in its
// table row.
static int set_damping(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_setting(v, *range, &o->damping);
}
// The flag setters return the assignment itself, whose value 1 is also the success that
// apply_option expects.
static int set_glass(const char*, const SettingRange*, RenderOptions* o) { return o->glass = 1; }
static int set_transparency(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_setting(v, *range, &o->transparency);
}
static int set_palette(const char* v, const SettingRange*, RenderOptions* o) {
  // The number is tried first, so a name made only of digits would be read as a palette number.
  // The name is looked up only when the number is refused.
  return parse_int(v, 0, INT_MAX, &o->palette) || palette_by_name(v, &o->palette);
}
// Zero is refused because rows are shaded for a window with a height. While the option is absent,
// the field stays kUnset and the picture's height serves, or the height recorded with a path that
// replays shrunk.
static int set_window_height(const char* v, const SettingRange*, RenderOptions* o) {
  return parse_int(v, 1, INT_MAX, &o->window_height);
}
static int set_quality(const char* v, const SettingRange* range, RenderOptions* o) {
  // Quality has a default, so its value alone can't tell whether the user gave one. This flag
  // does, and it is what makes an animation lossy.
  o->animation.lossy = 1;
  return parse_setting(v, *range, &o->quality);
}
static int set_source(const char*, const SettingRange*, RenderOptions* o) {
  return o->source = 1;
}
static int set_fit(const char* v, const SettingRange*, RenderOptions* o) {
  int sides[2];
  // The lower bound of 1 matters beyond the check: a width of 0 means that --fit wasn't given,
  // both in picture_options_for and where --scale and --fit are refused together.
  if (!parse_ints(v, "x", 1, 1000000, sides)) return 0;
  o->fit.width = sides[0];
  o->fit.height = sides[1];
  return 1;
}
static int set_keep_orientation(const char*, const SettingRange*, RenderOptions* o) {
  return o->keep_orientation = 1;
}
static int set_max_megapixels(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_setting(v, *range, &o->max_megapixels);
}
// Keeps render_one from applying the shrink recorded in a path file, so the path's positions are
// used unscaled on the full picture.
static int set_full_size(const char*, const SettingRange*, RenderOptions* o) {
  return o->full_size = 1;
}
// "1/K": the zoom level's shrink, K from 1 on.
static int set_scale(const char* v, const SettingRange*, RenderOptions* o) {
  // Only the part after "1/" is read as a number, so "1/4" stores 4. "1/1" stores 1, which still
  // counts as a size asked for: it stops a recorded path's own shrink and can't be joined with
  // --fit, while 0 means no --scale.
  return std::strncmp(v, "1/", 2) == 0 && parse_int(v + 2, 1, kMaxPictureSide, &o->scale);
}
// "1/2", or a power of 2 from 1 to 16: the light's reach times that.
static int set_light_size(const char* v, const SettingRange*, RenderOptions* o) {
  // The size is kept as a power of 2, so one half is -1, 1 is 0 and 8 is 3. One half is compared
  // as text because the number reader takes whole numbers only.
  if (std::strcmp(v, "1/2") == 0) {
    o->light_size = -1;
    return 1;
  }
  int times = 0;
  if (!parse_int(v, 1, 1 << kLightSizeRange.high, &times)) return 0;
  // Finds the power whose value was given: 8 matches at power 3. A number within range that is no
  // power of 2, such as 6, matches none and is refused after the loop.
  for (int power = 0; power <= kLightSizeRange.high; ++power)
    if (times == 1 << power) {
      o->light_size = power;
      return 1;
    }
  return 0;
}
// The flag is read twice: shading_plan passes it to the shading, and picture_options_for asks for
// normals while the picture is prepared.
static int set_normal_lit(const char*, const SettingRange*, RenderOptions* o) {
  return o->normal_lit = 1;
}
static int set_light_height(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_setting(v, *range, &o->light_height);
}
static int set_white_light(const char*, const SettingRange*, RenderOptions* o) {
  return o->white_light = 1;
}
// The command line prints the help once the setter has returned.
static int show_help(const char*, const SettingRange*, RenderOptions* o) {
  // help makes the parser print the usage, and stop then makes it return 1, which render_main
  // turns into exit status 0. Arguments after this one aren't looked at, but a bad one before it
  // has already ended the run with 2.
  o->help = 1;
  return o->stop = 1;
}
static int show_version(const char*, const SettingRange*, RenderOptions* o) {
  // Printed here at once, unlike the help, so only stop is set and the parser has nothing left to
  // print.
  std::printf("%s %s\n", kRenderProgram, kEmbossaVersion);
  return o->stop = 1;
}
// The three light path setters hand the text to the animation code and pass its answer on, so a 0
// from there is reported as a refused value of this option.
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
// An fps of 0 stands for not given: the checks for maps and for -o take any other value as a
// request for an animation.
static int set_fps(const char* v, const SettingRange* range, RenderOptions* o) {
  return parse_decimal(v, *range, &o->animation.fps);
}
// The option takes no value, so v is null here. render_many copies the animation's overwrite
// field, which is how one option serves both animations and batches.
static int set_overwrite(const char* v, const SettingRange*, RenderOptions* o) {
  return set_replace_outputs(v, &o->animation);
}
static int set_quiet(const char*, const SettingRange*, RenderOptions* o) {
  // Kept in two places because render_animation receives only the animation options, while the
  // status line and the batch read the flag from RenderOptions.
  o->animation.quiet = 1;
  return o->quiet = 1;
}
static int set_output_dir(const char* v, const SettingRange*, RenderOptions* o) {
  // Stores the pointer, not a copy, so argv must outlive the options. A non-null folder is what
  // selects the -o form in the parser and in render_main; an empty name is refused, which ends the
  // parsing.
  o->output_dir = v;
  return *v != '\0';
}
// "png" or ".png": a writer's extension, the dot optional.
static int set_format(const char* v, const SettingRange*, RenderOptions* o) {
  // Remembers that an option of the -o form was used, so that check_single can name it when there
  // is no -o DIR. With several, the last one given is named.
  o->batch_option = "--format";
  const char* name = v[0] == '.' ? v + 1 : v;
  // After one leading dot is dropped, nothing may remain empty or hold another dot: "." and
  // "tar.gz" are refused, "png" and ".png" both go on as "png".
  if (!*name || std::strchr(name, '.')) return 0;
  char extension[16];
  std::snprintf(extension, sizeof extension, ".%s", name);
  // The bare extension is looked up as if it were a file name, as check_batch does with ".png" for
  // its default. Null means that no writer handles it, and the value is refused.
  o->format = format_for_name(extension);
  return o->format != nullptr;
}
static int set_jobs(const char* v, const SettingRange* range, RenderOptions* o) {
  // The short name is recorded even when --jobs was typed, so the message from check_single says
  // -j.
  o->batch_option = "-j";
  return parse_setting(v, *range, &o->jobs);
}

// The position in this list is the map's MapKind, its bit in maps and its place among the
// suffixes, so the order must match the enum: render_map casts the bit number straight to a
// MapKind.
const char* const kMapNames[kMapKindCount] = {"normal", "height", "ao"};

// "normal", "height,ao": the maps named, each added to those asked for.
static int set_map(const char* v, const SettingRange*, RenderOptions* o) {
  std::string list = v;
  // Each turn takes the name up to the next comma. For "height,ao" the names are at 0 to 6 and 7
  // to 9, start then becomes 10 and the loop ends with maps holding 2 | 4 = 6. The <= gives an
  // empty value or a trailing comma one more turn with an empty name, which is refused.
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(',', start);
    // The last name has no comma after it. Without this, end + 1 would wrap round to 0 and the
    // list would be read again from its start.
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(start, end - start);
    int kind = 0;
    while (kind < kMapKindCount && name != kMapNames[kind]) ++kind;
    if (kind == kMapKindCount) return 0;
    // Bits are added, so naming a map twice changes nothing and a second --map adds to the first.
    // Any bit set turns the run into a map run.
    o->maps |= 1 << kind;
    start = end + 1;
  }
  return 1;
}
// Its table row carries no range, so the bounds come from the constant here and the row's help and
// refusal spell them out in words. The three must be changed together; the blur and the occlusion
// radius work the same way.
static int set_normal_strength(const char* v, const SettingRange*, RenderOptions* o) {
  return parse_decimal_within(v, kNormalStrengthRange.low, kNormalStrengthRange.high,
                              &o->map_settings.strength);
}
static int set_normal_blur(const char* v, const SettingRange*, RenderOptions* o) {
  return parse_decimal_within(v, kNormalBlurRange.low, kNormalBlurRange.high,
                              &o->map_settings.blur);
}
static int set_normal_y(const char* v, const SettingRange*, RenderOptions* o) {
  if (std::strcmp(v, "up") != 0 && std::strcmp(v, "down") != 0) return 0;
  // Stored for both words, so a later "up" undoes an earlier "down".
  o->map_settings.green_down = std::strcmp(v, "down") == 0;
  return 1;
}
static int set_tileable(const char*, const SettingRange*, RenderOptions* o) {
  return o->map_settings.tileable = 1;
}
static int set_invert_height(const char*, const SettingRange*, RenderOptions* o) {
  return o->map_settings.invert = 1;
}
static int set_ao_radius(const char* v, const SettingRange*, RenderOptions* o) {
  return parse_decimal_within(v, kAoRadiusRange.low, kAoRadiusRange.high,
                              &o->map_settings.ao_radius);
}
// "_n,_h,_ao": a suffix for each map, in the order of kMapNames, none empty
// and none with a slash.
static int set_map_suffixes(const char* v, const SettingRange*, RenderOptions* o) {
  // The suffixes are collected in a local array and copied only once all of them have passed, so a
  // refused list leaves the earlier suffixes whole.
  std::string list = v, suffixes[kMapKindCount];
  std::size_t start = 0;
  for (int kind = 0; kind < kMapKindCount; ++kind) {
    std::size_t end = list.find(',', start);
    // A comma must follow every suffix but the last. "_n,_h" fails at the second, which has no
    // comma after it, and "_a,_b,_c,_d" fails at the third, which still has one.
    if ((end == std::string::npos) != (kind == kMapKindCount - 1)) return 0;
    if (end == std::string::npos) end = list.size();
    suffixes[kind] = list.substr(start, end - start);
    if (suffixes[kind].empty() || suffixes[kind].find('/') != std::string::npos) return 0;
    start = end + 1;
  }
  for (int kind = 0; kind < kMapKindCount; ++kind) o->map_suffixes[kind] = suffixes[kind];
  return 1;
}

// The names a value may be, for the help and refusals.
static void list_formats(char* out, int size) { list_extensions("or", out, size); }

// Row order is the order of the synopsis and help, and light path rows must stay adjacent to be
// joined by | in one bracket. A null value text means the option takes no argument and its setter
// gets null. A setter that dereferences its range needs one in the row. The help text is a printf
// format given the figure after it, as with the %d of --palette, so a literal percent sign must be
// doubled. Fields left out at a row's end are null: no list of names, no short name.
const OptionRow kRenderOptions[] = {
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
    {"--normal-lit", nullptr, kPictureOption, set_normal_lit,
     "normal-lit mode: the picture lit by its normal map, as a game engine's 2D light", 0,
     nullptr, nullptr, nullptr},
    {"--light-height", "H", kPictureOption, set_light_height,
     "normal-lit mode: the light H pixels above the picture", 0, &kLightHeightRange, nullptr,
     "a whole number"},
    {"--white-light", nullptr, kPictureOption, set_white_light,
     "normal-lit mode: the source picture under a white light, not the palette's colours", 0,
     nullptr, nullptr, nullptr},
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
    {"--fps", "F", kAnimationOption, set_fps, "frames a second of a WebP or MP4", 0, &kFpsRange,
     nullptr, "a number"},
    {"--output-dir", "DIR", kBatchFolderOption, set_output_dir,
     "write one output per INPUT into DIR, which is made if it doesn't exist", 0, nullptr,
     nullptr, "a folder", nullptr, "-o"},
    {"--format", "FORMAT", kBatchOption, set_format,
     "the outputs' format, by extension, the dot optional:", 0, nullptr, "png",
     "an extension:", list_formats},
    {"--jobs", "N", kBatchOption, set_jobs, "inputs rendered at once, each by a thread", 0,
     &kJobsRange, "one per core", "a whole number", nullptr, "-j"},
    {"--map", "KIND", kMapOption, set_map,
     "write the map KIND instead of the relief: normal, height or ao (with -o, several, as "
     "normal,height,ao)",
     0, nullptr, nullptr, "normal, height or ao, or several joined by commas"},
    {"--normal-strength", "S", kMapOption, set_normal_strength,
     "scale the slopes by S, 0 to 100; heights are S x level / 8 pixels", 0, nullptr, "1",
     "a number from 0 to 100"},
    {"--normal-blur", "R", kMapOption, set_normal_blur,
     "smooth the heights first, a Gaussian of R pixels' deviation, 0 to 64", 0, nullptr, "0",
     "a number from 0 to 64"},
    {"--normal-y", "up|down", kMapOption, set_normal_y,
     "green grows up (OpenGL) or down (DirectX)", 0, nullptr, "up", "up or down"},
    {"--tileable", nullptr, kMapOption, set_tileable,
     "the picture wraps at its edges, so a tiling texture gives tiling maps", 0, nullptr,
     nullptr, nullptr},
    {"--invert-height", nullptr, kMapOption, set_invert_height, "brighter is lower", 0,
     nullptr, nullptr, nullptr},
    {"--ao-radius", "R", kMapOption, set_ao_radius,
     "how far around the occlusion looks, 1 to 256 pixels", 0, nullptr, "16",
     "a number from 1 to 256"},
    {"--map-suffixes", "N,H,AO", kMapOption, set_map_suffixes,
     "what -o adds to each input's name for the normal, height and AO maps", 0, nullptr,
     "_n,_h,_ao", "three suffixes joined by commas, with no slash"},
};

// Counted from the table, so a new row reaches the lookup, the synopsis and the help without
// another edit.
const std::size_t kRenderOptionCount = sizeof kRenderOptions / sizeof kRenderOptions[0];
