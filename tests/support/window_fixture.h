// A fixture for the interaction code: a fresh recorder, a 4 x 3 picture with a
// black relief, a 640 x 480 window, the menus built, and a scratch working
// directory for captures and palettes. Checks after each test that no menu
// was changed where the real toolkit would refuse it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/viewer_state.h"
#include "support/temp_workdir.h"
#include "support/toolkit_recorder.h"
#include "ui/menus.h"

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_recorder();
    ASSERT_EQ(enter_temp_workdir(dir_), 0);
    viewer.image_width = 4;
    viewer.image_height = 3;
    viewer.row_stride = 12;
    viewer.relief_image = static_cast<std::uint8_t*>(std::calloc(12 * 3, 1));
    viewer.window_width = 640;
    viewer.window_height = 480;
    build_menus();
  }
  void TearDown() override {
    std::free(viewer.relief_image);
    viewer.relief_image = nullptr;
    leave_temp_workdir(dir_);
    EXPECT_EQ(recorded.menu_faults, 0);
  }
  TempWorkdir dir_;
};

inline std::string overlay_text() { return viewer.message_text.data(); }
