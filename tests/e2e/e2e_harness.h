// End-to-end harness: a private X server for the whole test program, the real
// programs started as child processes, the viewer's window found, placed and
// read back pixel for pixel, and driven with xdotool as a user would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every wait polls until this many seconds have passed, then fails with what
// it last saw.
constexpr double kWaitSeconds = 10.0;

// A picture as the screen shows it: top row first, 3 bytes (R, G, B) per
// pixel, rows not padded.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

struct ChildProcess {
  pid_t pid = -1;
  std::string stdout_path;
  std::string stderr_path;
  int status = 0;       // the waitpid status, once reaped
  bool reaped = false;
};

struct ViewerWindow {
  ChildProcess process;
  unsigned long window = 0;  // X window id, 0 until found
  std::string title;
};

// Files and directories.
std::string make_temp_dir();
void remove_tree(const std::string& dir);
std::string read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// Polls until the file at path holds exactly bytes.
::testing::AssertionResult wait_for_file(const std::string& path, const std::string& bytes);
// Polls until the file at path is size bytes long.
::testing::AssertionResult wait_for_file_size(const std::string& path, long size);

// Child processes, run in dir with DISPLAY pointing at the private X server,
// stdin fed from stdin_text, stdout and stderr kept in files of the harness.
bool start_process(const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& stdin_text, ChildProcess* child);
bool wait_for_exit(ChildProcess* child, double seconds);
void stop_process(ChildProcess* child);  // SIGKILL unless reaped, then reap
std::string describe_status(int status);
std::string child_stdout(const ChildProcess& child);
std::string child_stderr(const ChildProcess& child);
// Runs a program to its end (within kWaitSeconds) in dir.
::testing::AssertionResult run_program(const std::vector<std::string>& argv,
                                       const std::string& dir);
::testing::AssertionResult xdotool(const std::vector<std::string>& args);

// Pictures.
Picture picture_from_rgb_image(const std::uint8_t* pixels, int width, int height);
std::vector<std::uint8_t> rgb_image_from_picture(const Picture& picture);
bool read_bmp_picture(const std::string& path, Picture* picture);
bool decode_jpeg_picture(const std::string& path, Picture* picture);
bool is_all_black(const Picture& picture);
::testing::AssertionResult pictures_equal(const Picture& actual, const Picture& expected);
// Counts pixels that differ inside the given rectangle (screen coordinates).
int count_differences(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1);

// The X server and its windows.
std::string window_name(unsigned long window);
bool window_exists(unsigned long window);
bool window_geometry(unsigned long window, int* x, int* y, int* width, int* height);
std::vector<unsigned long> visible_windows(const std::string& name);
unsigned long wait_for_window(const std::string& name, const ChildProcess* owner,
                              std::string* why);
bool take_screenshot(unsigned long window, Picture* picture);
::testing::AssertionResult stable_screenshot(unsigned long window, Picture* picture);
// Polls until the window is width x height with its top-left corner at the
// screen's.
::testing::AssertionResult wait_for_size(unsigned long window, int width, int height);
// Polls until the window shows exactly expected.
::testing::AssertionResult wait_for_picture(unsigned long window, const Picture& expected);

// The viewer: started in dir with args and stdin, its window titled title
// found, moved to the screen's top-left corner and grown to width x height.
::testing::AssertionResult open_viewer(const std::string& dir,
                                       const std::vector<std::string>& args,
                                       const std::string& stdin_text, const std::string& title,
                                       int width, int height, ViewerWindow* viewer);
void close_viewer(ViewerWindow* viewer);

// Mouse and keys, in window pixels from the top-left corner.
::testing::AssertionResult press_left(const ViewerWindow& viewer, int x, int y);
::testing::AssertionResult move_pointer(const ViewerWindow& viewer, int x, int y);
::testing::AssertionResult release_left(const ViewerWindow& viewer);
// Moves the pointer into the window's top-left corner (keys go to the window
// under the pointer) and types the key, an xdotool key name.
::testing::AssertionResult press_key(const ViewerWindow& viewer, const std::string& key);

// Pop-up menus: entries are 25 pixels tall inside a 2-pixel border.
struct MenuWindow {
  unsigned long window = 0;
  int x = 0, y = 0, width = 0, height = 0;  // on the screen
};
// Opens the viewer's menu with a right click at (x, y) in the window.
::testing::AssertionResult open_menu(const ViewerWindow& viewer, int x, int y,
                                     MenuWindow* menu);
// Hovers entry (counted from 0), which holds a submenu, and finds the submenu.
::testing::AssertionResult open_submenu(const MenuWindow& menu, int entry,
                                        MenuWindow* submenu);
// Hovers entry and clicks it; waits until every menu has closed.
::testing::AssertionResult choose_entry(const MenuWindow& menu, int entry);
// Opens the menu and follows entries through the submenus; the last one is
// clicked.
::testing::AssertionResult choose_from_menu(const ViewerWindow& viewer,
                                            const std::vector<int>& entries);

// Waits until the part of the window inside the rectangle (window pixels,
// x0 <= x < x1, y0 <= y < y1) differs from reference.
::testing::AssertionResult wait_for_difference(unsigned long window, const Picture& reference,
                                               int x0, int y0, int x1, int y1);

// Each test runs in a working directory of its own that holds the sample
// picture (as sample.jpg) and the palettes, and its viewer always ends.
class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Opens sample.jpg in the viewer and checks that it shows the picture.
  ::testing::AssertionResult open_sample();
  // What embossa-render writes for the picture (in the test's directory)
  // with these options, read back.
  ::testing::AssertionResult render(const std::vector<std::string>& options, Picture* relief,
                                    const std::string& picture = "sample.jpg");
  // Presses the left button at (x, y) in the window and waits until the
  // window shows what embossa-render draws with options and the light there.
  ::testing::AssertionResult press_and_expect(int x, int y,
                                              const std::vector<std::string>& options,
                                              Picture* relief);

  std::string dir_;
  Picture sample_;  // the sample picture as libjpeg decodes it
  ViewerWindow viewer_;
};
