// Zoom and pan as a user does them, on photos larger than the screen (a
// 24-megapixel camera's among them): End shows the full-size picture around
// the pointer, a drag there lights the full-size relief exactly as
// embossa-render does, a capture holds the whole full-size relief, the
// arrows and the wheel move and zoom the view inside the picture, and Home
// goes back to the view it opened with; a recording there holds the
// window's view.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "e2e_menus.h"
#include "imageio/jpeg_io.h"
#include "support/webp_frames.h"

namespace {

constexpr int kOutputFormatEntry = 9;  // in the main menu

// A photo and how the 1600 x 1200 screen shows it when it opens: shrunk by
// shrink, to shown_width x shown_height.
struct Photo {
  const char* name;
  int width, height;
  int shrink;
  int shown_width, shown_height;
};

void PrintTo(const Photo& photo, std::ostream* out) { *out << photo.name; }

// Slopes and steps everywhere, so that any misplaced pixel shows.
ScreenPicture textured(int width, int height) {
  ScreenPicture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int step = ((x / 37 + y / 29) % 2) * 50;
      picture.rgb.push_back(static_cast<std::uint8_t>(x * 140 / width + step));
      picture.rgb.push_back(static_cast<std::uint8_t>(y * 160 / height + (x * 7 + y * 3) % 31));
      picture.rgb.push_back(static_cast<std::uint8_t>((x ^ y) % 89 + 60));
    }
  return picture;
}

// The part of a picture a width x height window shows with the picture's
// pixel (x0, y0), counted from its bottom-left, at the window's
// bottom-left, each pixel magnified m times.
ScreenPicture view_of(const ScreenPicture& full, int width, int height, int x0, int y0, int m) {
  ScreenPicture view;
  view.width = width;
  view.height = height;
  for (int row = 0; row < height; ++row) {
    const int from_bottom = y0 + (height - 1 - row) / m;
    const int source_row = full.height - 1 - from_bottom;
    for (int column = 0; column < width; ++column) {
      const std::size_t at = (static_cast<std::size_t>(source_row) * full.width + x0 + column / m) * 3;
      view.rgb.insert(view.rgb.end(), &full.rgb[at], &full.rgb[at] + 3);
    }
  }
  return view;
}

// The full-size pixel in the middle of the shrink x shrink block that a
// shown pixel stands for: the point a zoom keeps under the pointer.
int middle_of(int shown, int shrink) { return (2 * shown + 1) * shrink / 2; }

class Zoom : public E2eTest, public ::testing::WithParamInterface<Photo> {
 protected:
  int shown_width() const { return GetParam().shown_width; }
  int shown_height() const { return GetParam().shown_height; }
  ScreenPicture view(const ScreenPicture& full, int x0, int y0, int m) const {
    return view_of(full, shown_width(), shown_height(), x0, y0, m);
  }
  ::testing::AssertionResult open_photo() {
    const Photo& photo = GetParam();
    const Picture pixels = rgb_image_from_picture(textured(photo.width, photo.height));
    if (!write_jpeg(path("photo.jpg").c_str(), pixels, 92, nullptr))
      return ::testing::AssertionFailure() << "can't write photo.jpg";
    return open_viewer(dir_, {"photo.jpg"}, "", "photo.jpg - Embossa", shown_width(),
                       shown_height(), &viewer_);
  }
};

// 2400 x 1800 opens at 1/2, a 24-megapixel camera's 6000 x 4000 at 1/4.
const Photo kPhotos[] = {
    {"Photo2400x1800", 2400, 1800, 2, 1200, 900},
    {"Photo6000x4000", 6000, 4000, 4, 1500, 1000},
};

INSTANTIATE_TEST_SUITE_P(Photos, Zoom, ::testing::ValuesIn(kPhotos),
                         [](const ::testing::TestParamInfo<Photo>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

TEST_P(Zoom, FullSizeAroundThePointerLitAndCapturedAsRenderDoes) {
  const Photo& photo = GetParam();
  const int w = shown_width(), h = shown_height();
  ASSERT_TRUE(open_photo());
  ScreenPicture fitted, full;
  ASSERT_TRUE(render({"--fit", "1600x1200", "--source"}, &fitted, "photo.jpg"));
  ASSERT_TRUE(wait_for_picture(viewer_.window, fitted));
  ASSERT_TRUE(render({"--source"}, &full, "photo.jpg"));

  // The pointer in the middle, (w / 2, h / 2) from the top, is window pixel
  // (px, py) from the bottom: at 1:1 the full-size point in the middle of
  // what that pixel showed stays under it.
  const int px = w / 2, py = h - 1 - h / 2;
  const int view_x = middle_of(px, photo.shrink) - px;
  const int view_y = middle_of(py, photo.shrink) - py;
  ASSERT_TRUE(move_pointer(viewer_, w / 2, h / 2));
  ASSERT_TRUE(type_key("End"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, view(full, view_x, view_y, 1)));

  // A drag at (300, 200) from the top puts the light on full-size pixel
  // (view_x + 300, view_y + h - 200).
  const std::string light =
      std::to_string(view_x + 300) + "," + std::to_string(view_y + h - 200);
  ScreenPicture relief;
  ASSERT_TRUE(render({"--light", light}, &relief, "photo.jpg"));
  ASSERT_TRUE(press_left(viewer_, 300, 200));
  EXPECT_TRUE(wait_for_picture(viewer_.window, view(relief, view_x, view_y, 1)));
  ASSERT_TRUE(release_left(viewer_));
  // The capture is the whole full-size relief, not the part on screen.
  ASSERT_TRUE(type_key("Return"));
  EXPECT_TRUE(wait_for_file(path("capture100.jpeg"), jpeg_bytes(dir_, relief, 90)));

  // Right moves the view by an eighth of the window; pressed often enough
  // it stops at the picture's right edge, and Up at its top.
  ASSERT_TRUE(type_key("Right"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, view(full, view_x + w / 8, view_y, 1)));
  for (int i = 0; i < photo.width / (w / 8); ++i) ASSERT_TRUE(type_key("Right"));
  for (int i = 0; i < photo.height / (h / 8); ++i) ASSERT_TRUE(type_key("Up"));
  const int right_edge = photo.width - w, top_edge = photo.height - h;
  EXPECT_TRUE(wait_for_picture(viewer_.window, view(full, right_edge, top_edge, 1)));

  // The wheel zooms in around the pointer: 2:1 keeps the full-size point
  // under the middle where it is.
  ASSERT_TRUE(move_pointer(viewer_, w / 2, h / 2));
  ASSERT_TRUE(pointer_then(viewer_.window, w / 2, h / 2, {"click", "4"}));
  const int point_x = right_edge + px, point_y = top_edge + py;
  EXPECT_TRUE(wait_for_picture(viewer_.window, view(full, point_x - px / 2, point_y - py / 2, 2)));

  // Home: the view the picture opened with.
  ASSERT_TRUE(type_key("Home"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, fitted));
}

// A recording at 1:1 holds the window's view, not the whole photo: its
// frames are the window's size, and with the light held still the last is
// the view of the full-size relief lit there, exactly, in lossless WebP.
TEST_P(Zoom, RecordingAtActualSizeHoldsTheWindowsView) {
  const Photo& photo = GetParam();
  const int w = shown_width(), h = shown_height();
  ASSERT_TRUE(open_photo());
  const int px = w / 2, py = h - 1 - h / 2;
  const int view_x = middle_of(px, photo.shrink) - px;
  const int view_y = middle_of(py, photo.shrink) - py;
  ASSERT_TRUE(move_pointer(viewer_, w / 2, h / 2));
  ASSERT_TRUE(type_key("End"));
  ScreenPicture full;
  ASSERT_TRUE(render({"--source"}, &full, "photo.jpg"));
  ASSERT_TRUE(wait_for_picture(viewer_.window, view(full, view_x, view_y, 1)));
  // Output Format, then its last entry: Record as WebP.
  ASSERT_TRUE(choose_from_menu(viewer_.window, {kOutputFormatEntry, 3}));
  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(press_left(viewer_, 300, 200));
  pause_ms(500);
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(wait_for_saved_recording(path("capture100.path")));
  const std::string light =
      std::to_string(view_x + 300) + "," + std::to_string(view_y + h - 200) + "\n";
  const std::string lines = read_string(path("capture100.path"));
  ASSERT_GE(lines.size(), light.size());
  EXPECT_EQ(lines.substr(lines.size() - light.size()), light);

  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation(path("capture100.webp"), &decoded));
  EXPECT_EQ(decoded.width, w);
  EXPECT_EQ(decoded.height, h);
  ScreenPicture relief;
  ASSERT_TRUE(render({"--light", light.substr(0, light.size() - 1)}, &relief, "photo.jpg"));
  const ScreenPicture last = picture_from_rgb_image(decoded.frames.back().rgb.data(),
                                                    decoded.width, decoded.height);
  EXPECT_TRUE(pictures_equal(last, view(relief, view_x, view_y, 1)));
}
