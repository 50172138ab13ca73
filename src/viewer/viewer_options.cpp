// The viewer's options, one row each: the help text is made from the rows,
// so that an option and its description are written once.
#include "viewer/viewer_options.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "base/build_info.h"
#include "base/settings.h"
#include "base/whole_number.h"

static const char kUsageHead[] =
    "usage: embossa [OPTION]... [--] [PICTURE]\n"
    "Lights PICTURE (JPEG, PNG or BMP) as a relief while the left mouse button is\n"
    "held, the light following the mouse; keys and the right-button menu change\n"
    "the shading and capture the relief. Without PICTURE it asks for the path.\n"
    "The keys and the menu are described in embossa(1).\n";
static const char kUsageTail[] =
    "  --                  end of the options: a PICTURE whose name starts with -\n"
    "                      may follow\n";

// A row with a value placeholder must also have a range: read_value follows range without testing
// it for null, while print_help tests it.
struct ViewerOption {
  const char* name;
  const char* value;            // the value's placeholder; null for an option without one
  const SettingRange* range;    // the value's range
  // print_help starts this text in column 22 (2 spaces, 19 for the name, 1 space), so a text of
  // several lines must indent its later lines by 22 spaces itself.
  const char* help;
  // 0 to go on, 1 to stop with status 0; value is 0 for an option without one.
  int (*apply)(ViewerOptions* options, int value);
};

// Declared ahead because the table below points to print_help, which in turn walks the table.
static int print_help(ViewerOptions*, int);

static int set_full_size(ViewerOptions* options, int) {
  options->full_size = 1;
  return 0;
}

static int set_keep_orientation(ViewerOptions* options, int) {
  options->keep_orientation = 1;
  return 0;
}

static int set_record_fps(ViewerOptions* options, int fps) {
  options->record_fps = fps;
  return 0;
}

static int set_desktop(ViewerOptions* options, int) {
  options->desktop = 1;
  return 0;
}

static int set_max_megapixels(ViewerOptions* options, int megapixels) {
  options->max_megapixels = megapixels;
  return 0;
}

// The 1 ends parsing at once, so arguments after --version are not looked at, but a bad one before
// it is still a usage error.
static int print_version(ViewerOptions*, int) {
  std::printf("embossa %s\n", kEmbossaVersion);
  return 1;
}

// The count must match the rows: with fewer rows the array would end in an entry with a null name,
// which find_option would pass to strcmp.
static constexpr std::array<ViewerOption, 7> kViewerOptions = {{
    {"--full-size", nullptr, nullptr,
     "show the picture at 1:1 even when it is larger than the screen", set_full_size},
    {"--keep-orientation", nullptr, nullptr,
     "show the stored pixels, ignoring the camera's orientation tag", set_keep_orientation},
    {"--record-fps", "N", &kRecordFpsRange, "frames a second of recordings", set_record_fps},
    {"--desktop", nullptr, nullptr,
     "run as a desktop program: without PICTURE a file chooser asks for it, errors\n"
     "                      show in a dialog too, and captures go beside the picture\n"
     "                      (or to the Pictures folder when that can't be written)",
     set_desktop},
    {kMaxMegapixelsOption, "N", &kMaxMegapixelsRange,
     "refuse pictures of more than N million pixels", set_max_megapixels},
    {"--help", nullptr, nullptr, "print this help and stop", print_help},
    {"--version", nullptr, nullptr, "print the version and stop", print_version},
}};

static int print_help(ViewerOptions*, int) {
  std::fputs(kUsageHead, stdout);
  for (const ViewerOption& option : kViewerOptions) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%s%s", option.name, option.value ? " " : "",
                  option.value ? option.value : "");
    std::printf("  %-19s %s", name, option.help);
    // The range follows the last line of the help text, so that text should end where ",
    // low..high" can be read on.
    if (option.range)
      std::printf(", %d..%d (default %d)", option.range->low, option.range->high,
                  option.range->start);
    std::printf("\n");
  }
  std::fputs(kUsageTail, stdout);
  return 1;
}

// The value of an option that takes one, by the one whole-number grammar.
// Returns 0, or 2 after a usage error.
static int read_value(const ViewerOption& option, const char* text, int* value) {
  // Null when the option was the last argument.
  if (!text) {
    std::fprintf(stderr, "embossa: %s needs a value (see --help)\n", option.name);
    return 2;
  }
  const char* end = text + std::strlen(text);
  // The reader is given only the upper bound; within_range then checks the lower one, and looks at
  // value only once the reading has succeeded.
  if (read_whole_number(text, end, option.range->high, value) == kWholeNumber &&
      within_range(*option.range, *value))
    return 0;
  std::fprintf(stderr, "embossa: %s takes a whole number from %d to %d, not '%s' (see --help)\n",
               option.name, option.range->low, option.range->high, text);
  return 2;
}

// Names must match in full: an abbreviation, or a value joined on as in --record-fps=30, finds no
// row and gives null.
static const ViewerOption* find_option(const char* name) {
  for (const ViewerOption& option : kViewerOptions)
    if (std::strcmp(option.name, name) == 0) return &option;
  return nullptr;
}

// A lone "-" is not an option but a name, as for most programs.
static int is_option(const char* argument) { return argument[0] == '-' && argument[1] != '\0'; }

// Returns 0 to go on, 1 after --help or --version, which viewer_main turns into status 0, and 2
// after a usage error. The picture is kept as a pointer into argv, not copied.
int parse_viewer_options(int argc, char** argv, ViewerOptions* options) {
  *options = ViewerOptions{};
  int options_ended = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Tested before is_option, which would take "--" for an option. Only the first one counts: in
    // "-- --help" the picture is named --help.
    if (!options_ended && std::strcmp(argument, "--") == 0) {
      options_ended = 1;
      continue;
    }
    if (options_ended || !is_option(argument)) {
      // Further pictures are ignored: the viewer shows one.
      if (!options->picture) options->picture = argument;
      continue;
    }
    const ViewerOption* option = find_option(argument);
    if (!option) {
      std::fprintf(stderr, "embossa: unknown option %s (see --help)\n", argument);
      return 2;
    }
    int value = 0;
    if (option->value) {
      // The next argument is taken as the value even if it starts with a dash.
      const int status = read_value(*option, i + 1 < argc ? argv[i + 1] : nullptr, &value);
      if (status != 0) return status;
      // Steps over the value, which would otherwise be taken for the picture.
      ++i;
    }
    // Options apply in the order given, so when one is repeated the last value stays.
    if (option->apply(options, value) != 0) return 1;
  }
  return 0;
}
