// Animated WebP files decoded with libwebp's own animation decoder, frame by
// frame, into RgbImage pictures that compare directly with what the
// renderer and the other writers produce.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedFrame {
  std::vector<std::uint8_t> rgb;  // RgbImage: rows bottom first, padded
  int end_ms;                     // when the frame gives way to the next
  bool opaque;                    // every pixel's alpha is 255
};

struct DecodedAnimation {
  int width = 0;
  int height = 0;
  int loop_count = -1;
  std::vector<DecodedFrame> frames;
};

// Decodes every frame of path; returns false when libwebp refuses the file.
bool decode_webp_animation(const std::string& path, DecodedAnimation* animation);
