// The private X server: one Xvfb for the whole test program, an Xlib
// connection of the program's own for finding windows and reading their
// pixels, and xdotool for input, which goes through the server's input path
// exactly as a user's mouse and keys do.
#include "e2e_x11.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Keeps a virtual X server for the tests and lets them find, photograph and drive windows on it.
// XvfbEnvironment starts the server, exports DISPLAY for the child processes and opens x_display;
// the window functions share that connection, so they work only between its SetUp and TearDown.
// Queries compare x_errors before and after a sync to learn whether a window vanished under them.
// The waits build on these queries and on take_screenshot, polling until the picture or geometry
// fits, while input goes out through xdotool runs that end before the call returns.
static Display* x_display = nullptr;
// Above 0 only while there is a server to stop; stop_xvfb sets it back, so a second call signals
// nothing.
static pid_t xvfb_pid = -1;
// Only ever grows. A caller keeps a copy before its requests and compares afterwards; the value
// itself means nothing.
static int x_errors = 0;

// Windows vanish while we look at them (a viewer ends, a menu closes): count
// the error instead of letting Xlib end the test program.
static int on_x_error(Display*, XErrorEvent*) {
  ++x_errors;
  return 0;
}

std::string window_name(unsigned long window) {
  char* name = nullptr;
  const int errors = x_errors;
  const Status ok = XFetchName(x_display, window, &name);
  XSync(x_display, False);
  // An unnamed window and a vanished one both give an empty string.
  std::string text = ok && name && errors == x_errors ? name : "";
  // Xlib allocated the name, so it is freed even when an error made us discard it.
  if (name) XFree(name);
  return text;
}

static bool window_attributes(unsigned long window, XWindowAttributes* attributes) {
  const int errors = x_errors;
  const Status ok = XGetWindowAttributes(x_display, window, attributes);
  // Waits until the server has handled the requests so far, so that an error they caused has
  // reached on_x_error before the counters are compared.
  XSync(x_display, False);
  return ok && errors == x_errors;
}

// Also true for an unmapped window; visible_windows is what checks the map state.
bool window_exists(unsigned long window) {
  XWindowAttributes attributes;
  return window_attributes(window, &attributes);
}

bool window_geometry(unsigned long window, int* x, int* y, int* width, int* height) {
  XWindowAttributes attributes;
  // On failure the four outputs keep their old values. The position is relative to the parent
  // window, which for a top-level window here is the root.
  if (!window_attributes(window, &attributes)) return false;
  *x = attributes.x;
  *y = attributes.y;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

// With no window manager every top-level window is a child of the root.
std::vector<unsigned long> visible_windows(const std::string& name) {
  std::vector<unsigned long> found;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x_display, DefaultRootWindow(x_display), &root, &parent, &children, &count))
    return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // A window can go away between the query for the list and this one; it is skipped rather than
    // failing the whole search.
    if (!window_attributes(children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable) continue;
    if (window_name(children[i]) == name) found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

unsigned long wait_for_window(const std::string& name, const ChildProcess* owner,
                              std::string* why, double seconds) {
  const Clock::time_point deadline = deadline_after(seconds);
  for (;;) {
    const std::vector<unsigned long> found = visible_windows(name);
    // Looked at before the owner and the deadline, so a window that is there counts even if time
    // has just run out.
    if (found.size() == 1) return found[0];
    // Several matches end the wait at once, since the caller needs one certain id.
    if (found.size() > 1) {
      *why = "more than one window named \"" + name + "\"";
      return 0;
    }
    // owner may be null; then only the window or the deadline ends the wait.
    if (owner && has_ended(*owner)) {
      *why = "the program ended before its window \"" + name + "\" appeared";
      return 0;
    }
    if (Clock::now() > deadline) {
      *why = "no window named \"" + name + "\" within " + std::to_string(seconds) + " s";
      return 0;
    }
    pause_ms(20);
  }
}

// Counts the zero bits below the mask: 0xff0000 gives 16, 0xff00 gives 8 and 0xff gives 0. An
// empty mask gives 0, where the loop would otherwise never end.
static int mask_shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

bool take_screenshot(unsigned long window, ScreenPicture* picture) {
  XWindowAttributes attributes;
  if (!window_attributes(window, &attributes)) return false;
  const int errors = x_errors;
  // The server answers with an error if the window is unmapped or reaches beyond the screen.
  // on_x_error counts it, and the shot fails without ending the program.
  XImage* image = XGetImage(x_display, window, 0, 0, attributes.width, attributes.height,
                            AllPlanes, ZPixmap);
  XSync(x_display, False);
  if (!image || errors != x_errors) {
    if (image) XDestroyImage(image);
    return false;
  }
  // The shifts come from the image's own masks, so the order of the colour channels in a pixel
  // doesn't matter.
  const int shifts[3] = {mask_shift(image->red_mask), mask_shift(image->green_mask),
                         mask_shift(image->blue_mask)};
  // picture is written only from here on, so a failed shot leaves the caller's old content in
  // place.
  picture->width = attributes.width;
  picture->height = attributes.height;
  // The cast comes first, so the whole product is computed as size_t and not as int.
  picture->rgb.resize(static_cast<size_t>(3) * attributes.width * attributes.height);
  std::uint8_t* out = picture->rgb.data();
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // The cast keeps the low 8 bits and drops the channels above: with shifts 16, 8 and 0, pixel
      // 0x112233 gives 0x11, 0x22, 0x33.
      for (int c = 0; c < 3; ++c) *out++ = static_cast<std::uint8_t>(pixel >> shifts[c]);
    }
  XDestroyImage(image);
  return true;
}

::testing::AssertionResult stable_screenshot(unsigned long window, ScreenPicture* picture) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  ScreenPicture previous;
  bool have_previous = take_screenshot(window, &previous);
  for (;;) {
    // Comes before each new shot, so the two compared are at least 100 ms apart and even a still
    // window costs one pause.
    pause_ms(100);
    if (take_screenshot(window, picture) && have_previous && picture->rgb == previous.rgb &&
        picture->width == previous.width && picture->height == previous.height)
      return ::testing::AssertionSuccess();
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "the window did not settle within "
                                           << kWaitSeconds << " s";
    have_previous = !picture->rgb.empty();
    previous = *picture;
  }
}

::testing::AssertionResult wait_for_size(unsigned long window, int width, int height) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  int x = 0, y = 0, w = 0, h = 0;
  for (;;) {
    // A vanished window ends the wait at once instead of running into the deadline.
    if (!window_geometry(window, &x, &y, &w, &h))
      return ::testing::AssertionFailure() << "the window vanished";
    if (x == 0 && y == 0 && w == width && h == height) return ::testing::AssertionSuccess();
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure()
             << "the window is " << w << " x " << h << " at (" << x << ", " << y
             << "), expected " << width << " x " << height << " at (0, 0)";
    pause_ms(20);
  }
}

::testing::AssertionResult wait_for_picture(unsigned long window, const ScreenPicture& expected) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  ScreenPicture shown;
  for (;;) {
    const bool taken = take_screenshot(window, &shown);
    if (taken && shown.width == expected.width && shown.height == expected.height &&
        shown.rgb == expected.rgb)
      return ::testing::AssertionSuccess();
    if (Clock::now() > deadline) {
      // shown belongs to this round only if the shot was taken, so it is compared for the message
      // only then.
      if (!taken) return ::testing::AssertionFailure() << "the window can't be read";
      return ::testing::AssertionFailure() << "after " << kWaitSeconds
                                           << " s the window still differs: "
                                           << pictures_equal(shown, expected).message();
    }
    pause_ms(30);
  }
}

::testing::AssertionResult wait_for_picture_around(unsigned long window, const ScreenPicture& expected,
                                                   int x0, int y0, int x1, int y1) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  ScreenPicture shown;
  for (;;) {
    const bool taken = take_screenshot(window, &shown);
    // Marks a round without a comparable picture, so that it can't pass for one without
    // differences; a timeout may report this -1.
    int outside = -1;
    // count_differences needs two pictures of one size, hence the check. The differences inside
    // the area are taken off the total: 52 in all with 50 inside leaves 2 outside, and the wait
    // goes on.
    if (taken && shown.width == expected.width && shown.height == expected.height)
      outside = count_differences(shown, expected, 0, 0, shown.width, shown.height) -
                count_differences(shown, expected, x0, y0, x1, y1);
    if (outside == 0) return ::testing::AssertionSuccess();
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure()
             << "after " << kWaitSeconds << " s " << outside
             << " pixels outside the overlay's area still differ";
    pause_ms(30);
  }
}

::testing::AssertionResult wait_for_difference(unsigned long window, const ScreenPicture& reference,
                                               int x0, int y0, int x1, int y1) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  ScreenPicture shown;
  for (;;) {
    // A window of another size doesn't count as changed; polling goes on until the sizes match and
    // a pixel in the area differs.
    if (take_screenshot(window, &shown) && shown.width == reference.width &&
        shown.height == reference.height &&
        count_differences(shown, reference, x0, y0, x1, y1) > 0)
      return ::testing::AssertionSuccess();
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "the window did not change within "
                                           << kWaitSeconds << " s";
    pause_ms(20);
  }
}

::testing::AssertionResult xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, harness_dir());
}

// xdotool's "mousemove --sync" waits for the pointer to move and never
// returns when it is already where it is sent: such a move is left out.
// window 0 means screen coordinates.
static std::vector<std::string> pointer_move(unsigned long window, int x, int y) {
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int buttons = 0;
  // With window 0 the query is relative to the root, so window_x and window_y are screen
  // coordinates.
  const unsigned long relative_to = window ? window : DefaultRootWindow(x_display);
  if (XQueryPointer(x_display, relative_to, &root, &child, &root_x, &root_y, &window_x,
                    &window_y, &buttons) &&
      window_x == x && window_y == y)
    return {};
  // For window 0 and the point (5, 7) this builds "mousemove --sync 5 7"; otherwise "--window" and
  // the id come before "--sync".
  std::vector<std::string> move = {"mousemove"};
  if (window) move.insert(move.end(), {"--window", std::to_string(window)});
  move.insert(move.end(), {"--sync", std::to_string(x), std::to_string(y)});
  return move;
}

::testing::AssertionResult pointer_then(unsigned long window, int x, int y,
                                        const std::vector<std::string>& then) {
  // The move and the commands go into a single xdotool run, which carries them out in this order.
  std::vector<std::string> args = pointer_move(window, x, y);
  args.insert(args.end(), then.begin(), then.end());
  // Happens when the pointer is already in place and there are no commands to follow.
  if (args.empty()) return ::testing::AssertionSuccess();
  return xdotool(args);
}


void release_held_buttons() {
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int buttons = 0;
  // There is no connection if SetUp failed, nor after TearDown; then there is nothing to release.
  if (!x_display) return;
  if (!XQueryPointer(x_display, DefaultRootWindow(x_display), &root, &child, &root_x, &root_y,
                     &window_x, &window_y, &buttons))
    return;
  const unsigned int masks[] = {Button1Mask, Button2Mask, Button3Mask};
  // Button numbers start at 1 and masks at 0. Only buttons the server reports as down are
  // released, and the outcome of xdotool is ignored.
  for (int button = 1; button <= 3; ++button)
    if (buttons & masks[button - 1]) xdotool({"mouseup", std::to_string(button)});
}

unsigned long cover_screen_area(int x, int y, int width, int height) {
  const int screen = DefaultScreen(x_display);
  XSetWindowAttributes attributes;
  // Keeps a window manager, if there were one, from moving or decorating the window. Only the
  // fields named in the value mask below are read by the server.
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(x_display, screen);
  const Window cover = XCreateWindow(
      x_display, DefaultRootWindow(x_display), x, y, static_cast<unsigned int>(width),
      static_cast<unsigned int>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(x_display, cover);
  // When this returns the server has handled the mapping, so a test can go on with the area
  // covered. The caller passes the id to remove_cover later.
  XSync(x_display, False);
  return cover;
}

void remove_cover(unsigned long window) {
  XDestroyWindow(x_display, window);
  XSync(x_display, False);
}

// Asks the owner for the selection as UTF-8 into a property of a window of
// our own, and reads it from there once the owner says it is done.
std::string primary_selection() {
  const Atom primary = XInternAtom(x_display, "PRIMARY", False);
  // Without an owner the result is known at once, with no window made and no second spent waiting.
  if (XGetSelectionOwner(x_display, primary) == None) return "";
  // Never mapped; it only gives the owner a place to put the answer.
  const Window window = XCreateSimpleWindow(x_display, DefaultRootWindow(x_display), 0, 0, 1, 1,
                                            0, 0, 0);
  const Atom property = XInternAtom(x_display, "EMBOSSA_E2E_SELECTION", False);
  XConvertSelection(x_display, primary, XInternAtom(x_display, "UTF8_STRING", False), property,
                    window, CurrentTime);
  std::string text;
  const Clock::time_point deadline = deadline_after(1.0);
  XEvent event;
  while (Clock::now() < deadline) {
    // Takes only this window's SelectionNotify and returns at once if there is none, so an owner
    // that doesn't answer can't hold up the loop past its deadline.
    if (!XCheckTypedWindowEvent(x_display, window, SelectionNotify, &event)) {
      pause_ms(10);
      continue;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // None means that the owner refused the conversion, and text stays empty. The length limit
    // counts 32-bit units, so 1 << 16 asks for up to 262144 bytes; True deletes the property once
    // it has been read to its end.
    if (event.xselection.property != None &&
        XGetWindowProperty(x_display, window, property, 0, 1 << 16, True, AnyPropertyType, &type,
                           &format, &count, &left, &data) == Success &&
        data)
      text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    break;
  }
  XDestroyWindow(x_display, window);
  XSync(x_display, False);
  return text;
}

// Starts Xvfb on a display number it picks itself and reports through a pipe.
static bool start_xvfb(std::string* display_name, std::string* why) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return false;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // SIGTERM, not SIGKILL: Xvfb then removes its lock file.
    bind_to_parent(parent, SIGTERM);
    // The child keeps only the write end, which stays open across exec; its number is what
    // -displayfd passes to Xvfb.
    close(pipe_fds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    const std::string fd = std::to_string(pipe_fds[1]);
    const std::string screen =
        std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    // -noreset keeps the server from resetting itself when its last client disconnects.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
          "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Stored before the steps that can still fail, so stop_xvfb can end the server even if its
  // number never comes.
  xvfb_pid = pid;
  // With our own copy of the write end closed, read reports the end of the pipe if Xvfb dies,
  // instead of waiting on.
  close(pipe_fds[1]);
  std::string number;
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  // The number may come in pieces; the newline tells that it is complete. "99\n" becomes the
  // display name ":99".
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd ready = {pipe_fds[0], POLLIN, 0};
    // Waits 100 ms at most, so the deadline is checked even when nothing arrives.
    if (poll(&ready, 1, 100) <= 0) continue;
    char chunk[16];
    const ssize_t got = read(pipe_fds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    number.append(chunk, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  if (number.find('\n') == std::string::npos) {
    *why = "Xvfb did not report its display number (is it installed?)";
    return false;
  }
  *display_name = ":" + number.substr(0, number.find('\n'));
  return true;
}

static void stop_xvfb() {
  if (xvfb_pid <= 0) return;
  kill(xvfb_pid, SIGTERM);
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  // waitpid gives 0 while the server still runs; its pid or an error ends the loop. Past the
  // deadline SIGKILL takes over, and the wait after it can block.
  while (waitpid(xvfb_pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(xvfb_pid, SIGKILL);
      waitpid(xvfb_pid, nullptr, 0);
      break;
    }
    pause_ms(10);
  }
  xvfb_pid = -1;
}

class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string display_name, why;
    ASSERT_TRUE(start_xvfb(&display_name, &why)) << why;
    // Set before a test starts a child, since children inherit the environment as it is at the
    // fork.
    setenv("DISPLAY", display_name.c_str(), 1);
    // Installed before the connection is opened, as Xlib's default handler would end the program
    // at the first error.
    XSetErrorHandler(on_x_error);
    const Clock::time_point deadline = deadline_after(kWaitSeconds);
    // Retried, since a first attempt may come before the server accepts connections.
    while (!(x_display = XOpenDisplay(display_name.c_str())) && Clock::now() < deadline)
      pause_ms(20);
    ASSERT_NE(x_display, nullptr) << "can't connect to Xvfb at " << display_name;
  }

  void TearDown() override {
    if (x_display) XCloseDisplay(x_display);
    // Turns a later release_held_buttons into a no-op instead of a use of the closed connection.
    x_display = nullptr;
    stop_xvfb();
    // Comes last, once the server is gone; it takes the console files of the children with it.
    remove_tree(harness_dir());
  }
};

// Registered during static initialisation, before main runs the tests. gtest owns the object from
// then on and deletes it, so it must not be deleted here.
static ::testing::Environment* const xvfb_environment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
