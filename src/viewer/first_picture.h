// The opening picture put into the window with Xlib as soon as the window is
// mapped, before GL has drawn anything: under a software GL the first frame
// waits for the driver to set up its buffers, upload the picture and
// rasterize it, which takes longer than opening the window did. GL's first
// frame follows and draws the same pixels over it.
#pragma once

#include "base/picture.h"

// Puts picture (RGB) into the current GL context's window, its bottom row at
// the window's bottom, when the window is shown on screen, exactly the
// picture's size, and of a 24-bit colour visual with the usual pixel layout.
// Returns whether it was put; when it wasn't, the window is as it was.
bool put_first_picture(const Picture& picture);
