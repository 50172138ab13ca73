// Start-up before any window exists, shared by the viewer and embossa-render:
// the picture path, the kernel, the picture with its console reports; and
// the end of the process.
#include "startup/startup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "base/whole_number.h"
#include "startup/palettes.h"

// Turns a command line and environment into a picture ready to draw. The steps that can fail put
// their reason in a Failure, and thin wrappers print it to standard error and pass on a plain
// result. Building a picture is kept silent, so it can run on another thread. Reporting must
// follow it, because it reads the build's outcome and loads the palette into the same picture.
static const char kPrompt[] =
    "You didn't specify an image file. The source image must be in JPEG format.\n"
    "Please enter the filename: ";

void read_picture_path(const char* argument, char* path) {
  path[0] = '\0';
  if (argument) {
    std::snprintf(path, kPathMax + 1, "%s", argument);
    return;
  }
  std::fputs(kPrompt, stdout);
  // The prompt ends without a newline, so a line-buffered stdout could hold it back while fgets
  // waits.
  std::fflush(stdout);
  if (!std::fgets(path, kPathMax + 1, stdin)) {
    // At end of input or on a read error the buffer can't be relied on, so the path is made empty.
    path[0] = '\0';
    return;
  }
  const size_t length = std::strlen(path);
  // The newline is missing when the line was cut at kPathMax or input ended without one.
  if (length > 0 && path[length - 1] == '\n') path[length - 1] = '\0';
}

bool start_kernel(const char* program) {
  Failure why;
  if (select_kernel_from_environment(&why)) return true;
  print_failure(stderr, program, nullptr, why);
  return false;
}

bool choose_budget(int option_megapixels, const char* variable, int* megapixels, Failure* why) {
  const SettingRange& range = kMaxMegapixelsRange;
  *megapixels = option_megapixels != 0 ? option_megapixels : range.start;
  // A nonzero option wins before the variable is parsed, so a bad value there can't stop a run
  // that gave one.
  if (option_megapixels != 0 || !variable) return true;
  int value = 0;
  const char* end = variable + std::strlen(variable);
  if (read_whole_number(variable, end, range.high, &value) != kWholeNumber ||
      !within_range(range, value))
    return fail(why, "%s takes a whole number of megapixels from %d to %d, not '%s'",
                kMaxMegapixelsVariable, range.low, range.high, variable);
  *megapixels = value;
  return true;
}

bool start_budget(const char* program, int option_megapixels, int* megapixels) {
  Failure why;
  if (choose_budget(option_megapixels, std::getenv(kMaxMegapixelsVariable), megapixels, &why))
    return true;
  print_failure(stderr, program, nullptr, why);
  return false;
}

bool load_palette_reporting(const char* program, int index, int* cursor, Palette* palette,
                            int* loaded) {
  Failure why;
  if (load_palette(index, cursor, palette, loaded, &why)) return true;
  print_failure(stderr, program, nullptr, why);
  return false;
}

void describe_shown_at(const char* path, const PreparedPicture& picture, char* out,
                       std::size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  // Full size leaves the line empty; a 6000 x 4000 picture at factor 4 whose source is 1500 x 1000
  // gives "6000 x 4000 shown at 1/4, 1500 x 1000".
  if (picture.shrink_factor == 1) return;
  std::snprintf(out, size, "%s: %d x %d shown at 1/%d, %d x %d\n", path, picture.full_width,
                picture.full_height, picture.shrink_factor, picture.source.width,
                picture.source.height);
}

static void say_shown_at(std::FILE* status, const char* path, const PreparedPicture& picture) {
  if (!status) return;
  // Beyond a path of kPathMax, 96 bytes hold the 23 fixed characters, five ints of up to 11
  // characters each and the terminator.
  char line[kPathMax + 96];
  describe_shown_at(path, picture, line, sizeof line);
  std::fputs(line, status);
  std::fflush(status);
}

// The relief starts black, the picture's size.
static bool take_relief(const Picture& source, Picture* relief, Failure* why) {
  if (!allocate_picture(source.width, source.height, 3, relief, nullptr))
    return fail_perror_below(why, ENOMEM, "Out of memory");
  clear_picture(relief);
  return true;
}

bool build_picture(const char* path, const PictureOptions& options, PreparedPicture* picture,
                   Picture* relief, Failure* why) {
  // The order matters: the relief takes its size from picture->source, which is known only after
  // preparing succeeds.
  return prepare_picture(path, options, picture, why) &&
         take_relief(picture->source, relief, why);
}

int report_picture(const char* program, const char* path, bool built, const Failure& why,
                   std::FILE* status, PreparedPicture* picture, int* palette_cursor,
                   Failure* refusal) {
  // A warning the JPEG library decoded around is printed as it always was.
  print_failure(stderr, program, path, why);
  if (!built) {
    if (refusal) *refusal = why;
    return -1;
  }
  say_shown_at(status, path, *picture);
  // The result is ignored because a palette failure leaves the grey ramp, so the picture can still
  // be shown.
  load_palette_reporting(program, -1, palette_cursor, &picture->palette);
  return 0;
}

int start_picture(const char* program, const char* path, const PictureOptions& options,
                  std::FILE* status, PreparedPicture* picture, Picture* relief,
                  int* palette_cursor, Failure* refusal) {
  Failure why;
  const bool built = build_picture(path, options, picture, relief, &why);
  return report_picture(program, path, built, why, status, picture, palette_cursor, refusal);
}
