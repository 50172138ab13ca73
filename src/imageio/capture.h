// Saving the last rendered relief under the next free capture file name.
#pragma once

// Writes relief_image to "capture%3d.jpeg" or "capture%3d.bmp" (by
// capture_as_bmp) in the working directory, under the first number from 100
// on whose name no file has. An existing file is never replaced: the name is
// claimed by exclusive creation before the writer fills it. Returns the
// number used; *written is set to 1 when the file was written, 0 when it
// could not be (no capture file is left behind then).
int capture_image(int* written);
