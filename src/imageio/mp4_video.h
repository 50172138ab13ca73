// H.264 video in an MP4 file, through FFmpeg's libraries in the MP4 module
// (mp4_module.h), loaded when the first video opens, one frame at a time as
// it is rendered: open, add each frame, then finish (the file takes
// its name) or abort (nothing is left). The frames go to a file beside the
// name's folder as they are encoded, so memory holds none of them; the file
// gets its name only at the end, so a recording can take the next free
// capture name when it stops.
#pragma once

#include "base/failure.h"
#include "base/picture.h"
#include "imageio/mp4_settings.h"

// The CRF a --quality of 0..100 stands for: 100 - quality halved, rounded
// down, so that quality 64 is the default CRF of 18 and 100 the best.
int crf_for_quality(int quality);

// Starts a video of width x height frames (any sizes from 1 up: H.264 needs
// even sides, so an odd side is padded with a black row or column, never
// cropped or scaled). Its bytes go into a new file in the folder of near (a
// path), which finish renames. Returns true with *video set, or false with
// the reason: among them that the MP4 module can't be loaded.
bool open_mp4_video(const char* near, int width, int height, const Mp4Settings& settings,
                    Mp4Video** video, Failure* why);

// Encodes one RGB frame of the video's size, shown for 1/fps seconds.
bool add_mp4_frame(Mp4Video* video, const Picture& frame, Failure* why);

// Encodes what the encoder holds back, completes the file and moves it to
// path: a name that exists is replaced only when replace is set. Returns
// true when the file is in place; false with the reason and nothing left
// behind (also for a video without frames). Releases the video either way.
bool finish_mp4_video(Mp4Video* video, const char* path, int replace, Failure* why);

// Releases the video and removes its file. Null is allowed.
void abort_mp4_video(Mp4Video* video);

// The file the video is being written into, under its temporary name.
const char* mp4_video_file(const Mp4Video* video);
