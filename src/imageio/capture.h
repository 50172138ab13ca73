// Saving the last rendered relief under the next free capture file name.
#pragma once

#include <cstddef>

// The name of capture number in format (a CaptureFormat): "capture", the
// number as "%3d", and the format's extension (".jpeg", ".bmp" or ".png").
void capture_file_name(int format, int number, char* name, std::size_t size);

// Writes relief_image in viewer.capture_format to the working directory,
// under the first number from 100 on whose name no file has; numbers are
// counted per extension. An existing file is never replaced: the name is
// claimed by exclusive creation before the writer fills it. Returns the
// number used; *written is set to 1 when the file was written, 0 when it
// could not be (no capture file is left behind then).
int capture_image(int* written);
