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

#include "base/settings.h"
#include "base/viewer_state.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"

static int write_jpeg_capture(const char* name) {
  return write_jpeg(name, viewer.jpeg_quality, viewer.relief_image, viewer.image_width,
                    viewer.image_height);
}

static int write_bmp_capture(const char* name) {
  return write_bmp(name, viewer.relief_image, viewer.image_width, viewer.image_height);
}

static int write_png_capture(const char* name) {
  return write_png(name, viewer.relief_image, viewer.image_width, viewer.image_height);
}

struct CaptureFile {
  int format;  // CaptureFormat, the row's place in the table
  const char* extension;
  int (*write)(const char* name);  // 1 when the whole file was written
};

static constexpr CaptureFile kCaptureFiles[kCaptureFormatCount] = {
    {kCaptureJpeg, ".jpeg", write_jpeg_capture},
    {kCaptureBmp, ".bmp", write_bmp_capture},
    {kCapturePng, ".png", write_png_capture},
};

static constexpr bool rows_in_format_order() {
  for (int i = 0; i < kCaptureFormatCount; ++i)
    if (kCaptureFiles[i].format != i) return false;
  return true;
}
static_assert(rows_in_format_order(), "kCaptureFiles is indexed by CaptureFormat");

// An unknown format captures as JPEG, the default.
static const CaptureFile& capture_file(int format) {
  return kCaptureFiles[format >= 0 && format < kCaptureFormatCount ? format : kCaptureJpeg];
}

void capture_file_name(int format, int number, char* name, std::size_t size) {
  std::snprintf(name, size, "capture%3d%s", number, capture_file(format).extension);
}

constexpr int kFirstCaptureNumber = 100;
// Room for "capture", any int, the longer extension and the zero.
constexpr int kCaptureNameMax = 32;

// Claims the first free name from 100 on: fills name and number and returns
// 0, or returns -1 when a name can't be created for a reason other than being
// taken (then number is the one that failed).
static int claim_capture_name(int format, char* name, int* number) {
  for (*number = kFirstCaptureNumber; *number < INT_MAX; ++*number) {
    capture_file_name(format, *number, name, kCaptureNameMax);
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
  const int format = viewer.capture_format;
  char name[kCaptureNameMax];
  int number = kFirstCaptureNumber;
  *written = 0;
  if (claim_capture_name(format, name, &number) != 0) return number;
  *written = capture_file(format).write(name);
  if (!*written) drop_empty_claim(name);
  return number;
}
