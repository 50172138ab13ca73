// The sample scene (sample_scene.h) as a prepared picture: what start-up
// builds for a picture of that size, without a file, for the frame benchmark
// and the tests that drive the window in-process.
#pragma once

#include "base/picture.h"
#include "render/renderer.h"

// Draws the scene into picture's source, builds its height map and light
// table, loads the first palette (from palette/ below the working
// directory, or the grey ramp) and takes a black relief of its size.
// Returns 0, or -1 when memory runs out.
int prepare_sample_picture(int width, int height, PreparedPicture* picture, Picture* relief);
