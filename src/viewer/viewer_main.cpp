// embossa: the shared start-up, then the viewer window, whose main loop never
// returns; the process ends through exit.
#include "viewer/viewer_main.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "base/toolkit.h"
#include "base/viewer_state.h"
#include "startup/startup.h"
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
  const char* picture = nullptr;
  const int parsed = parse_viewer_options(argc, argv, &picture);
  if (parsed == 1) return 0;
  if (parsed != 0) return parsed;
  if (std::signal(SIGINT, on_interrupt) == SIG_ERR)
    std::printf("Could not set up signal handler\n");
  std::atexit(release_buffers);
  static char path[kPathMax + 1];
  read_picture_path(picture, path);
  if (prepare_image_for_screen(path, ask_screen) != 0) return -1;
  open_viewer_window(path);
}
