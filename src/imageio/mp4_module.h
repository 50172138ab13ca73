// The MP4 module (embossa-mp4.so): FFmpeg's H.264 encoder and MP4 muxer
// behind a table of functions, which mp4_video.h's functions load the first
// time a video is opened. Both sides are built from the same tree, so the
// table and the types it passes are the same on either side.
#pragma once

#include "base/failure.h"
#include "base/picture.h"
#include "imageio/mp4_settings.h"

// Each does what the function of mp4_video.h of the same name does.
struct Mp4Functions {
  bool (*open)(const char* near, int width, int height, const Mp4Settings& settings,
               Mp4Video** video, Failure* why);
  bool (*add)(Mp4Video* video, const Picture& frame, Failure* why);
  bool (*finish)(Mp4Video* video, const char* path, int replace, Failure* why);
  void (*abort)(Mp4Video* video);
  const char* (*file)(const Mp4Video* video);
};

// The module's table, by the name the programs look it up with.
constexpr char kMp4ModuleEntry[] = "embossa_mp4_functions";
