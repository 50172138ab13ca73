// Capture files: the relief as it was last rendered, written as JPEG or BMP
// under the first free numbered name. A name is claimed by creating its file
// exclusively, so a capture never replaces a file that exists (readable or
// not), and two viewers capturing at once get different numbers.
#include "imageio/capture.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/viewer_state.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"

constexpr int kFirstCaptureNumber = 100;
// Room for "capture", any int, the longer extension and the zero.
constexpr int kCaptureNameMax = 32;

// Claims the first free name from 100 on: fills name and number and returns
// 0, or returns -1 when a name can't be created for a reason other than being
// taken (then number is the one that failed).
static int claim_capture_name(const char* extension, char* name, int* number) {
  for (*number = kFirstCaptureNumber; *number < INT_MAX; ++*number) {
    std::snprintf(name, kCaptureNameMax, "capture%3d%s", *number, extension);
    if (access(name, F_OK) == 0) continue;
    // Another viewer may take the name between the test and the creation;
    // exclusive creation settles it, and a dangling link counts as taken.
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      close(fd);
      return 0;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// The writers remove a file they could not finish; one that failed before
// opening the file leaves the empty claim behind, which is no capture.
static void drop_empty_claim(const char* name) {
  struct stat status;
  if (stat(name, &status) != 0) return;
  if (S_ISREG(status.st_mode) && status.st_size == 0) std::remove(name);
}

int capture_image(int* written) {
  const char* extension = viewer.capture_as_bmp ? ".bmp" : ".jpeg";
  char name[kCaptureNameMax];
  int number = kFirstCaptureNumber;
  *written = 0;
  if (claim_capture_name(extension, name, &number) != 0) return number;
  if (viewer.capture_as_bmp)
    *written = write_bmp(name, viewer.relief_image, viewer.image_width, viewer.image_height);
  else
    *written = write_jpeg(name, viewer.jpeg_quality, viewer.relief_image, viewer.image_width,
                          viewer.image_height);
  if (!*written) drop_empty_claim(name);
  return number;
}
