// embossa: the shared start-up, then the viewer window, whose main loop never
// returns; the process ends through exit. In desktop mode (--desktop) the
// dialogs of src/desktop stand in for the console where a user is asked or
// told something before the window opens.
#include "viewer/viewer_main.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>


#include "desktop/desktop.h"
#include "startup/startup.h"
#include "ui/viewer_state.h"
#include "ui/zoom.h"
#include "viewer/viewer_options.h"
#include "viewer/window.h"
#include "viewer/window_icon.h"

// The program's state, which the window shows; the interrupt handler reads
// whether recordings are busy from it.
static ViewerState viewer;

// The screen the window opens on; asked during start-up, once the picture's
// size is known, so a picture larger than the screen can be shrunk to fit.
static int ask_screen(void*, int* width, int* height) {
  init_toolkit();
  toolkit_screen_size(width, height);
  return *width > 0 && *height > 0 ? 0 : -1;
}

// An interrupt ends the program at once, status 0. While a recording runs or
// is being saved, the recordings are told instead: their poll (a timer, or
// the wait as the program ends) drops them, their files removed, and then
// ends the program.
static void on_interrupt_signal(int) { note_interrupt(&viewer.recordings); }

// The screen's size, when start-up tells it before the toolkit starts.
struct KnownScreen {
  int width = 0;
  int height = 0;
};

static int known_screen(void* context, int* width, int* height) {
  const KnownScreen* known = static_cast<const KnownScreen*>(context);
  *width = known->width;
  *height = known->height;
  return 0;
}

// Reads and prepares the picture and the window's icon and, in desktop
// mode, loads the desktop module, which the captures' folder needs (GTK's
// libraries take 20 ms or more to load). Where a display answers, this runs
// on a thread of its own while the toolkit starts (connecting to the display
// and loading the GL driver, the longest part of opening), with the screen's
// size asked beforehand through a connection of its own. Without one it all
// runs in order, as it always has: a picture that can't be used is
// reported, and the toolkit's own failure comes only for a picture that
// can.
static bool build_viewer_picture(const char* path, const ViewerOptions& viewer_options,
                                 PictureOptions options, std::vector<unsigned long>* icon,
                                 Failure* why) {
  // Whichever of the two is free first reads the icon: the thread after a
  // small picture, the toolkit's side while a large one is still decoded.
  std::atomic<bool> icon_taken{false};
  const auto read_icon = [&] {
    if (!icon_taken.exchange(true)) *icon = program_icon_property();
  };
  const auto build = [&] {
    const bool built = build_picture(path, options, &viewer.picture, &viewer.relief, why);
    read_icon();
    if (viewer_options.desktop) load_desktop_module();
    return built;
  };
  KnownScreen known;
  if (peek_screen(&known.width, &known.height) != 0) return build();
  if (options.ask_screen) {
    options.ask_screen = known_screen;
    options.screen_context = &known;
  }
  bool built = false;
  std::thread builder([&] { built = build(); });
  init_toolkit();
  read_icon();
  builder.join();
  return built;
}

// Fills path from the picture argument; without one, from the file chooser
// in desktop mode (the console asks when it can't be shown) and from the
// console otherwise. Returns false when the chooser was cancelled.
static bool find_picture_path(const ViewerOptions& options, char* path) {
  if (options.picture || !options.desktop) {
    read_picture_path(options.picture, path);
    return true;
  }
  const int chosen = choose_picture(path, kPathMax + 1);
  if (chosen < 0) read_picture_path(nullptr, path);
  return chosen != 0;
}

// The console's report of a picture that can't be used, again in a dialog,
// under a heading that names the file: some reasons the console gives (the
// JPEG library's own) don't.
static void show_refusal(const char* path, const Failure& refusal) {
  char heading[kPathMax + 32];
  std::snprintf(heading, sizeof heading, "Embossa can't show %s", path);
  char text[2 * PATH_MAX];
  format_failure(text, sizeof text, "embossa", path, refusal);
  show_error_dialog(heading, text);
}

int viewer_main(int argc, char** argv) {
  ViewerOptions options;
  const int parsed = parse_viewer_options(argc, argv, &options);
  if (parsed == 1) return 0;
  if (parsed != 0) return parsed;
  if (!start_kernel("embossa")) return 2;
  PictureOptions picture_options;
  picture_options.normals = 1;  // normal-lit mode lights the normal map, made with the heights
  if (!start_budget("embossa", options.max_megapixels, &picture_options.max_megapixels))
    return 2;
  if (std::signal(SIGINT, on_interrupt_signal) == SIG_ERR)
    std::printf("Could not set up signal handler\n");
  viewer.record_fps = options.record_fps;
  static char path[kPathMax + 1];
  // A chooser cancelled ends as the console's prompt does when no path is
  // given: with the status of a picture that can't be opened.
  if (!find_picture_path(options, path)) return -1;
  picture_options.ask_screen = options.full_size ? nullptr : ask_screen;
  picture_options.keep_orientation = options.keep_orientation;
  std::vector<unsigned long> icon;
  Failure why;
  const bool built = build_viewer_picture(path, options, picture_options, &icon, &why);
  Failure refusal;
  if (report_picture("embossa", path, built, why, stdout, &viewer.picture,
                     &viewer.palette_cursor, &refusal) != 0) {
    if (options.desktop) show_refusal(path, refusal);
    return -1;
  }
  // A folder too long to name leaves captures in the working directory.
  if (options.desktop &&
      choose_capture_folder(path, viewer.output_dir.data(), viewer.output_dir.size()) != 0)
    viewer.output_dir[0] = '\0';
  start_zoom(viewer, path, picture_options);
  open_viewer_window(viewer, path, icon);
}
