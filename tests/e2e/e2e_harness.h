// End-to-end harness: the real viewer started as a child process on the
// private X server, its window found, placed and read back pixel for pixel,
// and driven with the mouse and keys as a user would; and the fixture that
// gives each test a working directory of its own.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_menus.h"
#include "e2e_pictures.h"
#include "e2e_process.h"
#include "e2e_x11.h"
#include "support/scratch_folder.h"

struct ViewerWindow {
  std::string program = EMBOSSA_BIN;  // the viewer to start
  double start_seconds = kWaitSeconds;  // how long its window may take to appear
  ChildProcess process;
  unsigned long window = 0;  // X window id, 0 until found
  std::string title;
};

// Starts the viewer in dir with args and stdin, finds its window titled
// title, moves it to the screen's top-left corner and waits until it is
// width x height.
::testing::AssertionResult open_viewer(const std::string& dir,
                                       const std::vector<std::string>& args,
                                       const std::string& stdin_text, const std::string& title,
                                       int width, int height, ViewerWindow* viewer);
// Ends the viewer if it still runs and waits until its window has gone.
void close_viewer(ViewerWindow* viewer);

// Mouse and keys, in window pixels from the top-left corner.
::testing::AssertionResult press_left(const ViewerWindow& viewer, int x, int y);
::testing::AssertionResult move_pointer(const ViewerWindow& viewer, int x, int y);
::testing::AssertionResult release_left(const ViewerWindow& viewer);
// Moves the pointer into the window's top-left corner (keys go to the window
// under the pointer) and types the key, an xdotool key name.
::testing::AssertionResult press_key(const ViewerWindow& viewer, const std::string& key);
// Types the key where the pointer is, which must be over the window: in the
// middle of a drag, without moving the light.
::testing::AssertionResult type_key(const std::string& key);
// Resizes the window, as a user dragging its border would, and waits until
// it has the new size.
::testing::AssertionResult resize_window(const ViewerWindow& viewer, int width, int height);

// Each test runs in a working directory of its own that holds the sample
// picture (as sample.jpg) and the palettes, and its viewer always ends.
class E2eTest : public ScratchFolder {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens sample.jpg in the viewer and waits until it shows the picture.
  ::testing::AssertionResult open_sample();
  // What embossa-render writes for the picture (in the test's directory)
  // with these options, read back.
  ::testing::AssertionResult render(const std::vector<std::string>& options, ScreenPicture* relief,
                                    const std::string& picture = "sample.jpg");
  // Presses the left button at (x, y) in the window and waits until the
  // window shows what embossa-render draws with options and the light there.
  ::testing::AssertionResult press_and_expect(int x, int y,
                                              const std::vector<std::string>& options,
                                              ScreenPicture* relief);

  std::string render_program_ = EMBOSSA_RENDER_BIN;  // what render() runs
  ScreenPicture sample_;  // the sample picture as libjpeg decodes it
  ViewerWindow viewer_;
};
