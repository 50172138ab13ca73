// embossa-render's options: what the command line asks for, and the one
// table of options that parsing, the help and the refusals all read.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "base/settings.h"
#include "cli/animation.h"
#include "imageio/writers.h"
#include "render/maps.h"

constexpr char kRenderProgram[] = "embossa-render";

constexpr int kUnset = INT_MIN;  // an option not given that has no default of its own

// The screen of --fit, which the picture's preparation asks for as the
// viewer asks for its own.
struct FitScreen {
  int width = 0;  // 0: the picture at full size
  int height = 0;
};

struct RenderOptions {
  int light_x = kUnset, light_y = kUnset;
  int damping = kUnset;
  int glass = 0;
  int transparency = kTransparencyRange.start;
  int palette = kUnset;
  int window_height = kUnset;
  int quality = kJpegQualityRange.start;
  int source = 0;
  FitScreen fit;  // --fit WxH
  int keep_orientation = 0;
  int max_megapixels = 0;  // --max-megapixels, then the budget chosen; 0 until then
  int full_size = 0;  // --full-size: a recorded path at the picture's full size
  int scale = 0;      // --scale 1/K: the picture shrunk by K, as the viewer's zoom shows it
  int light_size = kLightSizeRange.start;  // --light-size: 2 to this power
  int normal_lit = 0;                          // --normal-lit
  int light_height = kLightHeightRange.start;  // --light-height, normal-lit mode
  int white_light = 0;                         // --white-light, normal-lit mode
  int quiet = 0;  // --quiet: no status lines, no progress line
  int help = 0;   // --help: the command line prints the help
  int stop = 0;   // --help or --version printed what it prints: nothing more to do
  const char* output_dir = nullptr;       // -o DIR: every name is an INPUT
  const PictureFormat* format = nullptr;  // --format, with -o
  int jobs = 0;                           // -j, with -o; 0: one per core
  const char* batch_option = nullptr;     // the last of --format and -j given
  std::vector<const char*> names;         // the INPUTs, and OUTPUT without -o
  const char* input = nullptr;
  const char* output = nullptr;
  AnimationOptions animation;
  int maps = 0;               // --map: a bit (1 << MapKind) for each map asked for
  MapSettings map_settings;   // --normal-strength, --normal-blur, --normal-y, ...
  std::string map_suffixes[kMapKindCount] = {"_n", "_h", "_ao"};  // --map-suffixes, with -o
};

// The maps' names on the command line, by MapKind.
extern const char* const kMapNames[kMapKindCount];

// Where an option shows in the synopsis and in the help.
enum OptionGroup {
  kPictureOption,    // [--name VALUE], described with the picture's options
  kInfoOption,       // prints and stops; described there too, not in the synopsis
  kLightPathOption,  // one choice of [--path ... | --line ... | --circle ...], under Animations
  kAnimationOption,  // [--name VALUE], described under Animations
  kBatchFolderOption,  // -o DIR, which the synopsis of the -o form requires
  kBatchOption,        // [-j N]: only in the synopsis of the -o form, described with -o
  kMapOption,          // [--name VALUE], described under Maps
};

struct OptionRow {
  const char* name;
  const char* value;  // the value's placeholder; null for an option without one
  OptionGroup group;
  // Takes the value, and range; returns 1, or 0 when the value is refused.
  int (*apply)(const char* value, const SettingRange* range, RenderOptions* options);
  const char* help;           // what the option does; may hold one %d, for figure
  int figure;                 // a count the help names (the palettes')
  const SettingRange* range;  // the values taken, where the settings table has them
  const char* absent;         // what holds without the option, when not the range's start
  const char* expects;        // said when the value is refused, before the range if any
  void (*list_names)(char* out, int size) = nullptr;  // the names a value may be, if any
  const char* short_name = nullptr;                   // "-h" for --help, if it has one
};

// Every option, in the order the help describes them; light path options
// follow one another, as the synopsis offers them as one choice.
extern const OptionRow kRenderOptions[];
extern const std::size_t kRenderOptionCount;
