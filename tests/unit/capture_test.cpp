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

#include "base/rgb_image.h"
#include "base/viewer_state.h"
#include "imageio/capture.h"
#include "imageio/jpeg_io.h"
#include "support/temp_workdir.h"
#include "support/test_files.h"
#include "support/toolkit_recorder.h"
#include "ui/keys.h"

namespace {

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_recorder();
    ASSERT_EQ(enter_temp_workdir(dir_), 0);
    set_picture(5, 4);
  }
  void TearDown() override {
    std::free(viewer.relief_image);
    viewer.relief_image = nullptr;
    leave_temp_workdir(dir_);
  }
  // A relief of the given size with a smooth ramp, so a decoded capture can be
  // told from a black one.
  static void set_picture(int width, int height) {
    std::free(viewer.relief_image);
    viewer.image_width = width;
    viewer.image_height = height;
    viewer.row_stride = rgb_row_stride(width);
    viewer.relief_image =
        static_cast<std::uint8_t*>(std::calloc(static_cast<size_t>(viewer.row_stride) * height, 1));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 3 * width; ++x)
        viewer.relief_image[y * viewer.row_stride + x] = static_cast<std::uint8_t>(40 + 10 * y);
  }
  TempWorkdir dir_;
};

std::string overlay_text() { return viewer.message_text.data(); }

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

int capture(int* written = nullptr) {
  int ignored = 0;
  return capture_image(written ? written : &ignored);
}

}  // namespace

TEST_F(Capture, TakesTheFirstFreeNumberPerExtension) {
  struct Case {
    std::vector<std::string> present;
    int format;
    int number;
  };
  const Case cases[] = {
      {{}, kCaptureJpeg, 100},
      {{"capture100.jpeg", "capture101.jpeg", "capture102.jpeg"}, kCaptureJpeg, 103},
      {{"capture100.jpeg", "capture102.jpeg"}, kCaptureJpeg, 101},
      {{"capture100.jpeg"}, kCaptureBmp, 100},
      {{"capture100.bmp", "capture101.bmp"}, kCaptureJpeg, 100},
      {{"capture100.bmp", "capture101.jpeg"}, kCaptureBmp, 101},
      {{}, kCapturePng, 100},
      {{"capture100.jpeg", "capture100.bmp", "capture101.bmp"}, kCapturePng, 100},
      {{"capture100.png", "capture102.png", "capture101.jpeg"}, kCapturePng, 101},
      {{"capture100.png", "capture101.png"}, kCaptureBmp, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.present.size()) + " present, format " +
                 std::to_string(c.format));
    TempWorkdir dir;
    ASSERT_EQ(enter_temp_workdir(dir), 0);
    for (const std::string& name : c.present) write_file(name, bytes("keep"));
    viewer.capture_format = c.format;
    EXPECT_EQ(capture(), c.number);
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
    viewer.capture_format = c.format;
    int written = 0;
    EXPECT_EQ(capture(&written), 1000);
    EXPECT_EQ(written, 1);
    EXPECT_NE(read_file(std::string("capture1000") + c.extension).size(), 0u);
    EXPECT_TRUE(read_file(std::string("capture999") + c.extension).empty());
    leave_temp_workdir(dir);
  }
}

TEST_F(Capture, NeverReplacesAnExistingFileEvenAnUnreadableOne) {
  write_file("capture100.jpeg", bytes("precious"));
  ASSERT_EQ(chmod("capture100.jpeg", 0), 0);
  EXPECT_EQ(capture(), 101);
  ASSERT_EQ(chmod("capture100.jpeg", 0600), 0);
  EXPECT_EQ(read_file("capture100.jpeg"), bytes("precious"));
}

TEST_F(Capture, DoesNotWriteThroughADanglingLink) {
  ASSERT_EQ(symlink("elsewhere.jpeg", "capture100.jpeg"), 0);
  EXPECT_EQ(capture(), 101);
  EXPECT_FALSE(file_exists("elsewhere.jpeg"));
}

TEST_F(Capture, WritesTheReliefAtThePictureSize) {
  viewer.window_width = 640;  // the window's size does not matter
  viewer.window_height = 480;
  int written = 0;
  ASSERT_EQ(capture(&written), 100);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(capture(&written), 101);
  EXPECT_EQ(read_file("capture100.jpeg"), read_file("capture101.jpeg"));

  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0, components = 0;
  ASSERT_EQ(load_jpeg("capture100.jpeg", &pixels, &width, &height, &components), 1);
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 4);
  EXPECT_EQ(components, 3);
  // Rows come back bottom first, as they were written; JPEG is lossy.
  for (int y = 0; y < height; ++y) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(pixels[y * viewer.row_stride], 40 + 10 * y, 4);
  }
  std::free(pixels);
}

TEST_F(Capture, FailedWriteIsAnnouncedAsFailedAndLeavesNoFile) {
  set_picture(65501, 1);  // wider than a JPEG file can be
  int written = 1;
  EXPECT_EQ(capture(&written), 100);
  EXPECT_EQ(written, 0);
  EXPECT_FALSE(file_exists("capture100.jpeg"));

  on_key('\r', 0, 0);  // the viewer goes on and says what happened
  EXPECT_EQ(overlay_text(), "Capture failed: capture100.jpeg");
  EXPECT_FALSE(file_exists("capture100.jpeg"));

  set_picture(5, 4);
  on_key('\r', 0, 0);
  EXPECT_EQ(overlay_text(), "Image Captured as capture100.jpeg");
}

// A disk that fills up part-way through a PNG capture: the file size limit
// makes the writes fail. Run in a child so the limit binds nothing else; the
// child exits with 0 when the overlay announced the failure and no file was
// left.
static int capture_png_on_a_full_disk() {
  limit_file_size(4096);
  on_key('\r', 0, 0);
  const bool said = overlay_text() == "Capture failed: capture100.png";
  return said && !file_exists("capture100.png") ? 0 : 1;
}

TEST_F(Capture, PngCaptureOnAFullDiskIsAnnouncedAsFailedAndLeavesNoFile) {
  set_picture(256, 256);
  const std::vector<std::uint8_t> noise = noise_bytes(rgb_image_bytes(256, 256), 99);
  std::copy(noise.begin(), noise.end(), viewer.relief_image);
  viewer.capture_format = kCapturePng;
  EXPECT_EXIT(std::_Exit(capture_png_on_a_full_disk()), ::testing::ExitedWithCode(0), "")
      << "announced as captured, or a partial file left";
  EXPECT_FALSE(file_exists("capture100.png"));
}

TEST_F(Capture, StopsSearchingWhenNoNameCanBeCreated) {
  ASSERT_EQ(rmdir(dir_.path.c_str()), 0);  // the working directory is gone
  int written = 1;
  EXPECT_EQ(capture(&written), 100);
  EXPECT_EQ(written, 0);
  on_key('\r', 0, 0);
  EXPECT_EQ(overlay_text(), "Capture failed: capture100.jpeg");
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
      int written = 0;
      const int number = capture_image(&written);
      if (!written || write(numbers_pipe[1], &number, sizeof number) != sizeof number) _exit(1);
    }
    _exit(0);
  }
  close(numbers_pipe[1]);
  std::set<int> numbers;
  for (int i = 0; i < kEach; ++i) {
    int written = 0;
    numbers.insert(capture_image(&written));
    EXPECT_EQ(written, 1);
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
