// The end-to-end harness. One Xvfb serves the whole test program; the test
// program keeps its own Xlib connection to it for finding windows and reading
// their pixels, and leaves input to xdotool, which goes through the server's
// input path exactly as a user's mouse and keys do.
#include "e2e_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "imageio/jpeg_io.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using Clock = std::chrono::steady_clock;

static Display* x_display = nullptr;
static pid_t xvfb_pid = -1;
static int x_errors = 0;

static Clock::time_point deadline_after(double seconds) {
  return Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

static void pause_ms(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Windows vanish while we look at them (a viewer ends, a menu closes): count
// the error instead of letting Xlib end the test program.
static int on_x_error(Display*, XErrorEvent*) {
  ++x_errors;
  return 0;
}

// ---- files -----------------------------------------------------------------

std::string make_temp_dir() {
  char pattern[] = "/tmp/embossa-e2e.XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "";
}

static int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

void remove_tree(const std::string& dir) {
  if (dir.empty()) return;
  nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

::testing::AssertionResult wait_for_file(const std::string& path, const std::string& bytes) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  for (;;) {
    const bool exists = file_exists(path);
    const std::string content = exists ? read_file(path) : "";
    if (exists && content == bytes) return ::testing::AssertionSuccess();
    if (Clock::now() > deadline) {
      if (!exists) return ::testing::AssertionFailure() << "no file " << path;
      return ::testing::AssertionFailure() << path << " holds " << content.size()
                                           << " bytes, not the " << bytes.size() << " expected";
    }
    pause_ms(20);
  }
}

::testing::AssertionResult wait_for_file_size(const std::string& path, long size) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  for (;;) {
    struct stat info;
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && info.st_size == size) return ::testing::AssertionSuccess();
    if (Clock::now() > deadline) {
      if (!exists) return ::testing::AssertionFailure() << "no file " << path;
      return ::testing::AssertionFailure() << path << " is " << info.st_size
                                           << " bytes long, not " << size;
    }
    pause_ms(20);
  }
}

// ---- processes -------------------------------------------------------------

static std::vector<char*> argv_pointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, before exec: a child must not outlive a test program that
// dies (a crash, a ctest timeout), so the kernel kills it with its parent.
static void bind_to_parent(pid_t parent, int signal_number) {
  prctl(PR_SET_PDEATHSIG, signal_number);
  if (getppid() != parent) _exit(127);
}

static std::string scratch_dir() {
  static std::string dir = make_temp_dir();
  return dir;
}

// The console files live apart from the working directory, which a test may
// take away while the program runs.
bool start_process(const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& stdin_text, ChildProcess* child) {
  static int serial = 0;
  const std::string stem = scratch_dir() + "/" + std::to_string(++serial);
  const std::string stdin_path = stem + ".stdin";
  child->stdout_path = stem + ".stdout";
  child->stderr_path = stem + ".stderr";
  child->reaped = false;
  if (!write_file(stdin_path, stdin_text)) return false;
  std::vector<char*> args = argv_pointers(argv);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    bind_to_parent(parent, SIGKILL);
    const int in = open(stdin_path.c_str(), O_RDONLY);
    const int out = open(child->stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(child->stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  child->pid = pid;
  return true;
}

static bool reap(ChildProcess* child, int options) {
  if (child->reaped || child->pid <= 0) return true;
  int status = 0;
  const pid_t done = waitpid(child->pid, &status, options);
  if (done != child->pid) return false;
  child->status = status;
  child->reaped = true;
  return true;
}

bool wait_for_exit(ChildProcess* child, double seconds) {
  const Clock::time_point deadline = deadline_after(seconds);
  while (!reap(child, WNOHANG)) {
    if (Clock::now() > deadline) return false;
    pause_ms(5);
  }
  return true;
}

void stop_process(ChildProcess* child) {
  if (child->reaped || child->pid <= 0) return;
  kill(child->pid, SIGKILL);
  reap(child, 0);
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::string child_stdout(const ChildProcess& child) { return read_file(child.stdout_path); }
std::string child_stderr(const ChildProcess& child) { return read_file(child.stderr_path); }

static std::string joined(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + arg;
  return line;
}

::testing::AssertionResult run_program(const std::vector<std::string>& argv,
                                       const std::string& dir) {
  ChildProcess child;
  if (!start_process(argv, dir, "", &child))
    return ::testing::AssertionFailure() << "could not start " << joined(argv);
  if (!wait_for_exit(&child, kWaitSeconds)) {
    stop_process(&child);
    return ::testing::AssertionFailure() << joined(argv) << " did not end within "
                                         << kWaitSeconds << " s";
  }
  const std::string output = child_stdout(child) + child_stderr(child);
  std::remove(child.stdout_path.c_str());
  std::remove(child.stderr_path.c_str());
  if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << joined(argv) << ": " << describe_status(child.status)
                                       << "\n" << output;
}

::testing::AssertionResult xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, scratch_dir());
}

// ---- pictures --------------------------------------------------------------

static int padded_row(int width) { return (3 * width + 3) / 4 * 4; }

Picture picture_from_rgb_image(const std::uint8_t* pixels, int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<size_t>(3) * width * height);
  for (int row = 0; row < height; ++row)
    std::memcpy(&picture.rgb[static_cast<size_t>(3) * width * row],
                pixels + static_cast<size_t>(padded_row(width)) * (height - 1 - row),
                static_cast<size_t>(3) * width);
  return picture;
}

std::vector<std::uint8_t> rgb_image_from_picture(const Picture& picture) {
  const int stride = padded_row(picture.width);
  std::vector<std::uint8_t> image(static_cast<size_t>(stride) * picture.height, 0);
  for (int row = 0; row < picture.height; ++row)
    std::memcpy(&image[static_cast<size_t>(stride) * (picture.height - 1 - row)],
                &picture.rgb[static_cast<size_t>(3) * picture.width * row],
                static_cast<size_t>(3) * picture.width);
  return image;
}

static std::uint32_t little_endian(const std::string& bytes, size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// Reads only what the programs write: uncompressed 24-bit, bottom row first.
bool read_bmp_picture(const std::string& path, Picture* picture) {
  const std::string bytes = read_file(path);
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const std::uint32_t offset = little_endian(bytes, 10, 4);
  const int width = static_cast<int>(little_endian(bytes, 18, 4));
  const int height = static_cast<int>(little_endian(bytes, 22, 4));
  if (little_endian(bytes, 28, 2) != 24 || little_endian(bytes, 30, 4) != 0) return false;
  if (width <= 0 || height <= 0) return false;
  const size_t stride = static_cast<size_t>(padded_row(width));
  if (bytes.size() < offset + stride * height) return false;
  picture->width = width;
  picture->height = height;
  picture->rgb.resize(static_cast<size_t>(3) * width * height);
  for (int row = 0; row < height; ++row) {
    const size_t from = offset + stride * (height - 1 - row);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        picture->rgb[(static_cast<size_t>(row) * width + x) * 3 + c] =
            static_cast<std::uint8_t>(bytes[from + 3 * x + 2 - c]);
  }
  return true;
}

bool decode_jpeg_picture(const std::string& path, Picture* picture) {
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0, components = 0;
  const int ok = load_jpeg(path.c_str(), &pixels, &width, &height, &components);
  if (ok && components == 3) *picture = picture_from_rgb_image(pixels, width, height);
  std::free(pixels);
  return ok && components == 3;
}

bool is_all_black(const Picture& picture) {
  for (std::uint8_t byte : picture.rgb)
    if (byte != 0) return false;
  return true;
}

int count_differences(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
      if (std::memcmp(&a.rgb[at], &b.rgb[at], 3) != 0) ++count;
    }
  return count;
}

static std::string pixel_text(const Picture& picture, size_t at) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", picture.rgb[at], picture.rgb[at + 1],
                picture.rgb[at + 2]);
  return text;
}

::testing::AssertionResult pictures_equal(const Picture& actual, const Picture& expected) {
  if (actual.width != expected.width || actual.height != expected.height)
    return ::testing::AssertionFailure()
           << "size " << actual.width << " x " << actual.height << ", expected "
           << expected.width << " x " << expected.height;
  if (actual.rgb == expected.rgb) return ::testing::AssertionSuccess();
  const int count = count_differences(actual, expected, 0, 0, actual.width, actual.height);
  size_t first = 0;
  while (std::memcmp(&actual.rgb[first], &expected.rgb[first], 3) == 0) first += 3;
  const size_t pixel = first / 3;
  return ::testing::AssertionFailure()
         << count << " of " << actual.width * actual.height << " pixels differ; the first at x "
         << pixel % actual.width << ", y " << pixel / actual.width << " from the top-left: "
         << pixel_text(actual, first) << ", expected " << pixel_text(expected, first);
}

// ---- the X server ------------------------------------------------------------

std::string window_name(unsigned long window) {
  char* name = nullptr;
  const int errors = x_errors;
  const Status ok = XFetchName(x_display, window, &name);
  XSync(x_display, False);
  std::string text = ok && name && errors == x_errors ? name : "";
  if (name) XFree(name);
  return text;
}

static bool window_attributes(unsigned long window, XWindowAttributes* attributes) {
  const int errors = x_errors;
  const Status ok = XGetWindowAttributes(x_display, window, attributes);
  XSync(x_display, False);
  return ok && errors == x_errors;
}

bool window_exists(unsigned long window) {
  XWindowAttributes attributes;
  return window_attributes(window, &attributes);
}

bool window_geometry(unsigned long window, int* x, int* y, int* width, int* height) {
  XWindowAttributes attributes;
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
    if (!window_attributes(children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable) continue;
    if (window_name(children[i]) == name) found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

// Looks without reaping, so that the caller can still collect the status.
static bool has_ended(const ChildProcess& child) {
  if (child.reaped) return true;
  siginfo_t info;
  info.si_pid = 0;
  if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return true;
  return info.si_pid != 0;
}

unsigned long wait_for_window(const std::string& name, const ChildProcess* owner,
                              std::string* why) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  for (;;) {
    const std::vector<unsigned long> found = visible_windows(name);
    if (found.size() == 1) return found[0];
    if (found.size() > 1) {
      *why = "more than one window named \"" + name + "\"";
      return 0;
    }
    if (owner && has_ended(*owner)) {
      *why = "the program ended before its window \"" + name + "\" appeared";
      return 0;
    }
    if (Clock::now() > deadline) {
      *why = "no window named \"" + name + "\" within " + std::to_string(kWaitSeconds) + " s";
      return 0;
    }
    pause_ms(20);
  }
}

static int mask_shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

bool take_screenshot(unsigned long window, Picture* picture) {
  XWindowAttributes attributes;
  if (!window_attributes(window, &attributes)) return false;
  const int errors = x_errors;
  XImage* image = XGetImage(x_display, window, 0, 0, attributes.width, attributes.height,
                            AllPlanes, ZPixmap);
  XSync(x_display, False);
  if (!image || errors != x_errors) {
    if (image) XDestroyImage(image);
    return false;
  }
  const int shifts[3] = {mask_shift(image->red_mask), mask_shift(image->green_mask),
                         mask_shift(image->blue_mask)};
  picture->width = attributes.width;
  picture->height = attributes.height;
  picture->rgb.resize(static_cast<size_t>(3) * attributes.width * attributes.height);
  std::uint8_t* out = picture->rgb.data();
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      for (int c = 0; c < 3; ++c) *out++ = static_cast<std::uint8_t>(pixel >> shifts[c]);
    }
  XDestroyImage(image);
  return true;
}

::testing::AssertionResult stable_screenshot(unsigned long window, Picture* picture) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  Picture previous;
  bool have_previous = take_screenshot(window, &previous);
  for (;;) {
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

::testing::AssertionResult wait_for_picture(unsigned long window, const Picture& expected) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  Picture shown;
  for (;;) {
    const bool taken = take_screenshot(window, &shown);
    if (taken && shown.width == expected.width && shown.height == expected.height &&
        shown.rgb == expected.rgb)
      return ::testing::AssertionSuccess();
    if (Clock::now() > deadline) {
      if (!taken) return ::testing::AssertionFailure() << "the window can't be read";
      return ::testing::AssertionFailure() << "after " << kWaitSeconds
                                           << " s the window still differs: "
                                           << pictures_equal(shown, expected).message();
    }
    pause_ms(30);
  }
}

// ---- the viewer --------------------------------------------------------------

::testing::AssertionResult wait_for_size(unsigned long window, int width, int height) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  int x = 0, y = 0, w = 0, h = 0;
  for (;;) {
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

static ::testing::AssertionResult viewer_failure(ViewerWindow* viewer, const std::string& why) {
  stop_process(&viewer->process);
  return ::testing::AssertionFailure() << why << "; the viewer's "
                                       << describe_status(viewer->process.status)
                                       << ", stdout: \"" << child_stdout(viewer->process)
                                       << "\", stderr: \"" << child_stderr(viewer->process)
                                       << "\"";
}

::testing::AssertionResult open_viewer(const std::string& dir,
                                       const std::vector<std::string>& args,
                                       const std::string& stdin_text, const std::string& title,
                                       int width, int height, ViewerWindow* viewer) {
  std::vector<std::string> argv = {EMBOSSA_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  viewer->title = title;
  if (!start_process(argv, dir, stdin_text, &viewer->process))
    return ::testing::AssertionFailure() << "could not start " << EMBOSSA_BIN;
  std::string why;
  viewer->window = wait_for_window(title, &viewer->process, &why);
  if (!viewer->window) return viewer_failure(viewer, why);
  // Without a window manager the window starts at (-1, -1), a pixel off
  // screen each way, and could not be read whole.
  const ::testing::AssertionResult moved =
      xdotool({"windowmove", "--sync", std::to_string(viewer->window), "0", "0"});
  if (!moved) return viewer_failure(viewer, moved.message());
  const ::testing::AssertionResult sized = wait_for_size(viewer->window, width, height);
  if (!sized) return viewer_failure(viewer, sized.message());
  return ::testing::AssertionSuccess();
}

void close_viewer(ViewerWindow* viewer) {
  stop_process(&viewer->process);
  if (!viewer->window) return;
  // The next viewer may open a window with the same title: wait until the
  // server has destroyed this one.
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  while (window_exists(viewer->window) && Clock::now() < deadline) pause_ms(10);
  viewer->window = 0;
}

// ---- mouse and keys ------------------------------------------------------------

// xdotool's "mousemove --sync" waits for the pointer to move and never
// returns when it is already where it is sent: such a move is left out.
// window 0 means screen coordinates.
static std::vector<std::string> pointer_move(unsigned long window, int x, int y) {
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int buttons = 0;
  const unsigned long relative_to = window ? window : DefaultRootWindow(x_display);
  if (XQueryPointer(x_display, relative_to, &root, &child, &root_x, &root_y, &window_x,
                    &window_y, &buttons) &&
      window_x == x && window_y == y)
    return {};
  std::vector<std::string> move = {"mousemove"};
  if (window) move.insert(move.end(), {"--window", std::to_string(window)});
  move.insert(move.end(), {"--sync", std::to_string(x), std::to_string(y)});
  return move;
}

static ::testing::AssertionResult pointer_then(unsigned long window, int x, int y,
                                               const std::vector<std::string>& then) {
  std::vector<std::string> args = pointer_move(window, x, y);
  args.insert(args.end(), then.begin(), then.end());
  if (args.empty()) return ::testing::AssertionSuccess();
  return xdotool(args);
}

::testing::AssertionResult press_left(const ViewerWindow& viewer, int x, int y) {
  return pointer_then(viewer.window, x, y, {"mousedown", "1"});
}

::testing::AssertionResult move_pointer(const ViewerWindow& viewer, int x, int y) {
  return pointer_then(viewer.window, x, y, {});
}

::testing::AssertionResult release_left(const ViewerWindow&) { return xdotool({"mouseup", "1"}); }

::testing::AssertionResult press_key(const ViewerWindow& viewer, const std::string& key) {
  return pointer_then(viewer.window, 5, 5, {"key", key});
}

// ---- pop-up menus -----------------------------------------------------------------

constexpr char kMenuName[] = "freeglut menu";
constexpr int kMenuBorder = 2;
constexpr int kMenuEntryHeight = 25;

static bool menu_geometry(unsigned long window, MenuWindow* menu) {
  menu->window = window;
  return window_geometry(window, &menu->x, &menu->y, &menu->width, &menu->height);
}

// A new menu window: one that is open now and not among those given.
static ::testing::AssertionResult wait_for_new_menu(const std::vector<unsigned long>& known,
                                                    MenuWindow* menu) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  for (;;) {
    for (unsigned long window : visible_windows(kMenuName)) {
      bool seen = false;
      for (unsigned long old : known) seen = seen || old == window;
      if (!seen && menu_geometry(window, menu)) return ::testing::AssertionSuccess();
    }
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "no menu opened within " << kWaitSeconds << " s";
    pause_ms(10);
  }
}

static int entry_centre_y(const MenuWindow& menu, int entry) {
  return menu.y + kMenuBorder + kMenuEntryHeight * entry + kMenuEntryHeight / 2;
}

// The entry under the pointer is drawn on white; its left edge carries no text.
static bool entry_highlighted(const MenuWindow& menu, int entry) {
  Picture shot;
  if (!take_screenshot(menu.window, &shot)) return false;
  const int y = kMenuBorder + kMenuEntryHeight * entry + 2;
  if (y >= shot.height) return false;
  const std::uint8_t* pixel = &shot.rgb[(static_cast<size_t>(y) * shot.width + 3) * 3];
  return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
}

// A menu ignores the pointer until it moves inside, and takes a click only on
// the entry it has highlighted.
static ::testing::AssertionResult hover_entry(const MenuWindow& menu, int entry) {
  const ::testing::AssertionResult moved =
      pointer_then(0, menu.x + menu.width / 3, entry_centre_y(menu, entry), {});
  if (!moved) return moved;
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  while (!entry_highlighted(menu, entry)) {
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "menu entry " << entry << " is not highlighted";
    pause_ms(10);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult open_menu(const ViewerWindow& viewer, int x, int y,
                                     MenuWindow* menu) {
  const std::vector<unsigned long> known = visible_windows(kMenuName);
  const ::testing::AssertionResult clicked = pointer_then(viewer.window, x, y, {"click", "3"});
  if (!clicked) return clicked;
  return wait_for_new_menu(known, menu);
}

::testing::AssertionResult open_submenu(const MenuWindow& menu, int entry,
                                        MenuWindow* submenu) {
  const std::vector<unsigned long> known = visible_windows(kMenuName);
  const ::testing::AssertionResult hovered = hover_entry(menu, entry);
  if (!hovered) return hovered;
  return wait_for_new_menu(known, submenu);
}

::testing::AssertionResult choose_entry(const MenuWindow& menu, int entry) {
  const ::testing::AssertionResult hovered = hover_entry(menu, entry);
  if (!hovered) return hovered;
  const ::testing::AssertionResult clicked = xdotool({"click", "1"});
  if (!clicked) return clicked;
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  while (!visible_windows(kMenuName).empty()) {
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "the menu is still open after the click";
    pause_ms(10);
  }
  return ::testing::AssertionSuccess();
}

// Opened near the window's top-left corner, the menu and two levels of
// submenus fit on the screen.
::testing::AssertionResult choose_from_menu(const ViewerWindow& viewer,
                                            const std::vector<int>& entries) {
  MenuWindow menu;
  ::testing::AssertionResult step = open_menu(viewer, 40, 40, &menu);
  for (size_t i = 0; step && i + 1 < entries.size(); ++i) {
    MenuWindow submenu;
    step = open_submenu(menu, entries[i], &submenu);
    menu = submenu;
  }
  if (step) step = choose_entry(menu, entries.back());
  return step;
}

::testing::AssertionResult wait_for_difference(unsigned long window, const Picture& reference,
                                               int x0, int y0, int x1, int y1) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  Picture shown;
  for (;;) {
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

// ---- one X server for the whole program ------------------------------------------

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
    close(pipe_fds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    const std::string fd = std::to_string(pipe_fds[1]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
          "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  xvfb_pid = pid;
  close(pipe_fds[1]);
  std::string number;
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd ready = {pipe_fds[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char chunk[16];
    const ssize_t got = read(pipe_fds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    number.append(chunk, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  if (number.find('\n') == std::string::npos) {
    *why = "Xvfb did not report its display number";
    return false;
  }
  *display_name = ":" + number.substr(0, number.find('\n'));
  return true;
}

static void stop_xvfb() {
  if (xvfb_pid <= 0) return;
  kill(xvfb_pid, SIGTERM);
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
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
    setenv("DISPLAY", display_name.c_str(), 1);
    XSetErrorHandler(on_x_error);
    const Clock::time_point deadline = deadline_after(kWaitSeconds);
    while (!(x_display = XOpenDisplay(display_name.c_str())) && Clock::now() < deadline)
      pause_ms(20);
    ASSERT_NE(x_display, nullptr) << "can't connect to Xvfb at " << display_name;
  }

  void TearDown() override {
    if (x_display) XCloseDisplay(x_display);
    x_display = nullptr;
    stop_xvfb();
    remove_tree(scratch_dir());
  }
};

static ::testing::Environment* const xvfb_environment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// ---- the fixture ----------------------------------------------------------------

void E2eTest::SetUp() {
  dir_ = make_temp_dir();
  ASSERT_FALSE(dir_.empty()) << "no temporary directory";
  ASSERT_TRUE(write_file(path("sample.jpg"), read_file(EMBOSSA_SAMPLE)));
  ASSERT_EQ(symlink(EMBOSSA_SOURCE_DIR "/palette", path("palette").c_str()), 0);
  ASSERT_TRUE(decode_jpeg_picture(path("sample.jpg"), &sample_));
}

void E2eTest::TearDown() {
  close_viewer(&viewer_);
  remove_tree(dir_);
}

::testing::AssertionResult E2eTest::open_sample() {
  const ::testing::AssertionResult opened = open_viewer(
      dir_, {"sample.jpg"}, "", "sample.jpg - Embossa", sample_.width, sample_.height, &viewer_);
  if (!opened) return opened;
  return wait_for_picture(viewer_.window, sample_);
}

::testing::AssertionResult E2eTest::render(const std::vector<std::string>& options,
                                           Picture* relief, const std::string& picture) {
  std::vector<std::string> argv = {EMBOSSA_RENDER_BIN};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(picture);
  argv.push_back("expected.bmp");
  const ::testing::AssertionResult ran = run_program(argv, dir_);
  if (!ran) return ran;
  if (!read_bmp_picture(path("expected.bmp"), relief))
    return ::testing::AssertionFailure() << "embossa-render wrote no readable BMP file";
  std::remove(path("expected.bmp").c_str());
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult E2eTest::press_and_expect(int x, int y,
                                                     const std::vector<std::string>& options,
                                                     Picture* relief) {
  std::vector<std::string> all = options;
  all.push_back("--light");
  all.push_back(std::to_string(x) + "," + std::to_string(sample_.height - y));
  const ::testing::AssertionResult rendered = render(all, relief);
  if (!rendered) return rendered;
  const ::testing::AssertionResult pressed = press_left(viewer_, x, y);
  if (!pressed) return pressed;
  return wait_for_picture(viewer_.window, *relief);
}
