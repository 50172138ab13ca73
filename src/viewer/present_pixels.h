// The draw-pixels path, for a driver that can't hold the textures: the whole
// picture drawn from memory and swapped every frame.
#pragma once

#include "base/picture.h"
#include "ui/viewer_state.h"

void present_pixels(const ViewerState& s, const Picture& shown);
