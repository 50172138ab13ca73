// The sample scene set up as start-up sets up a picture read from a file.
#include "sample_picture.h"

#include <cstring>

#include "base/large_buffer.h"
#include "base/rgb_image.h"
#include "base/viewer_state.h"
#include "render/height_map.h"
#include "render/palette.h"
#include "sample_scene.h"

int prepare_sample_picture(int width, int height) {
  viewer.image_width = width;
  viewer.image_height = height;
  viewer.image_components = 3;
  viewer.row_stride = rgb_row_stride(width);
  const std::size_t bytes = rgb_image_bytes(width, height);
  viewer.source_image = static_cast<std::uint8_t*>(allocate_large(bytes));
  viewer.relief_image = static_cast<std::uint8_t*>(allocate_large(bytes));
  viewer.height_map =
      static_cast<std::uint8_t*>(allocate_large(static_cast<std::size_t>(width) * height));
  if (!viewer.source_image || !viewer.relief_image || !viewer.height_map) return -1;
  std::memset(viewer.relief_image, 0, bytes);
  draw_sample_scene(width, height, viewer.source_image);
  build_height_map();
  if (build_light_table() != 0) return -1;
  load_palette(-1);
  return 0;
}
