// Decoding animated WebP files for the tests, through WebPAnimDecoder.
#include "support/webp_frames.h"

#include <webp/demux.h>

#include "base/rgb_image.h"
#include "support/test_files.h"

// Each canvas arrives RGBA, top row first; the RgbImage keeps R, G, B with
// the bottom row first.
static DecodedFrame to_frame(const std::uint8_t* rgba, int width, int height, int end_ms) {
  // The stride can exceed 3 * width; the padding bytes stay zero.
  const int stride = rgb_row_stride(width);
  DecodedFrame frame{std::vector<std::uint8_t>(static_cast<size_t>(stride) * height, 0), end_ms,
                     true};
  for (int y = 0; y < height; ++y) {
    // Flips the rows: with height 3, y 0 reads source row 2. The source rows are 4 bytes a pixel
    // with no padding.
    const std::uint8_t* from = rgba + static_cast<size_t>(height - 1 - y) * width * 4;
    std::uint8_t* to = frame.rgb.data() + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) to[3 * x + c] = from[4 * x + c];
      // One pixel with alpha below 255 clears opaque for the whole frame.
      frame.opaque &= from[4 * x + 3] == 255;
    }
  }
  return frame;
}

bool decode_webp_animation(const std::string& path, DecodedAnimation* animation) {
  *animation = DecodedAnimation{};
  // The decoder reads from these bytes without copying them, so they must outlive it.
  const std::vector<std::uint8_t> bytes = read_file(path);
  WebPData data = {bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return false;
  WebPAnimInfo info{};
  bool ok = WebPAnimDecoderGetInfo(decoder, &info) != 0;
  animation->width = static_cast<int>(info.canvas_width);
  animation->height = static_cast<int>(info.canvas_height);
  animation->loop_count = static_cast<int>(info.loop_count);
  while (ok && WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* rgba = nullptr;
    int timestamp = 0;
    // The canvas belongs to the decoder and is reused by the next call, so to_frame copies it at
    // once. The timestamp is the time in milliseconds at which the frame ends.
    ok = WebPAnimDecoderGetNext(decoder, &rgba, &timestamp) != 0;
    if (ok)
      animation->frames.push_back(
          to_frame(rgba, animation->width, animation->height, timestamp));
  }
  WebPAnimDecoderDelete(decoder);
  // A failure part-way returns false but leaves the frames decoded so far in animation.
  return ok;
}
