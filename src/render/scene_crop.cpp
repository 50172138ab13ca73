// Cropping a scene. The renderer reads the height map as one linear array:
// a pixel's left and right neighbours are the heights before and after it,
// so an edge column borrows from the next or previous row. A crop keeps that
// by copying, for each of its rows, the run of heights from one before the
// box to one after it, and renders bytes equal to the picture's.
#include "render/scene_crop.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/large_buffer.h"

// The picture's rows of the box that the renderer may shade: never the
// bottom row, the top row's.
static void shaded_rows(const PixelBox& box, int picture_height, int* first, int* last) {
  *first = std::max(box.y0, 1);
  *last = std::min(box.y1, picture_height - 2);
}

template <typename T>
static bool take_block(std::size_t count, OwnedBlock<T>* block, Failure* why) {
  block->reset(static_cast<T*>(allocate_large(count * sizeof(T))));
  return *block || fail(why, "out of memory for a view of the picture");
}

// Row s of the crop is the picture's row first - 1 + s; its heights are the
// picture's linear run from the column left of the box to the one right of
// it, zero where the run leaves the picture.
static void copy_heights(const ReliefScene& scene, const SceneCrop& crop, std::uint8_t* heights) {
  const long long total = 1LL * scene.width * scene.height;
  const int crop_width = crop.scene.width;
  for (int s = 0; s < crop.scene.height; ++s) {
    const long long start = 1LL * (crop.first_row - 1 + s) * scene.width + crop.box.x0 - 1;
    for (int c = 0; c < crop_width; ++c) {
      const long long n = start + c;
      heights[1LL * s * crop_width + c] = n >= 0 && n < total ? scene.heights[n] : 0;
    }
  }
}

static void copy_source(const ReliefScene& scene, SceneCrop* crop) {
  const int stride = rgb_row_stride(scene.width);
  const std::size_t bytes = 3u * static_cast<std::size_t>(crop->box.x1 - crop->box.x0 + 1);
  for (int s = 1; s < crop->scene.height - 1; ++s) {
    const int y = crop->first_row - 1 + s;
    std::memcpy(crop->source.row(s) + 3, scene.source + 1LL * y * stride + 3LL * crop->box.x0,
                bytes);
  }
}

// The normals of the crop's pixels that lie in the picture; flat beyond it.
static void copy_normals(const ReliefScene& scene, const SceneCrop& crop, std::uint8_t* normals) {
  for (int s = 0; s < crop.scene.height; ++s)
    for (int c = 0; c < crop.scene.width; ++c) {
      const long long x = crop.box.x0 - 1LL + c, y = crop.first_row - 1LL + s;
      std::uint8_t* out = normals + 3 * (1LL * s * crop.scene.width + c);
      const int inside = x >= 0 && x < scene.width && y >= 0 && y < scene.height;
      const std::uint8_t flat[3] = {128, 128, 255};
      std::memcpy(out, inside ? scene.normals + 3 * (y * scene.width + x) : flat, 3);
    }
}

bool crop_scene(const ReliefScene& scene, const PixelBox& box, SceneCrop* crop, Failure* why) {
  int first = 0, last = 0;
  shaded_rows(box, scene.height, &first, &last);
  const int rows = std::max(last - first + 1, 0);
  const int width = box.x1 - box.x0 + 3;
  const int height = rows + 2;
  SceneCrop c;
  c.box = box;
  c.picture_height = scene.height;
  c.first_row = first;
  if (!allocate_picture(width, height, 3, &c.source, why, true) ||
      !take_block(static_cast<std::size_t>(width) * height, &c.heights, why) ||
      !take_block(static_cast<std::size_t>(kLightTableSide) * kLightTableSide, &c.light_table,
                  why))
    return false;
  if (scene.normals && !take_block(3 * static_cast<std::size_t>(width) * height, &c.normals, why))
    return false;
  c.scene.width = width;
  c.scene.height = height;
  if (scene.normals) copy_normals(scene, c, c.normals.get());
  copy_heights(scene, c, c.heights.get());
  copy_source(scene, &c);
  std::memcpy(c.light_table.get(), scene.light_table,
              sizeof(std::int32_t) * kLightTableSide * kLightTableSide);
  *crop = std::move(c);
  crop->scene.source = crop->source.pixels.get();
  crop->scene.heights = crop->heights.get();
  crop->scene.light_table = crop->light_table.get();
  crop->scene.normals = crop->normals.get();
  return true;
}

static int clamp_to_int(long long value) {
  return static_cast<int>(std::min<long long>(std::max<long long>(value, INT_MIN), INT_MAX));
}

// The crop's row s is the picture's row first_row - 1 + s, its column c the
// picture's column box.x0 - 1 + c; the picture's last shaded row, moved so,
// is the crop's.
Shading crop_shading(const SceneCrop& crop, const Shading& shading) {
  Shading s = shading;
  const long long row_shift = crop.first_row - 1LL;
  s.light_x = clamp_to_int(shading.light_x - (crop.box.x0 - 1LL));
  s.light_y = clamp_to_int(shading.light_y - row_shift);
  const int last = last_shaded_row(crop.picture_height, shading.window_height);
  s.window_height = clamp_to_int(last - row_shift - 1);
  return s;
}

void copy_crop_view(const SceneCrop& crop, const std::uint8_t* relief, int magnify,
                    Picture* view) {
  const int stride = rgb_row_stride(crop.scene.width);
  const int last = crop.first_row + crop.scene.height - 3;
  const int columns = std::min(view->width, (crop.box.x1 - crop.box.x0 + 1) * magnify);
  for (int y = 0; y < view->height; ++y) {
    std::uint8_t* out = view->row(y);
    std::memset(out, 0, view->row_bytes());
    const int row = crop.box.y0 + y / magnify;
    if (row < crop.first_row || row > last) continue;
    const std::uint8_t* in = relief + 1LL * (row - crop.first_row + 1) * stride + 3;
    if (magnify == 1) {
      std::memcpy(out, in, 3u * static_cast<std::size_t>(columns));
      continue;
    }
    for (int x = 0; x < columns; ++x) std::memcpy(out + 3 * x, in + 3 * (x / magnify), 3);
  }
}
