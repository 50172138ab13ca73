// Animated WebP files, written through libwebp's animation encoder one frame
// at a time: open, add each frame as it is rendered, then finish (write the
// file under the name given then) or abort (write nothing). The name is
// needed only at the end, so a recording can take the next free capture
// name when it stops.
#pragma once

#include <cstdint>

#include "base/failure.h"
#include "base/picture.h"

// The encoder and its working pictures; opaque outside the writer.
struct WebpAnimation;

struct WebpAnimationSettings {
  int quality = -1;  // -1: lossless; 0..100: lossy at that quality
};

// The largest width or height a WebP file holds.
constexpr int kWebpMaxDimension = 16383;

// Starts an animation of width x height frames. Returns true with
// *animation set, or false with the reason (a size WebP can't hold, or
// libwebp could not be set up).
bool open_webp_animation(int width, int height, const WebpAnimationSettings& settings,
                         WebpAnimation** animation, Failure* why);

// Encodes one frame: an RGB picture of the animation's size, shown from
// timestamp_ms (no earlier than the previous frame's) until the next frame.
// The pixels are not kept; only the encoded frame is, inside libwebp.
// Returns true, or false with the reason (the animation can then only be
// aborted).
bool add_webp_frame(WebpAnimation* animation, const Picture& frame, int timestamp_ms,
                    Failure* why);

// Ends the last frame at end_ms and writes the file: into a new file beside
// path, renamed to path once complete, so that a failure leaves nothing
// behind and an existing file is never replaced unless replace is set.
// Returns true when the file is in place; false with the reason (also for
// an animation without frames). Releases the animation either way.
bool finish_webp_animation(WebpAnimation* animation, const char* path, int replace, int end_ms,
                           Failure* why);

// Releases the animation without writing anything. Null is allowed.
void abort_webp_animation(WebpAnimation* animation);

// When frame number `frame` (from 0) starts at fps frames a second, in whole
// milliseconds rounded to the nearest: frame durations then add up to the
// exact running time instead of drifting.
int webp_frame_timestamp(int frame, double fps);
