// embossa: the shared start-up, then the viewer window, whose main loop never
// returns; the process ends through exit.
#include "viewer/viewer_main.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "startup/startup.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"
#include "ui/zoom.h"
#include "viewer/viewer_options.h"
#include "viewer/window.h"

// The screen the window opens on; asked during start-up, once the picture's
// size is known, so a picture larger than the screen can be shrunk to fit.
static int ask_screen(int* width, int* height) {
  init_toolkit();
  *width = tk_screen_width();
  *height = tk_screen_height();
  return *width > 0 && *height > 0 ? 0 : -1;
}

int viewer_main(int argc, char** argv) {
  ViewerOptions options;
  const int parsed = parse_viewer_options(argc, argv, &options);
  if (parsed == 1) return 0;
  if (parsed != 0) return parsed;
  if (!start_kernel("embossa")) return 2;
  PictureOptions picture_options;
  if (!start_budget("embossa", options.max_megapixels, &picture_options.max_megapixels))
    return 2;
  if (std::signal(SIGINT, on_interrupt) == SIG_ERR)
    std::printf("Could not set up signal handler\n");
  viewer.record_fps = options.record_fps;
  static char path[kPathMax + 1];
  read_picture_path(options.picture, path);
  picture_options.ask_screen = options.full_size ? nullptr : ask_screen;
  picture_options.keep_orientation = options.keep_orientation;
  if (start_picture("embossa", path, picture_options, stdout, &viewer.picture, &viewer.relief,
                    &viewer.palette_cursor) != 0)
    return -1;
  start_zoom(path, picture_options);
  open_viewer_window(path);
}
