// Photos as cameras make them: larger than the screen, which the viewer
// shrinks to fit exactly as embossa-render --fit does, and turned on their
// side with an EXIF orientation, which both programs show upright.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "support/exif_jpeg.h"

using Photos = E2eTest;

static const std::string kFitScreen =
    std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);

// Smooth slopes with a coarse checkerboard of steps, so that every shrink
// and every relief has something to show.
static ScreenPicture photo_like(int width, int height) {
  ScreenPicture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.reserve(static_cast<size_t>(3) * width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int step = ((x / 90 + y / 70) % 2) * 60;
      picture.rgb.push_back(static_cast<std::uint8_t>(x * 150 / width + step));
      picture.rgb.push_back(static_cast<std::uint8_t>(y * 170 / height + step / 2));
      picture.rgb.push_back(static_cast<std::uint8_t>((x + y) % 97 + 40));
    }
  return picture;
}

static bool write_picture(const std::string& path, const ScreenPicture& picture) {
  const Picture image = rgb_image_from_picture(picture);
  const bool bmp = path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0;
  return bmp ? write_bmp(path.c_str(), image, nullptr)
             : write_jpeg(path.c_str(), image, 92, nullptr);
}

TEST_F(Photos, PictureLargerThanTheScreenOpensAsRenderFitDrawsIt) {
  struct Case {
    const char* name;
    int width, height;              // as stored
    int factor, shown_width, shown_height;
  };
  const Case cases[] = {
      {"camera.jpg", 3000, 2000, 2, 1500, 1000},  // halved while decoding
      {"panorama.jpg", 4000, 600, 3, 1334, 200},  // thirds averaged
      {"tall.bmp", 1000, 3000, 3, 334, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write_picture(path(c.name), photo_like(c.width, c.height)));
    ScreenPicture fitted;
    ASSERT_TRUE(render({"--fit", kFitScreen, "--source"}, &fitted, c.name));
    ASSERT_EQ(fitted.width, c.shown_width);
    ASSERT_EQ(fitted.height, c.shown_height);

    const std::string title = std::string(c.name) + " - Embossa";
    ASSERT_TRUE(open_viewer(dir_, {c.name}, "", title, c.shown_width, c.shown_height, &viewer_));
    EXPECT_TRUE(wait_for_picture(viewer_.window, fitted));
    EXPECT_EQ(child_stdout(viewer_.process),
              std::string(c.name) + ": " + std::to_string(c.width) + " x " +
                  std::to_string(c.height) + " shown at 1/" + std::to_string(c.factor) + ", " +
                  std::to_string(c.shown_width) + " x " + std::to_string(c.shown_height) + "\n");
    EXPECT_EQ(child_stderr(viewer_.process), "");

    // The relief is of the picture as shown, and so is a capture of it.
    const int x = c.shown_width / 3, y = c.shown_height / 3;
    ScreenPicture relief;
    ASSERT_TRUE(render({"--fit", kFitScreen, "--light",
                        std::to_string(x) + "," + std::to_string(c.shown_height - y)},
                       &relief, c.name));
    ASSERT_FALSE(is_all_black(relief));
    ASSERT_TRUE(press_left(viewer_, x, y));
    EXPECT_TRUE(wait_for_picture(viewer_.window, relief));
    ASSERT_TRUE(release_left(viewer_));
    ASSERT_TRUE(press_key(viewer_, "Return"));
    EXPECT_TRUE(wait_for_file(path("capture100.jpeg"), jpeg_bytes(dir_, relief, 90)));
    close_viewer(&viewer_);
    std::remove(path("capture100.jpeg").c_str());
  }
}

// The stored picture turned upright by the test's own reckoning: 6 is a
// quarter turn clockwise, 8 a quarter turn counter-clockwise, 3 half a turn.
static ScreenPicture turned_upright(const ScreenPicture& stored, int orientation) {
  const bool quarter = orientation == 6 || orientation == 8;
  ScreenPicture upright;
  upright.width = quarter ? stored.height : stored.width;
  upright.height = quarter ? stored.width : stored.height;
  for (int v = 0; v < upright.height; ++v)
    for (int u = 0; u < upright.width; ++u) {
      int x = u, y = v;
      if (orientation == 6) x = v, y = stored.height - 1 - u;
      if (orientation == 8) x = stored.width - 1 - v, y = u;
      if (orientation == 3) x = stored.width - 1 - u, y = stored.height - 1 - v;
      const size_t from = (static_cast<size_t>(y) * stored.width + x) * 3;
      upright.rgb.insert(upright.rgb.end(), &stored.rgb[from], &stored.rgb[from] + 3);
    }
  return upright;
}

TEST_F(Photos, PhoneHeldUprightShowsUpright) {
  const int width = 320, height = 200;  // as the sensor stores it
  for (int orientation : {6, 8, 3}) {
    SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
    const ScreenPicture sensor = photo_like(width, height);
    ASSERT_TRUE(write_exif_jpeg(path("phone.jpg"), sensor.rgb, width, height, orientation));
    ScreenPicture stored;
    ASSERT_TRUE(render({"--keep-orientation", "--source"}, &stored, "phone.jpg"));
    const ScreenPicture upright = turned_upright(stored, orientation);

    ASSERT_TRUE(open_viewer(dir_, {"phone.jpg"}, "", "phone.jpg - Embossa", upright.width,
                            upright.height, &viewer_));
    EXPECT_TRUE(wait_for_picture(viewer_.window, upright));
    EXPECT_EQ(child_stdout(viewer_.process), "");
    close_viewer(&viewer_);

    ScreenPicture rendered;
    ASSERT_TRUE(render({"--source"}, &rendered, "phone.jpg"));
    EXPECT_TRUE(pictures_equal(rendered, upright));
  }
}
