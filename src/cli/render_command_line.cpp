// embossa-render's command line: each option looked up in the one option
// table, from which the synopsis, the help and a value's refusal are written
// too; then the names checked against the form the options ask for.
#include "cli/render_command_line.h"

#include <cstdio>
#include <cstring>

#include "cli/animation.h"
#include "imageio/writers.h"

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
static const char kMapsAbout[] =
    "Maps for 2D lights: --map writes a map of INPUT's heights, the relief's\n"
    "luminance, as a PNG file with the alpha of a PNG sprite: a normal map (flat is\n"
    "128,128,255), the height map (16-bit when blurred) or ambient occlusion. With\n"
    "-o each INPUT gives DIR/NAME_n.png, DIR/NAME_h.png, DIR/NAME_ao.png.\n";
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
  const OptionRow* rows = kRenderOptions;
  const std::size_t count = kRenderOptionCount;
  char item[128];
  for (std::size_t i = 0; i < count; ++i) {
    if (rows[i].group == kInfoOption || is_batch_group(rows[i].group)) continue;
    int used = std::snprintf(item, sizeof item, "[");
    for (;; ++i) {
      name_with_value(rows[i], false, item + used, sizeof item - used);
      used += static_cast<int>(std::strlen(item + used));
      const bool choice_follows = rows[i].group == kLightPathOption && i + 1 < count &&
                                  rows[i + 1].group == kLightPathOption;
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
  int column = std::printf("%*s", indent, kRenderProgram);
  put_item("[options]", indent, &column);
  char item[64];
  for (std::size_t i = 0; i < kRenderOptionCount; ++i) {
    const OptionRow& row = kRenderOptions[i];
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
  const int indent = std::printf("usage: %s", kRenderProgram);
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

static bool is_map_group(OptionGroup group) { return group == kMapOption; }

static bool is_picture_group(OptionGroup group) {
  return !is_animation_group(group) && !is_batch_group(group) && !is_map_group(group);
}

// The help line of every option of one part of the help.
static void print_help_lines(bool (*in_part)(OptionGroup group)) {
  for (std::size_t i = 0; i < kRenderOptionCount; ++i)
    if (in_part(kRenderOptions[i].group)) print_help_line(kRenderOptions[i]);
}

static void print_usage() {
  print_synopsis();
  char extensions[64];
  list_extensions("or", extensions, sizeof extensions);
  std::printf(kAbout, extensions);
  print_help_lines(is_picture_group);
  std::fputs(kAnimationsAbout, stdout);
  print_help_lines(is_animation_group);
  std::fputs(kBatchAbout, stdout);
  print_help_lines(is_batch_group);
  std::fputs(kMapsAbout, stdout);
  print_help_lines(is_map_group);
  std::printf(kClosing, kLightCoordinateLimit);
}

static int usage_error(const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s%s (see --help)\n", kRenderProgram, what, detail);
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
  std::fprintf(stderr, "%s: %s takes %s, not '%s' (see --help)\n", kRenderProgram, given, expects,
               value ? value : "");
  return 2;
}

// The row of the option named given, by its name or short name; null when
// there is none.
static const OptionRow* find_option(const char* given) {
  for (std::size_t i = 0; i < kRenderOptionCount; ++i) {
    const OptionRow& row = kRenderOptions[i];
    if (std::strcmp(given, row.name) == 0 ||
        (row.short_name && std::strcmp(given, row.short_name) == 0))
      return &row;
  }
  return nullptr;
}

static int apply_option(int argc, char** argv, int* i, RenderOptions* o) {
  const char* given = argv[*i];
  const OptionRow* row = find_option(given);
  if (!row) return usage_error("unknown option ", given);
  const char* value = nullptr;
  if (row->value) {
    if (*i + 1 >= argc) return usage_error(given, " needs a value");
    value = argv[++*i];
  }
  return row->apply(value, row->range, o) ? 0 : refuse_value(*row, given, value);
}

// Maps are PNG files of the picture itself: no relief, no animation.
static int check_maps(const RenderOptions& o) {
  if (o.source) return usage_error("--source", " and --map don't go together");
  if (o.animation.light_paths || o.animation.frames || o.animation.fps != 0)
    return usage_error("--map", " writes no animation: --path, --line, --circle, --frames "
                       "and --fps don't go with it");
  return 0;
}

static int map_count(int maps) {
  int count = 0;
  for (int kind = 0; kind < kMapKindCount; ++kind) count += (maps >> kind) & 1;
  return count;
}

// INPUT OUTPUT with --map: one map into one PNG file.
static int check_single_map(RenderOptions* o) {
  if (map_count(o->maps) != 1)
    return usage_error("--map", " writes one map to OUTPUT; give several only with -o DIR");
  const PictureFormat* format = format_for_name(o->output);
  if (!format || std::strcmp(format->extension, ".png") != 0)
    return usage_error("a map is a PNG file: OUTPUT must end in .png: ", o->output);
  return check_maps(*o);
}

// INPUT OUTPUT: one picture, or one animation.
static int check_single(RenderOptions* o) {
  if (o->names.size() > 2) return usage_error("unexpected argument ", o->names[2]);
  if (o->names.size() < 2) return usage_error("needs INPUT and OUTPUT", "");
  if (o->batch_option) return usage_error(o->batch_option, " goes with -o DIR");
  o->input = o->names[0];
  o->output = o->names[1];
  if (o->maps) return check_single_map(o);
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
  if (o->maps && std::strcmp(o->format->extension, ".png") != 0)
    return usage_error("--format", " can only be png with --map: maps are PNG files");
  return o->maps ? check_maps(*o) : 0;
}

int parse_render_command_line(int argc, char** argv, RenderOptions* o) {
  int names_only = 0;
  for (int i = 1; i < argc; ++i) {
    if (!names_only && std::strcmp(argv[i], "--") == 0) {
      names_only = 1;
    } else if (!names_only && argv[i][0] == '-' && argv[i][1] != '\0') {
      const int status = apply_option(argc, argv, &i, o);
      if (status != 0) return status;
      if (o->help) print_usage();
      if (o->stop) return 1;
    } else {
      o->names.push_back(argv[i]);
    }
  }
  if (o->scale && o->fit.width) return usage_error("--scale", " and --fit don't go together");
  return o->output_dir ? check_batch(o) : check_single(o);
}
