// A fixture for the interaction code: a fresh recorder, a 4 x 3 picture with a
// black relief, a 640 x 480 window, the menus built, and a scratch working
// directory for captures and palettes. Checks after each test that no menu
// was changed where the real toolkit would refuse it. Beside it, the helpers
// that key, menu and command tests share.
#pragma once

#include <gtest/gtest.h>

#include "render/height_map.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "ui/viewer_state.h"
#include "support/temp_workdir.h"
#include "support/toolkit_recorder.h"
#include "ui/keys.h"
#include "ui/menus.h"

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_recorder(viewer);
    ASSERT_EQ(enter_temp_workdir(dir_), 0);
    ASSERT_TRUE(allocate_picture(4, 3, 3, &viewer.picture.source, nullptr));
    clear_picture(&viewer.picture.source);
    ASSERT_TRUE(build_height_map(viewer.picture.source, &viewer.picture.heights, nullptr));
    ASSERT_TRUE(allocate_picture(4, 3, 3, &viewer.relief, nullptr));
    clear_picture(&viewer.relief);
    viewer.window_width = 640;
    viewer.window_height = 480;
    build_menus(viewer);
  }
  // The state's threads (a level being prepared, recordings being saved)
  // end before the working directory they write in is left.
  void TearDown() override {
    state_.reset();
    leave_temp_workdir(dir_);
    EXPECT_EQ(recorded.menu_faults, 0);
  }

  std::string overlay_text() const { return viewer.message_text.data(); }

  // Delivers each character of keys to the keyboard callback, as typed.
  void press_keys(const std::string& keys) {
    for (char key : keys) on_key(viewer, static_cast<unsigned char>(key), 0, 0);
  }

  // Moves every setting that restore_defaults resets, and the two it keeps,
  // away from its start-up value.
  void change_every_setting();
  // What restore_defaults leaves after change_every_setting: everything back
  // at its start but the JPEG quality and full screen.
  void expect_defaults_restored() const;

  // The program's state, fresh for each test.
  std::unique_ptr<ViewerState> state_ = std::make_unique<ViewerState>();
  ViewerState& viewer = *state_;
  TempWorkdir dir_;
};

inline void WindowFixture::change_every_setting() {
  viewer.persist_image = 1;
  viewer.transparency = 35;
  viewer.damping = 64;
  viewer.light_map_on = 0;
  viewer.glass_factor = kGlassOn;
  viewer.capture_format = kCaptureBmp;
  viewer.jpeg_quality = 50;
  viewer.fullscreen = 1;
  viewer.light_size = 3;
  viewer.normal_lit = 1;
  viewer.light_height = 128;
  viewer.white_light = 1;
}

inline void WindowFixture::expect_defaults_restored() const {
  EXPECT_EQ(viewer.persist_image, 0);
  EXPECT_EQ(viewer.transparency, 0);
  EXPECT_EQ(viewer.damping, 256);
  EXPECT_EQ(viewer.light_map_on, 1);
  EXPECT_EQ(viewer.glass_factor, kGlassOff);
  EXPECT_EQ(viewer.capture_format, kCaptureJpeg);
  EXPECT_EQ(viewer.jpeg_quality, 50);
  EXPECT_EQ(viewer.fullscreen, 1);
  EXPECT_EQ(viewer.light_size, 0);
  EXPECT_EQ(viewer.normal_lit, 0);
  EXPECT_EQ(viewer.light_height, kLightHeightRange.start);
  EXPECT_EQ(viewer.white_light, 0);
}
