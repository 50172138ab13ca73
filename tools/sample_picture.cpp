// The sample scene set up as start-up sets up a picture read from a file.
#include "sample_picture.h"

#include "render/height_map.h"
#include "sample_scene.h"
#include "startup/palettes.h"

int prepare_sample_picture(int width, int height, PreparedPicture* picture, Picture* relief) {
  PreparedPicture prepared;
  if (!allocate_picture(width, height, 3, &prepared.source, nullptr)) return -1;
  draw_sample_scene(width, height, prepared.source.pixels.get());
  if (!build_height_map(prepared.source, &prepared.heights, nullptr) ||
      !build_light_table(&prepared.light_table, nullptr))
    return -1;
  read_palette(0, &prepared.palette, nullptr);
  Picture black;
  if (!allocate_picture(width, height, 3, &black, nullptr)) return -1;
  clear_picture(&black);
  *picture = std::move(prepared);
  *relief = std::move(black);
  return 0;
}
