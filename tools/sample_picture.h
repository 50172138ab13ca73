// The sample scene (sample_scene.h) as the viewer's picture: the state that
// start-up leaves behind for a picture of that size, without a file, for the
// frame benchmark and the tests that drive the window in-process.
#pragma once

// Takes the buffers, draws the scene, builds the height map and the light
// table and loads the first palette (from palette/ below the working
// directory, or the grey ramp). Returns 0, or -1 when memory runs out.
int prepare_sample_picture(int width, int height);
