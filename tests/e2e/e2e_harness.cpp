// The viewer as the tests meet it: started, found, placed and ended; and the
// fixture that gives each test a working directory of its own.
#include "e2e_harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// Starts a viewer, waits for its window, puts it in the screen's corner at a known size, and lets
// a test compare its pixels with the picture embossa-render writes for the same light. The steps
// return assertion results, and a step that fails ends the chain and is handed back, so the test
// reports what broke. SetUp fills the scratch folder and decodes the sample, open_sample then
// starts the viewer there, and the mouse and key helpers rely on the window id this leaves in the
// ViewerWindow.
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
  std::vector<std::string> argv = {viewer->program};
  argv.insert(argv.end(), args.begin(), args.end());
  viewer->title = title;
  if (!start_process(argv, dir, stdin_text, &viewer->process))
    return ::testing::AssertionFailure() << "could not start " << viewer->program;
  std::string why;
  // An id of 0 means that no window was found; why then holds the reason, and viewer_failure adds
  // the process's status and output to it.
  viewer->window = wait_for_window(title, &viewer->process, &why, viewer->start_seconds);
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

// If no window was ever found, only the process is stopped. Otherwise the wait ends after
// kWaitSeconds at the latest, without reporting a window that is still there, and the id goes back
// to 0.
void close_viewer(ViewerWindow* viewer) {
  stop_process(&viewer->process);
  if (!viewer->window) return;
  // The next viewer may open a window with the same title: wait until the
  // server has destroyed this one.
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  while (window_exists(viewer->window) && Clock::now() < deadline) pause_ms(10);
  viewer->window = 0;
}

void E2eTest::SetUp() {
  // The base class comes first because path() needs its folder. An ASSERT inside a called function
  // returns from that function only, so the macro is what ends this one too.
  ASSERT_NO_FATAL_FAILURE(ScratchFolder::SetUp());
  ASSERT_TRUE(write_string(path("sample.jpg"), read_string(EMBOSSA_SAMPLE)));
  // A link, not a copy: a test can remove the palettes from its own folder and leave the source
  // folder as it was.
  ASSERT_EQ(symlink(EMBOSSA_SOURCE_DIR "/palette", path("palette").c_str()), 0);
  ASSERT_TRUE(decode_jpeg_picture(path("sample.jpg"), &sample_));
}

void E2eTest::TearDown() {
  close_viewer(&viewer_);
  // A test that fails between press_left and release_left leaves the button down in the X server,
  // which outlives the viewer, so the next test would start in the middle of a drag.
  release_held_buttons();
  ScratchFolder::TearDown();
}

::testing::AssertionResult E2eTest::open_sample() {
  const ::testing::AssertionResult opened = open_viewer(
      dir_, {"sample.jpg"}, "", "sample.jpg - Embossa", sample_.width, sample_.height, &viewer_);
  if (!opened) return opened;
  // The right size does not mean that anything has been drawn yet, so the pixels are waited for as
  // well.
  return wait_for_picture(viewer_.window, sample_);
}

::testing::AssertionResult E2eTest::render(const std::vector<std::string>& options,
                                           ScreenPicture* relief, const std::string& picture) {
  std::vector<std::string> argv = {render_program_};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(picture);
  argv.push_back("expected.bmp");
  // The program runs in dir_, so the relative names of the picture and of expected.bmp are looked
  // up there.
  const ::testing::AssertionResult ran = run_program(argv, dir_);
  if (!ran) return ran;
  if (!read_bmp_picture(path("expected.bmp"), relief))
    return ::testing::AssertionFailure() << "embossa-render wrote no readable BMP file";
  // Left in place, this file could pass for the result of a later render that wrote nothing.
  std::remove(path("expected.bmp").c_str());
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult E2eTest::press_and_expect(int x, int y,
                                                     const std::vector<std::string>& options,
                                                     ScreenPicture* relief) {
  std::vector<std::string> all = options;
  all.push_back("--light");
  // The window counts y from the top, the --light option from the bottom. In a picture 480 pixels
  // high, a press at y 300 gives light y 180, and y 0 gives 480.
  all.push_back(std::to_string(x) + "," + std::to_string(sample_.height - y));
  const ::testing::AssertionResult rendered = render(all, relief);
  if (!rendered) return rendered;
  const ::testing::AssertionResult pressed = press_left(viewer_, x, y);
  if (!pressed) return pressed;
  return wait_for_picture(viewer_.window, *relief);
}

::testing::AssertionResult press_left(const ViewerWindow& viewer, int x, int y) {
  return pointer_then(viewer.window, x, y, {"mousedown", "1"});
}

::testing::AssertionResult move_pointer(const ViewerWindow& viewer, int x, int y) {
  // The empty command means that the pointer only moves; a button held since press_left stays
  // down, which makes the move a drag.
  return pointer_then(viewer.window, x, y, {});
}

::testing::AssertionResult release_left(const ViewerWindow&) { return xdotool({"mouseup", "1"}); }

::testing::AssertionResult press_key(const ViewerWindow& viewer, const std::string& key) {
  return pointer_then(viewer.window, 5, 5, {"key", key});
}

::testing::AssertionResult type_key(const std::string& key) { return xdotool({"key", key}); }

::testing::AssertionResult resize_window(const ViewerWindow& viewer, int width, int height) {
  const ::testing::AssertionResult resized = xdotool(
      {"windowsize", std::to_string(viewer.window), std::to_string(width), std::to_string(height)});
  // xdotool is not asked to wait for the resize here, so its success only means that the request
  // was sent; wait_for_size holds the caller until the window has changed.
  if (!resized) return resized;
  return wait_for_size(viewer.window, width, height);
}
