// embossa-render --map: the maps of a PNG sprite with alpha, read back as a
// game engine reads them, and -o DIR writing each input's maps side by side
// under their suffixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "imageio/png_io.h"
#include "support/render_run.h"
#include "support/scratch_folder.h"

namespace {

using Args = std::vector<std::string>;

constexpr int kSide = 40;
constexpr int kCentre = 20;

// A file's pixels as 8-bit RGBA, top row first, through libpng's simplified
// reading; its bit depth and whether it has alpha beside.
struct ReadBack {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0, wide = 0, alpha = 0, colour = 0;
  const std::uint8_t* at(int x, int y_from_bottom) const {
    return &rgba[4 * (static_cast<std::size_t>(height - 1 - y_from_bottom) * width + x)];
  }
};

ReadBack read_back(const std::string& path) {
  ReadBack back;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return back;
  back.wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  back.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  back.colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  image.format = PNG_FORMAT_RGBA;
  back.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, back.rgba.data(), 0, nullptr)) return back;
  back.width = image.width;
  back.height = image.height;
  return back;
}

// A round bump, brightest at its centre, on a sprite whose corners are
// transparent: a grey RGBA PNG file.
void write_bump_sprite(const std::string& path) {
  SampleImage sprite;
  sprite.width = sprite.height = kSide;
  sprite.channels = 4;
  sprite.bytes.reset(static_cast<std::uint8_t*>(std::malloc(sprite.row_bytes() * kSide)));
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double r = std::hypot(x - kCentre, y - kCentre);
      const std::uint8_t grey = static_cast<std::uint8_t>(std::max(0.0, 200 - 14 * r));
      std::uint8_t* p = sprite.row(y) + 4 * x;
      p[0] = p[1] = p[2] = grey;
      p[3] = r < 18 ? 255 : 0;
    }
  ASSERT_TRUE(write_png_samples(path.c_str(), sprite, nullptr));
}

class MapsCli : public ScratchFolder {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScratchFolder::SetUp());
    ASSERT_NO_FATAL_FAILURE(write_bump_sprite(path("bump.png")));
  }
};

// The normal map faces left on the bump's left slope, right on its right,
// up on its upper slope with --normal-y up and down with down; the sprite's
// alpha is kept in every map.
TEST_F(MapsCli, NormalMapFacesAwayFromTheBump) {
  for (const char* y : {"up", "down"}) {
    SCOPED_TRACE(y);
    const RenderRun run =
        run_render({"--map", "normal", "--normal-y", y, path("bump.png"), path("n.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    const ReadBack n = read_back(path("n.png"));
    ASSERT_EQ(n.width, kSide);
    EXPECT_TRUE(n.alpha && n.colour && !n.wide);
    const int upper_green = n.at(kCentre, kCentre + 6)[1];
    EXPECT_LT(n.at(kCentre - 6, kCentre)[0], 128);  // left slope faces left
    EXPECT_GT(n.at(kCentre + 6, kCentre)[0], 128);  // right slope faces right
    if (std::string(y) == "up")
      EXPECT_GT(upper_green, 128);
    else
      EXPECT_LT(upper_green, 128);
    EXPECT_EQ(n.at(0, 0)[3], 0);
    EXPECT_EQ(n.at(kCentre, kCentre)[3], 255);
  }
  for (const char* kind : {"height", "ao"}) {
    SCOPED_TRACE(kind);
    const RenderRun run = run_render({"--map", kind, path("bump.png"), path("m.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    const ReadBack m = read_back(path("m.png"));
    EXPECT_TRUE(m.alpha && !m.colour);
    EXPECT_EQ(m.at(0, 0)[3], 0);
    EXPECT_EQ(m.at(kCentre, kCentre)[3], 255);
  }
}

// The height map is the luminance, 8-bit, or 16-bit once smoothed.
TEST_F(MapsCli, HeightMapIsWideOnlyWhenSmoothed) {
  ASSERT_EQ(run_render({"--map", "height", path("bump.png"), path("h.png")}).status, 0);
  ASSERT_EQ(run_render({"--map", "height", "--normal-blur", "1.5", path("bump.png"),
                        path("hb.png")}).status, 0);
  const ReadBack plain = read_back(path("h.png")), smooth = read_back(path("hb.png"));
  EXPECT_FALSE(plain.wide);
  EXPECT_TRUE(smooth.wide);
  EXPECT_EQ(plain.at(kCentre, kCentre)[0], 200);
  EXPECT_EQ(plain.at(kCentre + 5, kCentre)[0], 130);
}

// -o DIR over two inputs: NAME_n.png, NAME_h.png and NAME_ao.png each, or
// the suffixes given; a bad map name, several maps into one OUTPUT and a
// map in another format are refused before any work.
TEST_F(MapsCli, BatchNamesEachMapAfterItsInput) {
  std::filesystem::copy_file(path("bump.png"), path("other.png"));
  const RenderRun run = run_render({"--map", "normal,height", "--map", "ao", "-j", "2", "-o",
                                    path("out"), path("bump.png"), path("other.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path("out")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {"bump_ao.png", "bump_h.png", "bump_n.png",
                                             "other_ao.png", "other_h.png", "other_n.png"};
  EXPECT_EQ(names, expected);
  ASSERT_EQ(run_render({"--map", "normal", path("bump.png"), path("single.png")}).status, 0);
  EXPECT_EQ(read_back(path("out/bump_n.png")).rgba, read_back(path("single.png")).rgba);

  ASSERT_EQ(run_render({"--map", "ao,normal", "--map-suffixes", "-normal,-height,-occlusion",
                        "-o", path("renamed"), path("bump.png")}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(path("renamed/bump-normal.png")));
  EXPECT_TRUE(std::filesystem::exists(path("renamed/bump-occlusion.png")));
  EXPECT_FALSE(std::filesystem::exists(path("renamed/bump-height.png")));

  struct Refused {
    Args args;
    const char* says;
  };
  const Refused refused[] = {
      {{"--map", "bump", path("bump.png"), path("x.png")},
       "--map takes normal, height or ao, or several joined by commas, not 'bump'"},
      {{"--map", "normal,ao", path("bump.png"), path("x.png")},
       "--map writes one map to OUTPUT; give several only with -o DIR"},
      {{"--map", "normal", path("bump.png"), path("x.jpg")}, "a map is a PNG file"},
      {{"--map", "ao", "--format", "jpg", "-o", path("jpegs"), path("bump.png")},
       "--format can only be png with --map"},
      {{"--map-suffixes", "_n,_h", "-o", path("x"), path("bump.png")},
       "--map-suffixes takes three suffixes"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.says);
    const RenderRun bad = run_render(r.args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find(r.says), std::string::npos) << bad.err;
  }
  EXPECT_FALSE(std::filesystem::exists(path("x.png")));
  EXPECT_FALSE(std::filesystem::exists(path("jpegs")));
}

}  // namespace
