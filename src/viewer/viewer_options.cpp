// The viewer's options, one row each: the help text is made from the rows,
// so that an option and its description are written once.
#include "viewer/viewer_options.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "base/build_info.h"

static const char kUsageHead[] =
    "usage: embossa [OPTION]... [--] [PICTURE]\n"
    "Lights PICTURE (JPEG, PNG or BMP) as a relief while the left mouse button is\n"
    "held, the light following the mouse; keys and the right-button menu change\n"
    "the shading and capture the relief. Without PICTURE it asks for the path.\n"
    "The keys and the menu are described in embossa(1).\n";
static const char kUsageTail[] =
    "  --                  end of the options: a PICTURE whose name starts with -\n"
    "                      may follow\n";

struct ViewerOption {
  const char* name;
  const char* help;
  int (*apply)(ViewerOptions* options);  // 0 to go on, 1 to stop with status 0
};

static int print_help(ViewerOptions*);

static int set_full_size(ViewerOptions* options) {
  options->full_size = 1;
  return 0;
}

static int set_keep_orientation(ViewerOptions* options) {
  options->keep_orientation = 1;
  return 0;
}

static int print_version(ViewerOptions*) {
  std::printf("embossa %s\n", kEmbossaVersion);
  return 1;
}

static constexpr std::array<ViewerOption, 4> kViewerOptions = {{
    {"--full-size", "show the picture at 1:1 even when it is larger than the screen",
     set_full_size},
    {"--keep-orientation", "show the stored pixels, ignoring the camera's orientation tag",
     set_keep_orientation},
    {"--help", "print this help and stop", print_help},
    {"--version", "print the version and stop", print_version},
}};

static int print_help(ViewerOptions*) {
  std::fputs(kUsageHead, stdout);
  for (const ViewerOption& option : kViewerOptions)
    std::printf("  %-19s %s\n", option.name, option.help);
  std::fputs(kUsageTail, stdout);
  return 1;
}

static const ViewerOption* find_option(const char* name) {
  for (const ViewerOption& option : kViewerOptions)
    if (std::strcmp(option.name, name) == 0) return &option;
  return nullptr;
}

// A lone "-" is not an option but a name, as for most programs.
static int is_option(const char* argument) { return argument[0] == '-' && argument[1] != '\0'; }

int parse_viewer_options(int argc, char** argv, ViewerOptions* options) {
  *options = ViewerOptions{};
  int options_ended = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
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
    if (option->apply(options) != 0) return 1;
  }
  return 0;
}
