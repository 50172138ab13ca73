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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <webp/encode.h>
#include <webp/mux.h>

#include "base/rgb_image.h"

struct WebpAnimation {
  int frames;                // frames encoded so far
  WebPAnimEncoder* encoder;
  WebPConfig config;         // how each frame is encoded
  WebPPicture picture;       // the frame being added, ARGB
};

// Tries made at a free temporary name before giving up.
constexpr int kTemporaryTries = 100;

static void report(const char* what, const char* reason) {
  std::fprintf(stderr, "%s: %s\n", what, reason);
}

// Messages about the animation before it has a file name.
static const char kEncoderName[] = "WebP animation";

// The folder path lies in, for checking it can be written before any frame
// is encoded: "." for a bare name.
static int folder_writable(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return access(".", W_OK | X_OK) == 0;
  if (slash == path) return access("/", W_OK | X_OK) == 0;
  char* folder = strndup(path, static_cast<std::size_t>(slash - path));
  if (!folder) return 0;
  const int writable = access(folder, W_OK | X_OK) == 0;
  std::free(folder);
  return writable;
}

int check_webp_destination(const char* path, int replace) {
  // A link counts as taken even when it leads nowhere: the rename would
  // refuse it at the end.
  struct stat info;
  if (!replace && lstat(path, &info) == 0) {
    report(path, std::strerror(EEXIST));
    return 0;
  }
  if (!folder_writable(path)) {
    report(path, std::strerror(errno));
    return 0;
  }
  return 1;
}

// Lossless frames, or lossy at the quality. Lossless effort is kept low:
// an animation has many frames and each changes only where the light moved.
static int configure(WebPConfig* config, int quality) {
  if (!WebPConfigInit(config)) return 0;
  if (quality < 0) {
    if (!WebPConfigLosslessPreset(config, 1)) return 0;
  } else {
    config->quality = static_cast<float>(quality);
  }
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

int open_webp_animation(int width, int height, const WebpAnimationSettings& settings,
                        WebpAnimation** animation) {
  *animation = nullptr;
  if (width < 1 || height < 1 || width > kWebpMaxDimension || height > kWebpMaxDimension) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "%d x %d pixels, where WebP holds 1 to %d each way",
                  width, height, kWebpMaxDimension);
    report(kEncoderName, reason);
    return 0;
  }
  WebpAnimation* a = static_cast<WebpAnimation*>(std::calloc(1, sizeof(WebpAnimation)));
  if (!a || !build(a, width, height, settings)) {
    report(kEncoderName, "libwebp's encoder could not be set up (out of memory?)");
    abort_webp_animation(a);
    return 0;
  }
  *animation = a;
  return 1;
}

// Row y of the RgbImage (bottom first) becomes row height - 1 - y of the
// picture, each pixel one opaque 0xAARRGGBB word.
static void copy_frame(WebPPicture* picture, const std::uint8_t* pixels) {
  const int stride = rgb_row_stride(picture->width);
  for (int y = 0; y < picture->height; ++y) {
    const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * stride;
    std::uint32_t* to =
        picture->argb + static_cast<std::size_t>(picture->height - 1 - y) * picture->argb_stride;
    for (int x = 0; x < picture->width; ++x, from += 3)
      to[x] = 0xff000000u | static_cast<std::uint32_t>(from[0]) << 16 |
              static_cast<std::uint32_t>(from[1]) << 8 | from[2];
  }
}

int add_webp_frame(WebpAnimation* animation, const std::uint8_t* pixels, int timestamp_ms) {
  copy_frame(&animation->picture, pixels);
  if (!WebPAnimEncoderAdd(animation->encoder, &animation->picture, timestamp_ms,
                          &animation->config)) {
    report(kEncoderName, WebPAnimEncoderGetError(animation->encoder));
    return 0;
  }
  ++animation->frames;
  return 1;
}

// Moves the finished file to its name; without replace, a name that is taken
// by now fails instead of being replaced.
static int place_file(const char* temporary, const char* path, int replace) {
  if (replace) return std::rename(temporary, path) == 0;
  if (renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return 1;
  if (errno != EINVAL && errno != ENOSYS) return 0;
  // A file system without that rename: a hard link is refused alike when
  // the name is taken.
  if (link(temporary, path) != 0) return 0;
  unlink(temporary);
  return 1;
}

// A new file beside path, opened for writing; its name goes into temporary
// (strlen(path) + 32 bytes). Returns the descriptor, or -1.
static int create_temporary(const char* path, char* temporary, std::size_t size) {
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::snprintf(temporary, size, "%s.%d-%d.tmp", path, static_cast<int>(getpid()), attempt);
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

static int write_all(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return 0;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 1;
}

// Writes the assembled bytes under a temporary name and moves them to path.
static int write_file(const char* path, int replace, const WebPData& data) {
  const std::size_t size = std::strlen(path) + 32;
  char* temporary = static_cast<char*>(std::malloc(size));
  if (!temporary) return 0;
  const int fd = create_temporary(path, temporary, size);
  int ok = fd >= 0 && write_all(fd, data.bytes, data.size);
  // Kept before close and remove overwrite it.
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = 0;
    error = errno;
  }
  if (ok && !place_file(temporary, path, replace)) {
    ok = 0;
    error = errno;
  }
  if (!ok && fd >= 0) std::remove(temporary);
  std::free(temporary);
  if (!ok) report(path, std::strerror(error));
  return ok;
}

// Closes the animation and assembles the file's bytes into data; the encoder
// is released here, so its pictures are gone before the file is written.
static int assemble(WebpAnimation* a, const char* path, int end_ms, WebPData* data) {
  if (a->frames == 0) {
    report(path, "no frames to write");
    return 0;
  }
  if (!WebPAnimEncoderAdd(a->encoder, nullptr, end_ms, nullptr) ||
      !WebPAnimEncoderAssemble(a->encoder, data)) {
    report(path, WebPAnimEncoderGetError(a->encoder));
    return 0;
  }
  WebPAnimEncoderDelete(a->encoder);
  a->encoder = nullptr;
  WebPPictureFree(&a->picture);
  return 1;
}

int finish_webp_animation(WebpAnimation* animation, const char* path, int replace,
                          int end_ms) {
  WebPData data;
  WebPDataInit(&data);
  int ok = assemble(animation, path, end_ms, &data);
  if (ok) ok = write_file(path, replace, data);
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
