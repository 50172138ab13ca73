// embossa: the shared start-up, then the viewer window, whose main loop never
// returns; the process ends through exit.
#include "viewer/viewer_main.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "base/viewer_state.h"
#include "startup/startup.h"
#include "viewer/viewer_options.h"
#include "viewer/window.h"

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
  if (prepare_image(path) != 0) return -1;
  open_viewer_window(path);
}
