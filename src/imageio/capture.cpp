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

// Returns false, with errno set, when the name does not fit: a name cut
// short would name another file.
static bool name_capture(const char* folder, int number, const char* extension, char* name,
                         std::size_t size) {
  const bool in_folder = folder && folder[0] != '\0';
  const int length = std::snprintf(name, size, "%s%scapture%3d%s", in_folder ? folder : "",
                                   in_folder ? "/" : "", number, extension);
  if (length >= 0 && static_cast<std::size_t>(length) < size) return true;
  errno = ENAMETOOLONG;
  return false;
}

constexpr int kFirstCaptureNumber = 100;

// Creates name exclusively: 1 when claimed, 0 when taken, -1 on another
// failure (errno set). Another viewer may take the name between the test and
// the creation; exclusive creation settles it, and a dangling link counts as
// taken.
static int claim_name(const char* name) {
  if (access(name, F_OK) == 0) return 0;
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    close(fd);
    return 1;
  }
  return errno == EEXIST ? 0 : -1;
}

// Removes the first count claimed names, keeping errno for the caller.
static void release_names(char (*names)[kCaptureNameMax], int count) {
  const int error = errno;
  for (int i = 0; i < count; ++i) std::remove(names[i]);
  errno = error;
}

// Claims every extension's name under number: 1, 0 when one is taken (none
// stays claimed), -1 on another failure.
static int claim_number(const char* folder, const char* const* extensions, int count,
                        char (*names)[kCaptureNameMax], int number) {
  for (int i = 0; i < count; ++i) {
    const int claimed = name_capture(folder, number, extensions[i], names[i], kCaptureNameMax)
                            ? claim_name(names[i])
                            : -1;
    if (claimed == 1) continue;
    release_names(names, i);
    return claimed;
  }
  return 1;
}

int claim_capture_names(const char* folder, const char* const* extensions, int count,
                        char (*names)[kCaptureNameMax], int* number) {
  for (*number = kFirstCaptureNumber; *number < INT_MAX; ++*number) {
    const int claimed = claim_number(folder, extensions, count, names, *number);
    if (claimed == 1) return 0;
    if (claimed < 0) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Claims the first free name of format from 100 on: fills name and number
// and returns 0, or returns -1 when a name can't be created for a reason
// other than being taken (then number is the one that failed).
static int claim_capture_name(const char* folder, int format, char (*name)[kCaptureNameMax],
                              int* number) {
  const char* const extensions[] = {capture_extension(format)};
  return claim_capture_names(folder, extensions, 1, name, number);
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
  char claimed[1][kCaptureNameMax];
  *number = kFirstCaptureNumber;
  if (claim_capture_name(folder, settings.format, claimed, number) != 0) {
    const int error = errno;
    name_capture(folder, *number, capture_extension(settings.format), name, kCaptureNameMax);
    return fail_errno(why, error, "can't create the file");
  }
  std::snprintf(name, kCaptureNameMax, "%s", claimed[0]);
  const bool written =
      format_for_capture(settings.format).write(claimed[0], relief, settings.quality, why);
  if (!written) drop_empty_claim(claimed[0]);
  return written;
}
