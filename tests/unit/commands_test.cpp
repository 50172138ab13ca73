// The commands behind keys and menus, where neither table is the point:
// restore_defaults called directly, as both the D key and the menu do.
#include <gtest/gtest.h>

#include "base/viewer_state.h"
#include "support/window_fixture.h"
#include "ui/commands.h"

using Commands = WindowFixture;

TEST_F(Commands, RestoringDefaultsKeepsQualityAndFullScreen) {
  change_every_setting();
  viewer.palette_cursor = 5;
  ::testing::internal::CaptureStderr();  // no palette/ here: the grey ramp's report
  restore_defaults();
  ::testing::internal::GetCapturedStderr();
  expect_defaults_restored();
  EXPECT_EQ(viewer.palette_cursor, 1);
  EXPECT_STREQ(viewer.message_text.data(), "Defaults Loaded.");
}
