// The window's icon property, from an icon theme folder made of fixture
// files: every readable colour size in order, alpha kept, the rest left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "png_fixture.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "viewer/window_icon.h"

using WindowIcon = ScratchFolder;

// A size folder of the theme with its apps/ folder, holding bytes as the icon.
static bool put_icon(const std::string& theme, const std::string& size,
                     const std::vector<std::uint8_t>& bytes) {
  const std::string folder = theme + "/" + size;
  return mkdir(folder.c_str(), 0755) == 0 && mkdir((folder + "/apps").c_str(), 0755) == 0 &&
         write_file(folder + "/apps/embossa.png", bytes);
}

static PngFixture square(int side, int colour_type, std::vector<std::uint16_t> samples) {
  PngFixture f;
  f.width = f.height = side;
  f.colour_type = colour_type;
  f.samples = std::move(samples);
  return f;
}

TEST_F(WindowIcon, HoldsEveryReadableSizeSmallestFirst) {
  const std::string theme = path("hicolor");
  ASSERT_EQ(mkdir(theme.c_str(), 0755), 0);
  // 2 x 2 RGBA, top row first: red opaque, green half, blue clear, white.
  const std::vector<std::uint8_t> rgba = encode_png_fixture(square(
      2, kPngRgba, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255}));
  const std::vector<std::uint8_t> rgb = encode_png_fixture(
      square(3, kPngRgb, std::vector<std::uint16_t>(27, 7)));
  ASSERT_TRUE(put_icon(theme, "3x3", rgb));
  ASSERT_TRUE(put_icon(theme, "2x2", rgba));
  ASSERT_TRUE(put_icon(theme, "4x4", std::vector<std::uint8_t>(rgb.begin(), rgb.begin() + 40)));
  ASSERT_TRUE(put_icon(theme, "5x5", encode_png_fixture(square(5, kPngGrey,
                                                        std::vector<std::uint16_t>(25, 9)))));
  ASSERT_EQ(mkdir(path("hicolor/scalable").c_str(), 0755), 0);  // no PNG in it

  std::vector<unsigned long> expected = {2, 2, 0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF,
                                         3, 3};
  expected.insert(expected.end(), 9, 0xFF070707);  // no alpha in the file: opaque
  EXPECT_EQ(icon_property(theme.c_str()), expected);
  EXPECT_TRUE(icon_property(path("nowhere").c_str()).empty());
}
