// How long a program takes from its start to its first picture on screen:
// starts the command, watches the X server for a new window of its own, and
// reads the middle of that window until it is no longer black (a picture,
// or a minimal program's cleared colour). Each run ends the program again.
//
//   embossa-open-bench [--runs N] -- COMMAND [ARGUMENTS...]
//
// Needs a display (tools/open-bench.sh starts a private one). Prints each
// run's time and the median, in seconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr double kGiveUpSeconds = 30;
constexpr int kSmallest = 64;  // windows smaller than this are not the picture's

std::set<Window> top_level_windows(Display* display) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::set<Window> windows;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    windows.insert(children, children + count);
    XFree(children);
  }
  return windows;
}

// Whether window is shown, large enough, and something other than black in
// the middle.
bool shows_something(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  if (attributes.map_state != IsViewable || attributes.width < kSmallest ||
      attributes.height < kSmallest)
    return false;
  XImage* image = XGetImage(display, window, attributes.width / 2 - 8, attributes.height / 2 - 8,
                            16, 16, AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int y = 0; y < 16 && !lit; ++y)
    for (int x = 0; x < 16 && !lit; ++x) lit = (XGetPixel(image, x, y) & 0xffffff) != 0;
  XDestroyImage(image);
  return lit;
}

// Seconds from the start to a new window showing something; negative when
// it never did.
double one_run(Display* display, char** command) {
  const std::set<Window> before = top_level_windows(display);
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command);
    std::perror(command[0]);
    _exit(127);
  }
  double seconds = -1;
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows may go away
  while (seconds < 0) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed > kGiveUpSeconds || waitpid(child, nullptr, WNOHANG) == child) break;
    for (Window window : top_level_windows(display))
      if (!before.count(window) && shows_something(display, window)) seconds = elapsed;
    usleep(1000);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XSync(display, False);
  usleep(200 * 1000);  // the server forgets the window before the next run
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int first = 1;
  for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first)
    if (std::strcmp(argv[first], "--runs") == 0 && first + 1 < argc) runs = std::atoi(argv[++first]);
  if (first + 1 >= argc || runs < 1) {
    std::fprintf(stderr, "usage: embossa-open-bench [--runs N] -- COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "embossa-open-bench: no display\n");
    return 1;
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double seconds = one_run(display, argv + first + 1);
    if (seconds < 0) {
      std::fprintf(stderr, "embossa-open-bench: %s showed nothing\n", argv[first + 1]);
      return 1;
    }
    std::printf("  %.3f s\n", seconds);
    times.push_back(seconds);
  }
  std::sort(times.begin(), times.end());
  std::printf("median %.3f s (%.3f - %.3f), %d runs\n", times[times.size() / 2], times.front(),
              times.back(), runs);
  XCloseDisplay(display);
  return 0;
}
