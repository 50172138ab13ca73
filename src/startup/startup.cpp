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
#include "render/height_map.h"
#include "render/palette.h"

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

static int read_picture(const char* path) {
  if (load_bmp(path, &viewer.source_image, &viewer.image_width, &viewer.image_height,
               &viewer.image_components))
    return 0;
  if (load_jpeg(path, &viewer.source_image, &viewer.image_width, &viewer.image_height,
                &viewer.image_components))
    return 0;
  return -1;
}

int prepare_image(const char* path) {
  if (read_picture(path) != 0) return -1;
  if (viewer.image_components != 3) {
    std::perror("Sorry embossa currently handles only truecolor images\n");
    return -1;
  }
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
