// Zoom and pan as a user does them, on a photo larger than the screen: End
// shows the full-size picture around the pointer, a drag there lights the
// full-size relief exactly as embossa-render does, a capture holds the
// whole full-size relief, the arrows and the wheel move and zoom the view
// inside the picture, and Home goes back to the view it opened with; a
// recording there holds the window's view.
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "e2e_menus.h"
#include "imageio/jpeg_io.h"
#include "support/webp_frames.h"

using Zoom = E2eTest;

namespace {

// 2400 x 1800 opens at 1/2 (1200 x 900) on the 1600 x 1200 screen.
constexpr int kFullWidth = 2400;
constexpr int kFullHeight = 1800;
constexpr int kShownWidth = 1200;
constexpr int kShownHeight = 900;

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

// The window-sized part of a picture whose bottom-left pixel is (x0, y0),
// counted from the picture's bottom-left, each pixel magnified m times.
ScreenPicture view_of(const ScreenPicture& full, int x0, int y0, int m) {
  ScreenPicture view;
  view.width = kShownWidth;
  view.height = kShownHeight;
  for (int row = 0; row < kShownHeight; ++row) {
    const int from_bottom = y0 + (kShownHeight - 1 - row) / m;
    const int source_row = full.height - 1 - from_bottom;
    for (int column = 0; column < kShownWidth; ++column) {
      const std::size_t at = (static_cast<std::size_t>(source_row) * full.width + x0 + column / m) * 3;
      view.rgb.insert(view.rgb.end(), &full.rgb[at], &full.rgb[at] + 3);
    }
  }
  return view;
}

}  // namespace

TEST_F(Zoom, FullSizeAroundThePointerLitAndCapturedAsRenderDoes) {
  const Picture photo = rgb_image_from_picture(textured(kFullWidth, kFullHeight));
  ASSERT_TRUE(write_jpeg(path("photo.jpg").c_str(), photo, 92, nullptr));
  ScreenPicture fitted, full;
  ASSERT_TRUE(render({"--fit", "1600x1200", "--source"}, &fitted, "photo.jpg"));
  ASSERT_TRUE(render({"--source"}, &full, "photo.jpg"));
  ASSERT_TRUE(open_viewer(dir_, {"photo.jpg"}, "", "photo.jpg - Embossa", kShownWidth,
                          kShownHeight, &viewer_));
  ASSERT_TRUE(wait_for_picture(viewer_.window, fitted));

  // The pointer at (600, 450) from the top: window pixel (600, 449) from the
  // bottom shows full-size pixels 1200..1201 x 898..899, whose middle
  // (1201, 899) stays under it at 1:1, the view starting at (601, 450).
  ASSERT_TRUE(move_pointer(viewer_, 600, 450));
  ASSERT_TRUE(type_key("End"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, view_of(full, 601, 450, 1)));

  // A drag at (300, 200) from the top puts the light on full-size pixel
  // (601 + 300, 450 + 700).
  ScreenPicture relief;
  ASSERT_TRUE(render({"--light", "901,1150"}, &relief, "photo.jpg"));
  ASSERT_TRUE(press_left(viewer_, 300, 200));
  EXPECT_TRUE(wait_for_picture(viewer_.window, view_of(relief, 601, 450, 1)));
  ASSERT_TRUE(release_left(viewer_));
  // The capture is the whole full-size relief, not the part on screen.
  ASSERT_TRUE(type_key("Return"));
  EXPECT_TRUE(wait_for_file(path("capture100.jpeg"), jpeg_bytes(dir_, relief, 90)));

  // Right moves the view by an eighth of the window; pressed often enough
  // it stops at the picture's right edge, and Up at its top.
  ASSERT_TRUE(type_key("Right"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, view_of(full, 601 + 150, 450, 1)));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(type_key("Right"));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(type_key("Up"));
  EXPECT_TRUE(wait_for_picture(viewer_.window,
                               view_of(full, kFullWidth - kShownWidth, kFullHeight - kShownHeight, 1)));

  // The wheel zooms in around the pointer: 2:1 keeps the full-size point
  // under (600, 450) where it is.
  ASSERT_TRUE(move_pointer(viewer_, 600, 450));
  ASSERT_TRUE(pointer_then(viewer_.window, 600, 450, {"click", "4"}));
  const int point_x = kFullWidth - kShownWidth + 600, point_y = kFullHeight - kShownHeight + 449;
  EXPECT_TRUE(wait_for_picture(viewer_.window, view_of(full, point_x - 300, point_y - 224, 2)));

  // Home: the view the picture opened with.
  ASSERT_TRUE(type_key("Home"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, fitted));
}

namespace {

constexpr int kOutputFormatEntry = 8;  // in the main menu

// Until a recording's .path, written after its video, is in place.
bool wait_for_recording(const std::string& path_file) {
  const Clock::time_point deadline = deadline_after(60);
  while (Clock::now() < deadline) {
    if (!read_string(path_file).empty()) return true;
    pause_ms(50);
  }
  return false;
}

}  // namespace

// A recording at 1:1 holds the window's view, not the whole photo: its
// frames are the window's size, and with the light held still the last is
// the view of the full-size relief lit there, exactly, in lossless WebP.
TEST_F(Zoom, RecordingAtActualSizeHoldsTheWindowsView) {
  const Picture photo = rgb_image_from_picture(textured(kFullWidth, kFullHeight));
  ASSERT_TRUE(write_jpeg(path("photo.jpg").c_str(), photo, 92, nullptr));
  ASSERT_TRUE(open_viewer(dir_, {"photo.jpg"}, "", "photo.jpg - Embossa", kShownWidth,
                          kShownHeight, &viewer_));
  ASSERT_TRUE(move_pointer(viewer_, 600, 450));
  ASSERT_TRUE(type_key("End"));
  ScreenPicture full;
  ASSERT_TRUE(render({"--source"}, &full, "photo.jpg"));
  ASSERT_TRUE(wait_for_picture(viewer_.window, view_of(full, 601, 450, 1)));
  // Output Format, then its last entry: Record as WebP.
  ASSERT_TRUE(choose_from_menu(viewer_.window, {kOutputFormatEntry, 3}));
  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(press_left(viewer_, 300, 200));
  pause_ms(500);
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(wait_for_recording(path("capture100.path")));
  const std::string lines = read_string(path("capture100.path"));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines.substr(lines.size() - 9), "901,1150\n");

  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation(path("capture100.webp"), &decoded));
  EXPECT_EQ(decoded.width, kShownWidth);
  EXPECT_EQ(decoded.height, kShownHeight);
  ScreenPicture relief;
  ASSERT_TRUE(render({"--light", "901,1150"}, &relief, "photo.jpg"));
  const ScreenPicture last = picture_from_rgb_image(decoded.frames.back().rgb.data(),
                                                    decoded.width, decoded.height);
  EXPECT_TRUE(pictures_equal(last, view_of(relief, 601, 450, 1)));
}
