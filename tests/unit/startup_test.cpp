// Start-up without a window: the picture path, preparing the picture and its
// tables without a word, and starting it with what the console is told.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "startup/prepare.h"
#include "startup/startup.h"
#include "render/height_map.h"
#include "png_fixture.h"
#include "support/expected_texts.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

namespace {

class Startup : public ScratchFolder {
 protected:

  // Prepares file at full size, checking that nothing is printed; said_ is
  // what the programs would print for the reasons.
  bool prepare(const std::string& file) {
    Failure why;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool prepared = prepare_picture(file.c_str(), PictureOptions{}, &picture_, &why);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    said_ = printed(why, file);
    return prepared;
  }

  // Starts file at full size as the programs do; err_ is what went to
  // standard error.
  int start(const std::string& file) {
    ::testing::internal::CaptureStderr();
    const int result =
        start_picture("embossa", file.c_str(), PictureOptions{}, stdout, &picture_, &relief_,
                      &cursor_);
    err_ = ::testing::internal::GetCapturedStderr();
    return result;
  }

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

  std::string prompt_;
  PreparedPicture picture_;
  Picture relief_;
  int cursor_ = 0;
  std::string said_, err_;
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
    EXPECT_EQ(prompt_, kPathPrompt);
  }
}

TEST_F(Startup, PreparesBuffersAndTablesForATruecolourPicture) {
  const int width = 5, height = 4;  // 15 bytes a row: padded to 16
  std::vector<std::uint8_t> rgb(width * height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
  const std::string file = path("small.jpg");
  ASSERT_TRUE(write_test_jpeg(file, rgb, width, height, 3, 95));
  // Preparing builds the tables and leaves the palette to the caller.
  ASSERT_TRUE(prepare(file)) << said_;
  EXPECT_EQ(said_, "");
  EXPECT_EQ(picture_.palette, Palette{});
  // Starting takes a black relief of the picture's size and the first palette.
  ASSERT_EQ(start(file), 0) << err_;
  EXPECT_EQ(cursor_, 1);
  EXPECT_NE(picture_.palette, Palette{});
  const Picture& source = picture_.source;
  EXPECT_EQ(source.width, width);
  EXPECT_EQ(source.height, height);
  EXPECT_EQ(source.components, 3);
  EXPECT_EQ(source.row_bytes(), 16);
  EXPECT_EQ(picture_.shrink_factor, 1);
  EXPECT_EQ(picture_.full_width, width);
  EXPECT_EQ(picture_.full_height, height);
  ASSERT_NE(picture_.light_table.entries, nullptr);
  EXPECT_EQ(picture_.light_table.entries[256 * 512 + 256], 511);
  EXPECT_EQ(relief_.width, width);
  EXPECT_EQ(relief_.height, height);
  EXPECT_EQ(relief_.components, 3);
  ASSERT_EQ(relief_.size_bytes(), 16u * height);
  for (int i = 0; i < 16 * height; ++i) ASSERT_EQ(relief_.pixels[i], 0) << i;
  ASSERT_NE(picture_.heights.heights, nullptr);
  EXPECT_EQ(picture_.heights.width, width);
  EXPECT_EQ(picture_.heights.height, height);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = source.row(row) + 3 * x;
      EXPECT_EQ(picture_.heights.heights[row * width + x], luminance(p[0], p[1], p[2]));
    }
  // The scene the renderer is handed is this picture's.
  const ReliefScene scene = relief_scene(picture_);
  EXPECT_EQ(scene.source, source.pixels.get());
  EXPECT_EQ(scene.heights, picture_.heights.heights.get());
  EXPECT_EQ(scene.light_table, picture_.light_table.entries.get());
  EXPECT_EQ(scene.palette, picture_.palette.data());
  EXPECT_EQ(scene.width, width);
  EXPECT_EQ(scene.height, height);
}

TEST_F(Startup, PreparesAColourPng) {
  PngFixture f;
  f.width = 5;
  f.height = 4;
  f.interlaced = 1;
  f.samples = png_fixture_pattern(5, 4, 3, 8);
  const std::string file = path("small.png");
  write_file(file, encode_png_fixture(f));
  ASSERT_TRUE(prepare(file)) << said_;
  EXPECT_EQ(picture_.source.width, 5);
  EXPECT_EQ(picture_.source.height, 4);
  EXPECT_EQ(picture_.source.components, 3);
  ASSERT_NE(picture_.heights.heights, nullptr);
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 15; ++i)
      ASSERT_EQ(picture_.source.row(row)[i], f.samples[(3 - row) * 15 + i]) << row;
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
      {grey, kTruecolorRefusal},
      {cmyk, kTruecolorRefusal},
      {grey_png, kTruecolorRefusal},
      {grey_alpha_png, kTruecolorRefusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_FALSE(prepare(c.file));
    EXPECT_EQ(said_.substr(0, c.report.size()), c.report);
    EXPECT_TRUE(picture_.source.empty());
    EXPECT_EQ(start(c.file), -1);
    EXPECT_EQ(err_.substr(0, c.report.size()), c.report);
    EXPECT_TRUE(picture_.source.empty());
    EXPECT_TRUE(relief_.empty());
  }
  // No call failed, so perror's form ends with no leftover errno.
  EXPECT_FALSE(prepare(cmyk));
  EXPECT_EQ(said_, std::string(kTruecolorRefusal) + "Success\n");
}

// The BMP reader says nothing of a file that is no BMP file and names the
// reason for a BMP file it refuses; a PNG file is the
// PNG reader's to report, a JPEG file the JPEG reader's; a file of none of
// the three is named before the JPEG reader's report, which stays as it was.
// Reasons of Embossa's own come as "PROGRAM: PATH: reason"; the JPEG
// library's messages and "can't open" lines as they always stood.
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
  const auto own = [](const std::string& file) { return "embossa: " + file; };
  struct Case {
    std::string file, report;
  };
  const Case cases[] = {
      {path("notes.txt"),
       own(path("notes.txt")) + tried + "Not a JPEG file: starts with 0x68 0x65\n"},
      {path("deep.bmp"), own(path("deep.bmp")) + ": BMP with 7 bits per pixel not supported\n" +
                             own(path("deep.bmp")) + tried +
                             "Not a JPEG file: starts with 0x42 0x4d\n"},
      {path("empty.jpg"), own(path("empty.jpg")) + tried + "Empty input file\n"},
      {path("cut.png"),
       own(path("cut.png")) + ": can't read the PNG picture: the file ends too early\n"},
      {path("cut.jpg"), "Premature end of JPEG file\nJPEG datastream contains no image\n"},
      {path("missing.png"), "can't open " + path("missing.png") + "\n"},
      {dir_, "Empty input file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_FALSE(prepare(c.file));
    EXPECT_EQ(said_, c.report);
    EXPECT_TRUE(picture_.source.empty());
    EXPECT_EQ(start(c.file), -1);
    EXPECT_EQ(err_, c.report);
    EXPECT_TRUE(picture_.source.empty());
    EXPECT_TRUE(relief_.empty());
  }
}

}  // namespace
