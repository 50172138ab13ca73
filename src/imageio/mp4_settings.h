// What both sides of the MP4 module share: the video's opaque type and how
// it is encoded (mp4_video.h opens videos, mp4_module.h is the module's
// table).
#pragma once

// The encoder, its working frame and the file being written; opaque.
struct Mp4Video;

struct Mp4Settings {
  double fps = 30;  // frames a second, kept in the file as the stream's rate
  int crf = 18;     // x264's constant rate factor, 0 (best) to 51
  // x264's preset: how much work it spends on compression. A recording
  // beside a live drag takes a quicker one than a batch.
  const char* preset = "medium";
};
