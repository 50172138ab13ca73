#include "imageio/capture.h"

int capture_image(int* written) { *written = 0; return 100; }
