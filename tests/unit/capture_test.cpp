// Capture naming and writing in a temporary working directory, with the real
// JPEG writer and reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/failure.h"
#include "base/picture.h"
#include "base/rgb_image.h"
#include "imageio/capture.h"
#include "imageio/jpeg_io.h"
#include "support/expected_texts.h"
#include "support/test_pictures.h"
#include "support/temp_workdir.h"
#include "support/test_files.h"
#include "support/toolkit_recorder.h"
#include "ui/keys.h"
#include "ui/viewer_state.h"

namespace {

// A relief of the given size with a smooth ramp, so a decoded capture can be
// told from a black one. Any size is made, also one that no reader hands
// out, since the writers are what is tried.
Picture ramp(int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.components = 3;
  picture.pixels.reset(static_cast<std::uint8_t*>(std::calloc(picture.size_bytes(), 1)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x) picture.row(y)[x] = static_cast<std::uint8_t>(40 + 10 * y);
  return picture;
}

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct Captured {
  bool written = false;
  int number = 0;
  std::string name;    // the name used or tried
  std::string reason;  // the last reason, as the overlay shows it
};

// Captures relief in the format, into folder (null: the working directory).
Captured capture_relief(const Picture& relief, int format, const char* folder) {
  CaptureSettings settings;
  settings.format = format;
  Captured captured;
  char name[kCaptureNameMax] = "";
  Failure why;
  captured.written =
      capture_image(relief, settings, folder, &captured.number, name, &why);
  captured.name = name;
  char reason[kReasonMax * 2];
  describe_failure(why, reason, sizeof reason);
  captured.reason = reason;
  return captured;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_recorder(viewer);
    ASSERT_EQ(enter_temp_workdir(dir_), 0);
    viewer.relief = ramp(5, 4);
  }
  void TearDown() override { leave_temp_workdir(dir_); }

  std::string overlay_text() const { return viewer.message_text.data(); }

  // Captures the viewer's relief in the format, into folder (null: the
  // working directory).
  Captured capture(int format = kCaptureJpeg, const char* folder = nullptr) const {
    return capture_relief(viewer.relief, format, folder);
  }

  ViewerState viewer;
  TempWorkdir dir_;
};

}  // namespace

TEST_F(Capture, TakesTheFirstFreeNumberPerExtension) {
  struct Case {
    std::vector<std::string> present;
    int format;
    int number;
    const char* name;
  };
  const Case cases[] = {
      {{}, kCaptureJpeg, 100, "capture100.jpeg"},
      {{"capture100.jpeg", "capture101.jpeg", "capture102.jpeg"}, kCaptureJpeg, 103,
       "capture103.jpeg"},
      {{"capture100.jpeg", "capture102.jpeg"}, kCaptureJpeg, 101, "capture101.jpeg"},
      {{"capture100.jpeg"}, kCaptureBmp, 100, "capture100.bmp"},
      {{"capture100.bmp", "capture101.bmp"}, kCaptureJpeg, 100, "capture100.jpeg"},
      {{"capture100.bmp", "capture101.jpeg"}, kCaptureBmp, 101, "capture101.bmp"},
      {{}, kCapturePng, 100, "capture100.png"},
      {{"capture100.jpeg", "capture100.bmp", "capture101.bmp"}, kCapturePng, 100,
       "capture100.png"},
      {{"capture100.png", "capture102.png", "capture101.jpeg"}, kCapturePng, 101,
       "capture101.png"},
      {{"capture100.png", "capture101.png"}, kCaptureBmp, 100, "capture100.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.present.size()) + " present, format " +
                 std::to_string(c.format));
    TempWorkdir dir;
    ASSERT_EQ(enter_temp_workdir(dir), 0);
    for (const std::string& name : c.present) write_file(name, bytes("keep"));
    const Captured captured = capture(c.format);
    EXPECT_TRUE(captured.written) << captured.reason;
    EXPECT_EQ(captured.number, c.number);
    EXPECT_EQ(captured.name, c.name);
    EXPECT_NE(read_file(c.name).size(), 0u);
    for (const std::string& name : c.present) EXPECT_EQ(read_file(name), bytes("keep")) << name;
    leave_temp_workdir(dir);
  }
}

TEST_F(Capture, GoesOnPastNineHundredNinetyNine) {
  struct Case {
    int format;
    const char* extension;
  };
  const Case cases[] = {{kCaptureBmp, ".bmp"}, {kCaptureJpeg, ".jpeg"}, {kCapturePng, ".png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    TempWorkdir dir;
    ASSERT_EQ(enter_temp_workdir(dir), 0);
    for (int n = 100; n <= 999; ++n)
      write_file("capture" + std::to_string(n) + c.extension, {});
    const Captured captured = capture(c.format);
    EXPECT_EQ(captured.number, 1000);
    EXPECT_TRUE(captured.written) << captured.reason;
    EXPECT_EQ(captured.name, std::string("capture1000") + c.extension);
    EXPECT_NE(read_file(std::string("capture1000") + c.extension).size(), 0u);
    EXPECT_TRUE(read_file(std::string("capture999") + c.extension).empty());
    leave_temp_workdir(dir);
  }
}

TEST_F(Capture, NeverReplacesAnExistingFileEvenAnUnreadableOne) {
  write_file("capture100.jpeg", bytes("precious"));
  ASSERT_EQ(chmod("capture100.jpeg", 0), 0);
  EXPECT_EQ(capture().number, 101);
  ASSERT_EQ(chmod("capture100.jpeg", 0600), 0);
  EXPECT_EQ(read_file("capture100.jpeg"), bytes("precious"));
}

TEST_F(Capture, DoesNotWriteThroughADanglingLink) {
  ASSERT_EQ(symlink("elsewhere.jpeg", "capture100.jpeg"), 0);
  EXPECT_EQ(capture().number, 101);
  EXPECT_FALSE(file_exists("elsewhere.jpeg"));
}

TEST_F(Capture, WritesTheReliefAtThePictureSize) {
  viewer.window_width = 640;  // the window's size does not matter
  viewer.window_height = 480;
  const Captured first = capture();
  ASSERT_EQ(first.number, 100);
  EXPECT_TRUE(first.written) << first.reason;
  EXPECT_EQ(capture().number, 101);
  EXPECT_EQ(read_file("capture100.jpeg"), read_file("capture101.jpeg"));

  Picture decoded;
  ASSERT_TRUE(read_jpeg("capture100.jpeg", JpegDecoding{}, &decoded, nullptr));
  EXPECT_EQ(decoded.width, 5);
  EXPECT_EQ(decoded.height, 4);
  EXPECT_EQ(decoded.components, 3);
  // Rows come back bottom first, as they were written; JPEG is lossy.
  for (int y = 0; y < decoded.height; ++y) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(decoded.row(y)[0], 40 + 10 * y, 4);
  }
}

TEST_F(Capture, FailedWriteIsAnnouncedAsFailedAndLeavesNoFile) {
  viewer.relief = ramp(65501, 1);  // wider than a JPEG file can be
  const Captured captured = capture();
  EXPECT_EQ(captured.number, 100);
  EXPECT_FALSE(captured.written);
  EXPECT_EQ(captured.name, "capture100.jpeg");
  EXPECT_EQ(captured.reason, "a JPEG file can't hold a 65501 x 1 picture");
  EXPECT_FALSE(file_exists("capture100.jpeg"));

  on_key(viewer, '\r', 0, 0);  // the viewer goes on and says what happened
  EXPECT_EQ(overlay_text(),
            "Capture failed: capture100.jpeg: a JPEG file can't hold a 65501 x 1 picture");
  EXPECT_FALSE(file_exists("capture100.jpeg"));

  viewer.relief = ramp(5, 4);
  on_key(viewer, '\r', 0, 0);
  EXPECT_EQ(overlay_text(), "Image Captured as capture100.jpeg");
}

// A disk that fills up part-way through a capture: the file size limit
// makes the writes fail. Run in a child so the limit binds nothing else; the
// child exits with 0 when the overlay gave the system's reason for the
// failed write, in the same words for every format, and no file was left.
static int capture_on_a_full_disk(ViewerState& viewer, const std::string& name) {
  limit_file_size(4096);
  on_key(viewer, '\r', 0, 0);
  const std::string said = "Capture failed: " + name + ": can't write the file: File too large";
  return std::string(viewer.message_text.data()) == said && !file_exists(name) ? 0 : 1;
}

TEST_F(Capture, EveryFormatOnAFullDiskSaysWhyAndLeavesNoFile) {
  viewer.relief = ramp(256, 256);
  const std::vector<std::uint8_t> noise = noise_bytes(rgb_image_bytes(256, 256), 99);
  std::copy(noise.begin(), noise.end(), viewer.relief.pixels.get());
  const struct {
    int format;
    const char* name;
  } cases[] = {
      {kCaptureJpeg, "capture100.jpeg"},
      {kCaptureBmp, "capture100.bmp"},
      {kCapturePng, "capture100.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    viewer.capture_format = c.format;
    EXPECT_EXIT(std::_Exit(capture_on_a_full_disk(viewer, c.name)), ::testing::ExitedWithCode(0), "")
        << "announced as captured, or without the reason, or a partial file left";
    EXPECT_FALSE(file_exists(c.name));
  }
}

TEST_F(Capture, StopsSearchingWhenNoNameCanBeCreated) {
  ASSERT_EQ(rmdir(dir_.path.c_str()), 0);  // the working directory is gone
  const Captured captured = capture();
  EXPECT_EQ(captured.number, 100);
  EXPECT_FALSE(captured.written);
  EXPECT_EQ(captured.name, "capture100.jpeg");
  EXPECT_EQ(captured.reason, "can't create the file: No such file or directory");
  on_key(viewer, '\r', 0, 0);
  EXPECT_EQ(overlay_text(), kCaptureFailedNoFolder);
}

// A capture of two files (a recording's video and path) claims one number
// for both, or gives the system's error alone and leaves nothing claimed,
// for the caller to name the capture by names[0].
TEST_F(Capture, ClaimsOneNumberForEveryFileOrGivesTheSystemsError) {
  ASSERT_EQ(mkdir("taken", 0755), 0);
  write_file("taken/capture100.path", bytes("keep"));
  const std::string deep = "/" + std::string(PATH_MAX, 'x');
  const struct {
    std::string folder;
    int number;
    std::string first, second;  // the names filled; second only when claimed
    std::string reason;         // empty when claimed
  } cases[] = {
      {"", 100, "capture100.webp", "capture100.path", ""},
      {"taken", 101, "taken/capture101.webp", "taken/capture101.path", ""},
      {"missing", 100, "missing/capture100.webp", "", "No such file or directory"},
      {deep, 100, "", "", "File name too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.substr(0, 16));
    const char* const extensions[] = {".webp", ".path"};
    char names[2][kCaptureNameMax] = {};
    int number = 0;
    Failure why;
    EXPECT_EQ(claim_capture_names(c.folder.c_str(), extensions, 2, names, &number, &why),
              c.reason.empty());
    EXPECT_EQ(number, c.number);
    char reason[kReasonMax];
    describe_failure(why, reason, sizeof reason);
    EXPECT_EQ(reason, c.reason);
    if (!c.first.empty()) {
      EXPECT_EQ(std::string(names[0]), c.first);
    }
    if (c.reason.empty()) {
      EXPECT_EQ(read_file(c.first).size(), 0u);
      EXPECT_EQ(read_file(c.second).size(), 0u);
    }
  }
  EXPECT_EQ(read_file("taken/capture100.path"), bytes("keep"));
  EXPECT_FALSE(file_exists("taken/capture100.webp"));
  // Named by the caller, the reason reads as the system's error after the
  // file: "embossa: missing/capture100.webp: No such file or directory".
  Failure why;
  const char* const extensions[] = {".webp", ".path"};
  char names[2][kCaptureNameMax] = {};
  int number = 0;
  ASSERT_FALSE(claim_capture_names("missing", extensions, 2, names, &number, &why));
  EXPECT_EQ(printed(why, names[0]),
            "embossa: missing/capture100.webp: No such file or directory\n");
}

// A working directory the viewer may not write in. Root writes anywhere, so
// a child running as root gives up root for the user nobody first. The
// child exits with 0 when the overlay gave the system's reason and no file
// was made; its console line is matched by the caller.
static int capture_in_a_read_only_folder(ViewerState& viewer) {
  if (chmod(".", 0555) != 0) return 2;
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
  on_key(viewer, '\r', 0, 0);
  const std::string said =
      "Capture failed: capture100.jpeg: can't create the file: Permission denied";
  return std::string(viewer.message_text.data()) == said && !file_exists("capture100.jpeg") ? 0 : 1;
}

TEST_F(Capture, AReadOnlyFolderSaysWhyInTheOverlayAndOnTheConsole) {
  EXPECT_EXIT(std::_Exit(capture_in_a_read_only_folder(viewer)), ::testing::ExitedWithCode(0),
              "embossa: capture100\\.jpeg: can't create the file: Permission denied\n")
      << "status 1: the overlay did not say why; 2 and 3: the folder could not be made "
         "read-only";
  EXPECT_EQ(chmod(dir_.path.c_str(), 0700), 0);
  EXPECT_FALSE(file_exists("capture100.jpeg"));
}

// The desktop mode names a folder: the numbers are counted there, the
// name is the whole path, and the working directory gets nothing.
TEST_F(Capture, GoesIntoTheFolderGivenUnderItsWholePath) {
  const std::string folder = dir_.path + "/pictures";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  write_file(folder + "/capture100.png", bytes("keep"));
  write_file("capture101.png", bytes("keep"));  // taken here, free there
  const Captured captured = capture(kCapturePng, folder.c_str());
  EXPECT_TRUE(captured.written) << captured.reason;
  EXPECT_EQ(captured.number, 101);
  EXPECT_EQ(captured.name, folder + "/capture101.png");
  EXPECT_NE(read_file(folder + "/capture101.png").size(), 0u);
  EXPECT_EQ(read_file("capture101.png"), bytes("keep"));
  EXPECT_EQ(capture(kCapturePng, "").name, "capture100.png");  // empty: the working directory

  // A name that would not fit is refused rather than cut short.
  const std::string deep = "/" + std::string(PATH_MAX, 'x');
  const Captured refused = capture(kCapturePng, deep.c_str());
  EXPECT_FALSE(refused.written);
  EXPECT_EQ(refused.reason, "can't create the file: File name too long");

  snprintf(viewer.output_dir.data(), viewer.output_dir.size(), "%s", folder.c_str());
  on_key(viewer, '\r', 0, 0);
  viewer.output_dir[0] = '\0';
  EXPECT_EQ(overlay_text(), "Image Captured as " + folder + "/capture100.jpeg");
}

TEST_F(Capture, TwoViewersCapturingAtOnceGetDistinctNames) {
  constexpr int kEach = 25;
  int numbers_pipe[2];
  ASSERT_EQ(pipe(numbers_pipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(numbers_pipe[0]);
    for (int i = 0; i < kEach; ++i) {
      const Captured captured = capture();
      if (!captured.written ||
          write(numbers_pipe[1], &captured.number, sizeof captured.number) !=
              sizeof captured.number)
        _exit(1);
    }
    _exit(0);
  }
  close(numbers_pipe[1]);
  std::set<int> numbers;
  for (int i = 0; i < kEach; ++i) {
    const Captured captured = capture();
    numbers.insert(captured.number);
    EXPECT_TRUE(captured.written) << captured.reason;
  }
  int number = 0;
  while (read(numbers_pipe[0], &number, sizeof number) == sizeof number) numbers.insert(number);
  close(numbers_pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(numbers.size(), 2u * kEach);
  EXPECT_EQ(*numbers.begin(), 100);
  EXPECT_EQ(*numbers.rbegin(), 100 + 2 * kEach - 1);
}
