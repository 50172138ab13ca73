// Saving the last rendered relief under the next free capture file name.
#pragma once

// Writes relief_image to "capture%3d.jpeg" or "capture%3d.bmp" (by
// capture_as_bmp) with the first free number from 100 on. Returns the number
// used; *written is set to 1 when the writer succeeded, 0 when it failed.
int capture_image(int* written);
