// Animations by file extension: an animated WebP (.webp) or an H.264 MP4
// video (.mp4), written a frame at a time at a steady rate and given their
// name when finished, so that a failure leaves nothing behind.
#pragma once

#include "base/failure.h"
#include "base/picture.h"

struct AnimationSettings {
  double fps = 30;   // frames a second
  int quality = -1;  // -1: lossless WebP, CRF 18 MP4; 0..100 lossy at that quality
  int live = 0;      // 1: encoded beside a live drag, with less work a frame (MP4)
};

struct Animation;

// Whether name ends in an animation's extension (any case), and the list of
// them for messages: ".webp or .mp4".
bool is_animation_name(const char* name);
const char* animation_extensions();

// Starts an animation of width x height frames in the format of path's
// extension; its file will go into path's folder. Returns true with
// *animation set, or false with the reason.
bool open_animation(const char* path, int width, int height, const AnimationSettings& settings,
                    Animation** animation, Failure* why);

bool add_animation_frame(Animation* animation, const Picture& frame, Failure* why);

// Completes the animation under path (which must have the extension it was
// opened with): an existing file is replaced only when replace is set.
// Releases the animation either way.
bool finish_animation(Animation* animation, const char* path, int replace, Failure* why);

void abort_animation(Animation* animation);  // null is allowed

// The file an animation is being written into until it is finished, under
// its temporary name; empty for one kept in memory until then (WebP).
const char* animation_file(const Animation* animation);
