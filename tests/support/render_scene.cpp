/*
 * Allocates the buffers of a render scene with known starting contents and lends them out as raw
 * pointers.
 */
#include "support/render_scene.h"

#include <cstddef>

// The view borrows the vectors' storage, so it holds only while the scene lives and no vector is
// reallocated.
ReliefScene RenderScene::view() const {
  ReliefScene scene;
  scene.source = source.data();
  scene.heights = heights.data();
  scene.light_table = table.data();
  scene.palette = palette.data();
  scene.normals = normals.data();
  scene.width = width;
  scene.height = height;
  return scene;
}

RenderScene make_render_scene(int width, int height) {
  RenderScene s;
  s.width = width;
  s.height = height;
  const std::size_t bytes = rgb_image_bytes(width, height);
  s.source.assign(bytes, 0);
  s.heights.assign(static_cast<std::size_t>(width) * height, 0);
  s.table.assign(static_cast<std::size_t>(kLightTableSide) * kLightTableSide, 0);
  s.normals.resize(3 * static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < s.normals.size(); i += 3) {
    s.normals[i] = s.normals[i + 1] = 128;
    s.normals[i + 2] = 255;
  }
  s.relief.resize(bytes);
  // The cast wraps modulo 256: byte 0 is 3, byte 36 is 255 and byte 37 is 262 - 256 = 6.
  for (std::size_t i = 0; i < bytes; ++i) s.relief[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return s;
}
