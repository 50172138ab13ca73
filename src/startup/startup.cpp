// Start-up before any window exists, shared by the viewer and embossa-render:
// the picture path, the picture and every buffer and table the renderer
// needs; and the end of the process, which releases the buffers.
#include "startup/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/large_buffer.h"
#include "base/rgb_image.h"
#include "base/viewer_state.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"
#include "render/height_map.h"
#include "render/palette.h"
#include "startup/fit.h"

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
  std::fflush(stdout);
  if (!std::fgets(path, kPathMax + 1, stdin)) {
    path[0] = '\0';
    return;
  }
  const size_t length = std::strlen(path);
  if (length > 0 && path[length - 1] == '\n') path[length - 1] = '\0';
}

// Reads up to size bytes from the start of path: the count read, or -1 when
// the file can't be opened or read.
static long read_head(const char* path, std::uint8_t* head, std::size_t size) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  const std::size_t count = std::fread(head, 1, size, file);
  const int failed = std::ferror(file);
  std::fclose(file);
  return failed ? -1 : static_cast<long>(count);
}

static int has_jpeg_signature(const std::uint8_t* head, long count) {
  return count >= 2 && head[0] == 0xFF && head[1] == 0xD8;
}

using PictureReader = int (*)(const char* path, std::uint8_t** pixels, int* width, int* height,
                              int* components);

// 0 when reader took the picture into the viewer's fields, -1 otherwise.
static int read_with(PictureReader reader, const char* path) {
  return reader(path, &viewer.source_image, &viewer.image_width, &viewer.image_height,
                &viewer.image_components)
             ? 0
             : -1;
}

// The BMP reader tries every file and says nothing when it is no BMP
// picture it takes; a PNG file goes to the PNG reader, whose reports name
// the file; everything else to the JPEG reader, which decodes as `how` says.
// A file that is none of the three is named first, before the JPEG reader's
// own report. A file that can't be read is left to the JPEG reader alone,
// which says so. *shrunk tells how much the decoder shrank the picture (1
// but for JPEG pictures).
static int read_picture(const char* path, const JpegDecoding& how, int* shrunk) {
  *shrunk = 1;
  if (read_with(load_bmp, path) == 0) return 0;
  std::uint8_t head[kPngSignatureBytes];
  const long count = read_head(path, head, sizeof head);
  if (has_png_signature(head, count)) return read_with(load_png, path);
  if (count >= 0 && !has_jpeg_signature(head, count))
    std::fprintf(stderr, "%s: not a picture Embossa reads (tried BMP, PNG and JPEG)\n", path);
  if (!load_jpeg_as(path, how, &viewer.source_image, &viewer.image_width, &viewer.image_height,
                    &viewer.image_components))
    return -1;
  *shrunk = how.shrink;
  return 0;
}

// The relief and the height map for the picture as it will be shown, the
// light table and the first palette.
static int prepare_buffers_and_tables() {
  viewer.row_stride = rgb_row_stride(viewer.image_width);
  const size_t relief_bytes = static_cast<size_t>(viewer.row_stride) * viewer.image_height;
  const size_t map_bytes = static_cast<size_t>(viewer.image_width) * viewer.image_height;
  viewer.relief_image = static_cast<std::uint8_t*>(allocate_large(relief_bytes));
  viewer.height_map = static_cast<std::uint8_t*>(allocate_large(map_bytes));
  if (!viewer.relief_image || !viewer.height_map) {
    std::perror("Out of memory\n");
    return -1;
  }
  std::memset(viewer.relief_image, 0, relief_bytes);
  build_height_map();
  if (build_light_table() != 0) return -1;
  load_palette(-1);
  return 0;
}

int prepare_image(const char* path) { return prepare_image_for_screen(path, nullptr); }

int prepare_image_for_screen(const char* path, ScreenQuery ask_screen) {
  PictureFit fit;
  fit.ask_screen = viewer.full_size ? nullptr : ask_screen;
  JpegDecoding how;
  how.upright = viewer.keep_orientation ? 0 : 1;
  how.shrink = plan_jpeg_shrink(path, how.upright, &fit);
  int shrunk = 1;
  if (read_picture(path, how, &shrunk) != 0) return -1;
  if (viewer.image_components != 3) {
    std::perror("Sorry embossa currently handles only truecolor images\n");
    return -1;
  }
  if (fit_picture_to_screen(path, shrunk, &fit) != 0) return -1;
  return prepare_buffers_and_tables();
}

void release_buffers() {
  std::free(viewer.source_image);
  viewer.source_image = nullptr;
  std::free(viewer.relief_image);
  viewer.relief_image = nullptr;
  std::free(viewer.height_map);
  viewer.height_map = nullptr;
  std::free(viewer.light_table);
  viewer.light_table = nullptr;
}

// The signal may arrive in the middle of a frame that reads the buffers, so
// the handler frees nothing: it ends the process at once, which returns every
// buffer to the system, and _exit is safe inside a signal handler.
void on_interrupt(int signal_number) {
  (void)signal_number;
  _exit(0);
}
