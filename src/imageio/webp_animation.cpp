// Animated WebP through libwebp's WebPAnimEncoder. Each frame is copied into
// one reused ARGB picture, top row first as WebP stores it, and handed to the
// encoder, which keeps only its compressed form; the file is assembled and
// written when the animation is finished.
#include "imageio/webp_animation.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <webp/encode.h>
#include <webp/mux.h>

#include "imageio/safe_write.h"


struct WebpAnimation {
  int frames;                // frames encoded so far
  WebPAnimEncoder* encoder;
  WebPConfig config;         // how each frame is encoded
  WebPPicture picture;       // the frame being added, ARGB
};

// Lossless frames, or lossy at the quality. Lossless effort is kept low:
// an animation has many frames and each changes only where the light moved.
// libwebp uses a second thread for a frame where its method allows it.
static int configure(WebPConfig* config, int quality) {
  if (!WebPConfigInit(config)) return 0;
  if (quality < 0) {
    if (!WebPConfigLosslessPreset(config, 1)) return 0;
  } else {
    config->quality = static_cast<float>(quality);
  }
  config->thread_level = 1;
  return WebPValidateConfig(config);
}

static WebPAnimEncoder* new_encoder(int width, int height) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) return nullptr;
  // Played in a loop, like any shared animation.
  options.anim_params.loop_count = 0;
  return WebPAnimEncoderNew(width, height, &options);
}

// Builds the writer's record; 0 when libwebp or memory fails.
static int build(WebpAnimation* a, int width, int height,
                 const WebpAnimationSettings& settings) {
  if (!configure(&a->config, settings.quality)) return 0;
  if (!WebPPictureInit(&a->picture)) return 0;
  a->picture.use_argb = 1;
  a->picture.width = width;
  a->picture.height = height;
  if (!WebPPictureAlloc(&a->picture)) return 0;
  a->encoder = new_encoder(width, height);
  return a->encoder != nullptr;
}

bool open_webp_animation(int width, int height, const WebpAnimationSettings& settings,
                         WebpAnimation** animation, Failure* why) {
  *animation = nullptr;
  if (width < 1 || height < 1 || width > kWebpMaxDimension || height > kWebpMaxDimension)
    return fail(why, "a WebP file holds at most %d x %d pixels", kWebpMaxDimension,
                kWebpMaxDimension);
  WebpAnimation* a = static_cast<WebpAnimation*>(std::calloc(1, sizeof(WebpAnimation)));
  if (!a || !build(a, width, height, settings)) {
    abort_webp_animation(a);
    return fail(why, "out of memory");
  }
  *animation = a;
  return true;
}

// Row y of the RgbImage (bottom first) becomes row height - 1 - y of the
// picture, each pixel one opaque 0xAARRGGBB word.
static void copy_frame(WebPPicture* picture, const Picture& frame) {
  for (int y = 0; y < picture->height; ++y) {
    const std::uint8_t* from = frame.row(y);
    std::uint32_t* to =
        picture->argb + static_cast<std::size_t>(picture->height - 1 - y) * picture->argb_stride;
    for (int x = 0; x < picture->width; ++x, from += 3)
      to[x] = 0xff000000u | static_cast<std::uint32_t>(from[0]) << 16 |
              static_cast<std::uint32_t>(from[1]) << 8 | from[2];
  }
}

bool add_webp_frame(WebpAnimation* animation, const Picture& frame, int timestamp_ms,
                    Failure* why) {
  copy_frame(&animation->picture, frame);
  if (!WebPAnimEncoderAdd(animation->encoder, &animation->picture, timestamp_ms,
                          &animation->config))
    return fail(why, "a frame could not be encoded: %s",
                WebPAnimEncoderGetError(animation->encoder));
  ++animation->frames;
  return true;
}

static bool write_all(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes the assembled bytes under a temporary name and moves them to path.
static bool write_file(const char* path, int replace, const WebPData& data, Failure* why) {
  std::string temporary;
  if (!create_beside(path, &temporary, why)) return false;
  const int fd = open(temporary.c_str(), O_WRONLY | O_TRUNC);
  bool ok = fd >= 0 && write_all(fd, data.bytes, data.size);
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) fail_errno(why, error, "can't write the file");
  if (ok) ok = place_file(temporary.c_str(), path, replace, why);
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

// Closes the animation and assembles the file's bytes into data; the encoder
// is released here, so its pictures are gone before the file is written.
static bool assemble(WebpAnimation* a, int end_ms, WebPData* data, Failure* why) {
  if (a->frames == 0) return fail(why, "no frames to write");
  // With frames in order, what libwebp can fail on here is memory.
  if (!WebPAnimEncoderAdd(a->encoder, nullptr, end_ms, nullptr) ||
      !WebPAnimEncoderAssemble(a->encoder, data))
    return fail_errno(why, ENOMEM, "%s", WebPAnimEncoderGetError(a->encoder));
  WebPAnimEncoderDelete(a->encoder);
  a->encoder = nullptr;
  WebPPictureFree(&a->picture);
  return true;
}

bool finish_webp_animation(WebpAnimation* animation, const char* path, int replace, int end_ms,
                           Failure* why) {
  WebPData data;
  WebPDataInit(&data);
  bool ok = assemble(animation, end_ms, &data, why);
  if (ok) ok = write_file(path, replace, data, why);
  WebPDataClear(&data);
  abort_webp_animation(animation);
  return ok;
}

void abort_webp_animation(WebpAnimation* animation) {
  if (!animation) return;
  if (animation->encoder) WebPAnimEncoderDelete(animation->encoder);
  WebPPictureFree(&animation->picture);
  std::free(animation);
}

int webp_frame_timestamp(int frame, double fps) {
  return static_cast<int>(std::llround(frame * 1000.0 / fps));
}
