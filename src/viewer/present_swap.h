// The swap path: every frame draws the whole window from the textures and
// swaps, as GLX does not promise what the back buffer holds after a swap.
#pragma once

#include "viewer/textures.h"

void present_swap(const ViewerState& s, const PictureTextures& textures, int shows_relief);
