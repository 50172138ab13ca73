// The commands behind keys and menus, where neither table is the point:
// restore_defaults called directly, as both the D key and the menu do.
#include <gtest/gtest.h>

#include "ui/viewer_state.h"
#include "support/expected_texts.h"
#include "support/window_fixture.h"
#include "ui/commands.h"

using Commands = WindowFixture;

TEST_F(Commands, RestoringDefaultsKeepsQualityAndFullScreen) {
  change_every_setting();
  viewer.palette_cursor = 5;
  viewer.picture.palette.fill(200);
  ::testing::internal::CaptureStderr();
  restore_defaults(viewer);
  // No palette/ here: palette 0 can't be read, and the grey ramp stands in.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kPaletteMissingReport);
  expect_defaults_restored();
  EXPECT_EQ(viewer.palette_cursor, 1);
  for (int entry : {0, 1, 255, 511}) {
    SCOPED_TRACE(entry);
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_EQ(viewer.picture.palette[3 * entry + channel], entry / 2);
  }
  EXPECT_STREQ(viewer.message_text.data(), kDefaultsLoaded);
}
