// embossa-render: the viewer's start-up and one relief frame, without a
// window, written to a BMP, JPEG or PNG file; or, along a light path, every
// frame of an animation (cli/animation.h); or, with -o DIR, one picture of
// each of many inputs (cli/batch.h).
#pragma once

int render_main(int argc, char** argv);
