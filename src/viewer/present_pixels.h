// The draw-pixels path, for a driver that can't hold the textures: the whole
// picture drawn from memory and swapped every frame.
#pragma once

#include "base/picture.h"

void present_pixels(const Picture& shown);
