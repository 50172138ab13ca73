// The animation formats' table, over the WebP and MP4 writers.
#include "imageio/animations.h"

#include <cstring>
#include <strings.h>

#include "imageio/mp4_video.h"
#include "imageio/webp_animation.h"

// Picks a writer by the extension of a file name and passes each call on to it through a table of
// function pointers, one row per format. Opening finds the row, lets it create its writer and
// wraps both in an Animation, which carries the frame rate and the count of frames added. Frames
// then go in one by one, and either finishing or aborting ends the animation and frees the
// wrapper, so the pointer must not be used afterwards.
struct AnimationFormat;

struct Animation {
  const AnimationFormat* format;
  // Untyped here: only the functions of the same table row may cast it back, since they know which
  // writer they opened.
  void* writer;  // the format's own
  double fps;
  int frames;    // added so far
};

struct AnimationFormat {
  const char* extension;
  const char* (*file)(const void* writer);  // the file being written, or ""
  bool (*open)(const char* path, int width, int height, const AnimationSettings& settings,
               void** writer, Failure* why);
  // Takes the whole Animation, not just the writer, because WebP works out its timestamps from
  // frames and fps.
  bool (*add)(Animation* animation, const Picture& frame, Failure* why);
  bool (*finish)(Animation* animation, const char* path, int replace, Failure* why);
  void (*abort)(void* writer);
};

static bool open_webp(const char*, int width, int height, const AnimationSettings& settings,
                      void** writer, Failure* why) {
  WebpAnimationSettings webp;
  webp.quality = settings.quality;
  WebpAnimation* animation = nullptr;
  const bool ok = open_webp_animation(width, height, webp, &animation, why);
  *writer = animation;
  return ok;
}

static bool add_webp(Animation* a, const Picture& frame, Failure* why) {
  // The count is still that of the frames before this one, so the first frame is stamped for index
  // 0 and the third for index 2.
  return add_webp_frame(static_cast<WebpAnimation*>(a->writer), frame,
                        webp_frame_timestamp(a->frames, a->fps), why);
}

static bool finish_webp(Animation* a, const char* path, int replace, Failure* why) {
  // By now frames is the total, so after three frames this is the timestamp for index 3, where the
  // last frame's time ends.
  return finish_webp_animation(static_cast<WebpAnimation*>(a->writer), path, replace,
                               webp_frame_timestamp(a->frames, a->fps), why);
}

static void abort_webp(void* writer) { abort_webp_animation(static_cast<WebpAnimation*>(writer)); }

static bool open_mp4(const char* path, int width, int height, const AnimationSettings& settings,
                     void** writer, Failure* why) {
  Mp4Settings mp4;
  mp4.fps = settings.fps;
  // A negative quality leaves the CRF that Mp4Settings starts with.
  if (settings.quality >= 0) mp4.crf = crf_for_quality(settings.quality);
  if (settings.live) mp4.preset = "veryfast";
  Mp4Video* video = nullptr;
  const bool ok = open_mp4_video(path, width, height, mp4, &video, why);
  *writer = video;
  return ok;
}

static bool add_mp4(Animation* a, const Picture& frame, Failure* why) {
  return add_mp4_frame(static_cast<Mp4Video*>(a->writer), frame, why);
}

static bool finish_mp4(Animation* a, const char* path, int replace, Failure* why) {
  return finish_mp4_video(static_cast<Mp4Video*>(a->writer), path, replace, why);
}

static void abort_mp4(void* writer) { abort_mp4_video(static_cast<Mp4Video*>(writer)); }

static const char* no_file(const void*) { return ""; }

static const char* mp4_file(const void* writer) {
  return mp4_video_file(static_cast<const Mp4Video*>(writer));
}

static const AnimationFormat kFormats[] = {
    {".webp", no_file, open_webp, add_webp, finish_webp, abort_webp},
    {".mp4", mp4_file, open_mp4, add_mp4, finish_mp4, abort_mp4},
};

static const AnimationFormat* format_of(const char* name) {
  // The last dot counts, and the comparison includes it: "a.b.MP4" gives ".MP4", which matches,
  // while "clip" has no dot and no format.
  const char* dot = std::strrchr(name, '.');
  if (!dot) return nullptr;
  for (const AnimationFormat& format : kFormats)
    if (strcasecmp(dot, format.extension) == 0) return &format;
  return nullptr;
}

bool is_animation_name(const char* name) { return format_of(name) != nullptr; }

// Written out by hand, so a new row in kFormats needs its extension added here too.
const char* animation_extensions() { return ".webp or .mp4"; }

bool open_animation(const char* path, int width, int height, const AnimationSettings& settings,
                    Animation** animation, Failure* why) {
  *animation = nullptr;
  const AnimationFormat* format = format_of(path);
  if (!format) return fail(why, "an animation's name ends in %s", animation_extensions());
  void* writer = nullptr;
  // No abort follows a failed open, so a format's open function must itself release whatever it
  // had started.
  if (!format->open(path, width, height, settings, &writer, why)) return false;
  *animation = new Animation{format, writer, settings.fps, 0};
  return true;
}

bool add_animation_frame(Animation* animation, const Picture& frame, Failure* why) {
  if (!animation->format->add(animation, frame, why)) return false;
  // Counted only once the writer has taken the frame, so a refused one doesn't shift the
  // timestamps of those after it.
  ++animation->frames;
  return true;
}

bool finish_animation(Animation* animation, const char* path, int replace, Failure* why) {
  const bool ok = animation->format->finish(animation, path, replace, why);
  // Frees only the wrapper; the writer is left to the format's finish, whether or not that
  // succeeds.
  delete animation;
  return ok;
}

void abort_animation(Animation* animation) {
  if (!animation) return;
  animation->format->abort(animation->writer);
  delete animation;
}

const char* animation_file(const Animation* animation) {
  return animation->format->file(animation->writer);
}
