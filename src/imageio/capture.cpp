// Capture files: the relief as it was last rendered, written as JPEG, BMP or
// PNG under the first free numbered name. A name is claimed by creating its
// file exclusively, so a capture never replaces a file that exists (readable
// or not), and two viewers capturing at once get different numbers.
#include "imageio/capture.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imageio/writers.h"

// An unknown format captures as JPEG, the default.
static const char* capture_extension(int format) { return format_for_capture(format).extension; }

// Returns false when the name does not fit: a name cut short would name
// another file.
static bool name_capture(const char* folder, int number, const char* extension, char* name,
                         std::size_t size) {
  const bool in_folder = folder && folder[0] != '\0';
  const int length = std::snprintf(name, size, "%s%scapture%3d%s", in_folder ? folder : "",
                                   in_folder ? "/" : "", number, extension);
  return length >= 0 && static_cast<std::size_t>(length) < size;
}

constexpr int kFirstCaptureNumber = 100;

// Creates name exclusively: 1 when claimed, 0 when taken, -1 on another
// failure, with its errno in *error. Another viewer may take the name
// between the test and the creation; exclusive creation settles it, and a
// dangling link counts as taken.
static int claim_name(const char* name, int* error) {
  if (access(name, F_OK) == 0) return 0;
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    close(fd);
    return 1;
  }
  *error = errno;
  return *error == EEXIST ? 0 : -1;
}

static void release_names(char (*names)[kCaptureNameMax], int count) {
  for (int i = 0; i < count; ++i) std::remove(names[i]);
}

// Claims every extension's name under number: 1, 0 when one is taken (none
// stays claimed), -1 on another failure, with its errno in *error.
static int claim_number(const char* folder, const char* const* extensions, int count,
                        char (*names)[kCaptureNameMax], int number, int* error) {
  for (int i = 0; i < count; ++i) {
    int claimed = -1;
    if (name_capture(folder, number, extensions[i], names[i], kCaptureNameMax))
      claimed = claim_name(names[i], error);
    else
      *error = ENAMETOOLONG;
    if (claimed == 1) continue;
    release_names(names, i);
    return claimed;
  }
  return 1;
}

// claim_capture_names with the system's error in *error.
static bool claim_first_free(const char* folder, const char* const* extensions, int count,
                             char (*names)[kCaptureNameMax], int* number, int* error) {
  for (*number = kFirstCaptureNumber; *number < INT_MAX; ++*number) {
    const int claimed = claim_number(folder, extensions, count, names, *number, error);
    if (claimed == 1) return true;
    if (claimed < 0) return false;
  }
  *error = EEXIST;
  return false;
}

bool claim_capture_names(const char* folder, const char* const* extensions, int count,
                         char (*names)[kCaptureNameMax], int* number, Failure* why) {
  int error = 0;
  if (claim_first_free(folder, extensions, count, names, number, &error)) return true;
  // The caller names the capture, so the reason is the system's error alone.
  return fail_errno(why, error, "%s", "");
}

// The writers remove a file they could not finish; one that failed before
// opening the file leaves the empty claim behind, which is no capture.
static void drop_empty_claim(const char* name) {
  struct stat status;
  if (stat(name, &status) != 0) return;
  if (S_ISREG(status.st_mode) && status.st_size == 0) std::remove(name);
}

bool capture_image(const Picture& relief, const CaptureSettings& settings, const char* folder,
                   int* number, char* name, Failure* why) {
  const char* const extensions[] = {capture_extension(settings.format)};
  char claimed[1][kCaptureNameMax];
  int error = 0;
  if (!claim_first_free(folder, extensions, 1, claimed, number, &error)) {
    name_capture(folder, *number, extensions[0], name, kCaptureNameMax);
    return fail_errno(why, error, "can't create the file");
  }
  std::snprintf(name, kCaptureNameMax, "%s", claimed[0]);
  const bool written =
      format_for_capture(settings.format).write(claimed[0], relief, settings.quality, why);
  if (!written) drop_empty_claim(claimed[0]);
  return written;
}
