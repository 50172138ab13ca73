// Captures from the real window: the relief last drawn, under the first free
// numbered name, in the format and quality chosen in the menu.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "base/rgb_image.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"

using Capture = E2eTest;

// Main menu entries and those of the output-format submenus, counted from 0.
constexpr int kCaptureEntry = 3;
constexpr int kOutputFormatEntry = 9;
constexpr int kQualityEntry = 0;        // while captures are JPEG
constexpr int kChangeToBmpEntry = 1;    // while captures are JPEG
constexpr int kChangeToPngEntry = 2;    // while captures are JPEG
constexpr int kChangeToJpegEntry = 0;   // while captures are BMP or PNG
constexpr int kDecreaseQualityEntry = 1;

// The start of an uncompressed 24-bit BMP file's headers, up to the
// compression field.
static std::string bmp_header_start(int width, int height) {
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(rgb_image_bytes(width, height));
  const std::uint32_t fields[][2] = {{size, 4}, {0, 4}, {54, 4}, {40, 4},
                                     {static_cast<std::uint32_t>(width), 4},
                                     {static_cast<std::uint32_t>(height), 4},
                                     {1, 2}, {24, 2}, {0, 4}};
  std::string bytes = "BM";
  for (const auto& field : fields)
    for (std::uint32_t i = 0; i < field[1]; ++i) bytes += static_cast<char>(field[0] >> (8 * i));
  return bytes;
}

TEST_F(Capture, KeyAndMenuWriteTheReliefUnderNumberedNames) {
  ASSERT_TRUE(open_sample());
  ScreenPicture relief;
  ASSERT_TRUE(press_and_expect(300, 200, {}, &relief));
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(wait_for_picture(viewer_.window, sample_));

  const std::string at_90 = jpeg_bytes(dir_, relief, 90);
  ASSERT_FALSE(at_90.empty());
  ASSERT_TRUE(press_key(viewer_, "Return"));
  EXPECT_TRUE(wait_for_file(path("capture100.jpeg"), at_90));
  ASSERT_TRUE(choose_from_menu(viewer_.window, {kCaptureEntry}));
  EXPECT_TRUE(wait_for_file(path("capture101.jpeg"), at_90));

  ASSERT_TRUE(choose_from_menu(viewer_.window, {kOutputFormatEntry, kChangeToBmpEntry}));
  ASSERT_TRUE(press_key(viewer_, "Return"));
  // BMP captures are counted apart from JPEG ones.
  const std::string bmp_path = path("capture100.bmp");
  const std::string header = bmp_header_start(relief.width, relief.height);
  ASSERT_TRUE(wait_for_file_size(bmp_path, 54 + rgb_image_bytes(relief.width, relief.height)));
  EXPECT_EQ(read_string(bmp_path).substr(0, header.size()), header);
  ScreenPicture written;
  ASSERT_TRUE(read_bmp_picture(bmp_path, &written));
  EXPECT_TRUE(pictures_equal(written, relief));

  ASSERT_TRUE(choose_from_menu(viewer_.window, {kOutputFormatEntry, kChangeToJpegEntry}));
  ASSERT_TRUE(
      choose_from_menu(viewer_.window, {kOutputFormatEntry, kQualityEntry, kDecreaseQualityEntry}));
  ASSERT_TRUE(press_key(viewer_, "Return"));
  EXPECT_TRUE(wait_for_file(path("capture102.jpeg"), jpeg_bytes(dir_, relief, 80)));
}

TEST_F(Capture, FailureIsShownAndTheViewerGoesOn) {
  // The viewer works in a directory of its own, which goes away under it.
  const std::string work = path("work");
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  ASSERT_TRUE(write_string(work + "/sample.jpg", read_string(path("sample.jpg"))));
  ASSERT_EQ(symlink(EMBOSSA_SOURCE_DIR "/palette", (work + "/palette").c_str()), 0);
  ASSERT_TRUE(open_viewer(work, {"sample.jpg"}, "", "sample.jpg - Embossa", sample_.width,
                          sample_.height, &viewer_));
  ASSERT_TRUE(wait_for_picture(viewer_.window, sample_));
  const int w = sample_.width, h = sample_.height;

  // The acknowledgement of a capture that worked, for comparison.
  ASSERT_TRUE(press_key(viewer_, "Return"));
  ASSERT_TRUE(wait_for_difference(viewer_.window, sample_, 0, h - 60, w / 2, h));
  ScreenPicture captured;
  ASSERT_TRUE(stable_screenshot(viewer_.window, &captured));
  ASSERT_TRUE(file_exists(work + "/capture100.jpeg"));
  ASSERT_TRUE(wait_for_picture(viewer_.window, sample_));

  remove_tree(work);
  ASSERT_TRUE(press_key(viewer_, "Return"));
  ASSERT_TRUE(wait_for_difference(viewer_.window, sample_, 0, h - 60, w / 2, h));
  ScreenPicture failed;
  ASSERT_TRUE(stable_screenshot(viewer_.window, &failed));
  EXPECT_GT(count_differences(captured, failed, 0, h - 60, w / 2, h), 0)
      << "a failed capture is acknowledged like one that worked";
  // The console keeps the reason once the overlay has gone.
  EXPECT_NE(child_stderr(viewer_.process)
                .find("embossa: capture100.jpeg: can't create the file: No such file or "
                      "directory\n"),
            std::string::npos)
      << child_stderr(viewer_.process);

  ASSERT_TRUE(wait_for_picture(viewer_.window, sample_));
  ScreenPicture relief;
  EXPECT_TRUE(press_and_expect(400, 300, {}, &relief)) << "the viewer does not go on";
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(press_key(viewer_, "Escape"));
  ASSERT_TRUE(wait_for_exit(&viewer_.process, kWaitSeconds));
  EXPECT_TRUE(WIFEXITED(viewer_.process.status) && WEXITSTATUS(viewer_.process.status) == 0)
      << describe_status(viewer_.process.status);
}

// PNG is lossless: the capture holds exactly the relief the window showed.
TEST_F(Capture, PngCapturesHoldTheReliefExactly) {
  ASSERT_TRUE(open_sample());
  ScreenPicture relief;
  ASSERT_TRUE(press_and_expect(250, 350, {}, &relief));
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(wait_for_picture(viewer_.window, sample_));

  ASSERT_TRUE(choose_from_menu(viewer_.window, {kOutputFormatEntry, kChangeToPngEntry}));
  ASSERT_TRUE(write_string(path("capture100.png"), "keep"));
  ASSERT_TRUE(press_key(viewer_, "Return"));
  const std::string expected = png_bytes(dir_, relief);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(wait_for_file(path("capture101.png"), expected));
  ScreenPicture written;
  ASSERT_TRUE(decode_png_picture(path("capture101.png"), &written));
  EXPECT_TRUE(pictures_equal(written, relief));
  EXPECT_EQ(read_string(path("capture100.png")), "keep");

  // JPEG captures are numbered apart, and the format menu leads back.
  ASSERT_TRUE(choose_from_menu(viewer_.window, {kOutputFormatEntry, kChangeToJpegEntry}));
  ASSERT_TRUE(press_key(viewer_, "Return"));
  EXPECT_TRUE(wait_for_file(path("capture100.jpeg"), jpeg_bytes(dir_, relief, 90)));
}
