// Start-up without a window: the picture path, preparing the picture and its
// tables, releasing the buffers, and restoring the defaults.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "startup/startup.h"
#include "base/viewer_state.h"
#include "render/height_map.h"
#include "png_fixture.h"
#include "support/test_files.h"

namespace {

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    release_buffers();
    viewer = ViewerState{};
  }
  void TearDown() override {
    release_buffers();
    viewer = ViewerState{};
    remove_tree(dir_);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }

  // Reads the path as the program would with `input` on standard input.
  std::string path_from_console(const std::string& input) {
    const std::string file = path("stdin.txt");
    write_file(file, std::vector<std::uint8_t>(input.begin(), input.end()));
    EXPECT_NE(std::freopen(file.c_str(), "r", stdin), nullptr);
    char buffer[kPathMax + 1];
    ::testing::internal::CaptureStdout();
    read_picture_path(nullptr, buffer);
    prompt_ = ::testing::internal::GetCapturedStdout();
    return buffer;
  }

  std::string dir_;
  std::string prompt_;
};

TEST_F(Startup, PathFromTheCommandLineIsCutTo255Characters) {
  const std::string long_path(300, 'p');
  char buffer[kPathMax + 1];
  read_picture_path(long_path.c_str(), buffer);
  EXPECT_EQ(std::string(buffer), std::string(255, 'p'));
}

TEST_F(Startup, PathFromThePromptDropsOnlyTheNewline) {
  struct Case {
    std::string input, path;
  };
  const Case cases[] = {
      {"photo.jpg\n", "photo.jpg"},
      {"photo.jpg", "photo.jpg"},
      {" spaced name.jpg \n", " spaced name.jpg "},
      {"\n", ""},
      {"", ""},
      {std::string(300, 'q') + "\n", std::string(255, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(path_from_console(c.input), c.path);
    EXPECT_EQ(prompt_,
              "You didn't specify an image file. The source image must be in JPEG format.\n"
              "Please enter the filename: ");
  }
}

TEST_F(Startup, PreparesBuffersAndTablesForATruecolourPicture) {
  const int width = 5, height = 4;  // 15 bytes a row: padded to 16
  std::vector<std::uint8_t> rgb(width * height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
  const std::string file = path("small.jpg");
  ASSERT_TRUE(write_test_jpeg(file, rgb, width, height, 3, 95));
  ASSERT_EQ(prepare_image(file.c_str()), 0);
  EXPECT_EQ(viewer.image_width, width);
  EXPECT_EQ(viewer.image_height, height);
  EXPECT_EQ(viewer.row_stride, 16);
  ASSERT_NE(viewer.light_table, nullptr);
  EXPECT_EQ(viewer.light_table[256 * 512 + 256], 511);
  for (int i = 0; i < 16 * height; ++i) ASSERT_EQ(viewer.relief_image[i], 0) << i;
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = viewer.source_image + row * 16 + 3 * x;
      EXPECT_EQ(viewer.height_map[row * width + x], luminance(p[0], p[1], p[2]));
    }
}

TEST_F(Startup, PreparesAColourPng) {
  PngFixture f;
  f.width = 5;
  f.height = 4;
  f.interlaced = 1;
  f.samples = png_fixture_pattern(5, 4, 3, 8);
  const std::string file = path("small.png");
  write_file(file, encode_png_fixture(f));
  ASSERT_EQ(prepare_image(file.c_str()), 0);
  EXPECT_EQ(viewer.image_width, 5);
  EXPECT_EQ(viewer.image_height, 4);
  EXPECT_EQ(viewer.image_components, 3);
  ASSERT_NE(viewer.height_map, nullptr);
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 15; ++i)
      ASSERT_EQ(viewer.source_image[row * 16 + i], f.samples[(3 - row) * 15 + i]) << row;
}

// A PNG picture of the colour type, 4 x 4, as the generator encodes it.
static std::vector<std::uint8_t> png_of_type(int colour_type) {
  PngFixture f;
  f.width = 4;
  f.height = 4;
  f.colour_type = colour_type;
  f.samples = png_fixture_pattern(4, 4, png_fixture_channels(colour_type), 8);
  return encode_png_fixture(f);
}

TEST_F(Startup, RefusesPicturesItCannotShowWithTheirReport) {
  const std::string grey = path("grey.jpg"), cmyk = path("cmyk.jpg");
  ASSERT_TRUE(write_test_jpeg(grey, std::vector<std::uint8_t>(16, 90), 4, 4, 1, 90));
  ASSERT_TRUE(write_test_jpeg(cmyk, std::vector<std::uint8_t>(64, 90), 4, 4, 4, 90));
  const std::string grey_png = path("grey.png"), grey_alpha_png = path("grey-alpha.png");
  write_file(grey_png, png_of_type(kPngGrey));
  write_file(grey_alpha_png, png_of_type(kPngGreyAlpha));
  struct Case {
    std::string file, report;
  };
  const Case cases[] = {
      {path("missing.jpg"), "can't open " + path("missing.jpg") + "\n"},
      {grey, "Sorry embossa currently handles only truecolor images\n: "},
      {cmyk, "Sorry embossa currently handles only truecolor images\n: "},
      {grey_png, "Sorry embossa currently handles only truecolor images\n: "},
      {grey_alpha_png, "Sorry embossa currently handles only truecolor images\n: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prepare_image(c.file.c_str()), -1);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(report.substr(0, c.report.size()), c.report);
    release_buffers();
    viewer = ViewerState{};
  }
}

// The BMP reader says nothing of a file that is no BMP file and names the
// reason for a BMP file it refuses; a PNG file is the
// PNG reader's to report, a JPEG file the JPEG reader's; a file of none of
// the three is named before the JPEG reader's report, which stays as it was.
TEST_F(Startup, ReportsWhyNoReaderTakesAPicture) {
  std::vector<std::uint8_t> bmp7(70, 0);  // a header the BMP reader refuses: 7 bits
  const std::uint8_t header[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 7};
  std::copy(std::begin(header), std::end(header), bmp7.begin());
  write_file(path("deep.bmp"), bmp7);
  write_file(path("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
  write_file(path("empty.jpg"), {});
  const std::vector<std::uint8_t> png = png_of_type(kPngRgb);
  write_file(path("cut.png"), std::vector<std::uint8_t>(png.begin(), png.begin() + 40));
  write_file(path("cut.jpg"), {0xFF, 0xD8, 0xFF});
  const std::string tried = ": not a picture Embossa reads (tried BMP, PNG and JPEG)\n";
  struct Case {
    std::string file, report;
  };
  const Case cases[] = {
      {path("notes.txt"), path("notes.txt") + tried + "Not a JPEG file: starts with 0x68 0x65\n"},
      {path("deep.bmp"), path("deep.bmp") + ": BMP with 7 bits per pixel not supported\n" +
                             path("deep.bmp") + tried + "Not a JPEG file: starts with 0x42 0x4d\n"},
      {path("empty.jpg"), path("empty.jpg") + tried + "Empty input file\n"},
      {path("cut.png"),
       path("cut.png") + ": can't read the PNG picture: the file ends too early\n"},
      {path("cut.jpg"), "Premature end of JPEG file\nJPEG datastream contains no image\n"},
      {path("missing.png"), "can't open " + path("missing.png") + "\n"},
      {dir_, "Empty input file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prepare_image(c.file.c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
    EXPECT_EQ(viewer.source_image, nullptr);
    release_buffers();
    viewer = ViewerState{};
  }
}

TEST_F(Startup, ReleasingTwiceFreesOnce) {
  viewer.source_image = static_cast<std::uint8_t*>(std::malloc(16));
  viewer.light_table = static_cast<std::int32_t*>(std::malloc(16));
  release_buffers();
  EXPECT_EQ(viewer.source_image, nullptr);
  EXPECT_EQ(viewer.light_table, nullptr);
  release_buffers();
  EXPECT_EQ(viewer.relief_image, nullptr);
}

TEST(StartupDeathTest, InterruptEndsWithStatusZero) {
  EXPECT_EXIT(on_interrupt(SIGINT), ::testing::ExitedWithCode(0), "");
}

}  // namespace
