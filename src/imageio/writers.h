// The picture writers by file extension: the one table that the captures,
// embossa-render's outputs and its usage text all read.
#pragma once

#include "base/failure.h"
#include "base/picture.h"

// Writes an RGB picture; quality is the JPEG quality, unused by the others.
using PictureWriter = bool (*)(const char* path, const Picture& picture, int quality,
                               Failure* why);

struct PictureFormat {
  const char* extension;  // with its dot; compared without regard to case
  int capture_format;     // the CaptureFormat it captures as, or -1
  PictureWriter write;
};

// The format of a name's extension, or null when no writer has it.
const PictureFormat* format_for_name(const char* name);
// The format captures take for a CaptureFormat; JPEG for an unknown one.
const PictureFormat& format_for_capture(int capture_format);
// The extensions, for messages and help: ".bmp, .jpg, .jpeg or .png" with
// `last` ("or", "and") before the last.
void list_extensions(const char* last, char* out, int size);
