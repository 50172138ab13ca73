// The viewer's command line: its options and the picture argument.
#pragma once

#include "base/settings.h"

struct ViewerOptions {
  const char* picture = nullptr;  // the picture argument; null when there is none
  int full_size = 0;              // --full-size: never shrink a picture larger than the screen
  int keep_orientation = 0;       // --keep-orientation: a JPEG's stored pixels
  int record_fps = kRecordFpsRange.start;  // --record-fps N: frames a second of recordings
  int desktop = 0;  // --desktop: dialogs instead of the console, captures beside the picture
  int max_megapixels = 0;  // --max-megapixels N: the picture budget; 0 when not given
};

// Fills options from the command line. Arguments after "--" are
// never options, so a picture whose name starts with - can follow it.
// Returns 0 when the viewer should go on, 1 after --help or --version
// (printed on standard output), 2 after a usage error (one line on standard
// error).
int parse_viewer_options(int argc, char** argv, ViewerOptions* options);
