// The MP4 writer's functions, through the MP4 module, loaded the first time a
// video is opened: FFmpeg's libraries, with every codec they bring, are
// loaded only by a run that writes a video.
#include "imageio/mp4_video.h"

#include <mutex>

#include "base/module.h"
#include "imageio/mp4_module.h"

int crf_for_quality(int quality) {
  const int q = quality < 0 ? 0 : quality > 100 ? 100 : quality;
  return (100 - q) / 2;
}

static std::mutex module_mutex;
static const Mp4Functions* module_table = nullptr;  // once loaded

// Loads the module unless it is loaded; a module that can't be loaded is
// tried again by the next video, each failing with the reason.
static const Mp4Functions* mp4_module(Failure* why) {
  std::lock_guard<std::mutex> lock(module_mutex);
  if (!module_table)
    module_table =
        static_cast<const Mp4Functions*>(load_module(EMBOSSA_MP4_MODULE, kMp4ModuleEntry, why));
  return module_table;
}

// A video exists only once the module is loaded.
static const Mp4Functions* loaded_module() {
  std::lock_guard<std::mutex> lock(module_mutex);
  return module_table;
}

bool open_mp4_video(const char* near, int width, int height, const Mp4Settings& settings,
                    Mp4Video** video, Failure* why) {
  *video = nullptr;
  const Mp4Functions* mp4 = mp4_module(why);
  return mp4 && mp4->open(near, width, height, settings, video, why);
}

bool add_mp4_frame(Mp4Video* video, const Picture& frame, Failure* why) {
  return loaded_module()->add(video, frame, why);
}

bool finish_mp4_video(Mp4Video* video, const char* path, int replace, Failure* why) {
  return loaded_module()->finish(video, path, replace, why);
}

void abort_mp4_video(Mp4Video* video) {
  if (video) loaded_module()->abort(video);
}

const char* mp4_video_file(const Mp4Video* video) { return loaded_module()->file(video); }
